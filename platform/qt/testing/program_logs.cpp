#include "platform/qt/testing/program_logs.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/qt/testing/x11_testkit.h"

namespace x11_testkit {

namespace {

// Qt messages a test run accepts, each with the reason.  Anything else of
// type warning, critical or fatal fails the test: in the test's own process
// (qt_test_messages) and in the programs it starts.  `text` matches the
// start of the message.
struct Accepted {
  std::string_view category;
  std::string_view text;
  std::string_view why;
};
constexpr std::array<Accepted, 0> kAccepted{};

// What the running test accepts besides (accept_qt_message_in_this_test).
struct ThisTest {
  std::mutex mutex;
  std::vector<std::array<std::string, 3>> accepted;  // category, text, why
};
ThisTest& this_test() {
  static ThisTest* t = new ThisTest;
  return *t;
}

bool matches(std::string_view category, std::string_view text, std::string_view want_category,
             std::string_view want_text) {
  return category == want_category && text.substr(0, want_text.size()) == want_text;
}

}  // namespace

std::optional<std::string> accepted_qt_message(const std::string& category, const std::string& text) {
  for (const Accepted& a : kAccepted)
    if (matches(category, text, a.category, a.text)) return std::string(a.why);
  ThisTest& t = this_test();
  std::lock_guard lock(t.mutex);
  for (const auto& [c, x, why] : t.accepted)
    if (matches(category, text, c, x)) return why;
  return std::nullopt;
}

namespace detail {

namespace {

struct Log {
  pid_t pid = 0;
  std::string program;
  std::string path;
  std::uintmax_t offset = 0;
  std::string partial;  // the start of a line whose end has not come yet
};

struct Logs {
  std::mutex mutex;
  std::string folder;
  std::vector<Log> logs;
  std::vector<std::string> noted;
  bool listening = false;
};

Logs& logs() {
  static Logs* l = new Logs;  // outlives every static destructor: the kit may read at exit
  return *l;
}

// A line of a program's standard error that is a Qt warning (or worse) the
// run does not accept: the line, else nothing.
std::optional<std::string> unaccepted(const std::string& line) {
  for (std::string_view type : {"[qt warning] ", "[qt critical] ", "[qt fatal] "}) {
    if (line.compare(0, type.size(), type) != 0) continue;
    const std::string rest = line.substr(type.size());
    const auto colon = rest.find(": ");
    const std::string category = colon == std::string::npos ? "default" : rest.substr(0, colon);
    const std::string text = colon == std::string::npos ? rest : rest.substr(colon + 2);
    if (accepted_qt_message(category, text)) return std::nullopt;
    return line;
  }
  return std::nullopt;
}

void read_one(Log& log, std::vector<std::string>& noted) {
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(log.path, ec);
  if (ec || size <= log.offset) return;
  std::ifstream in(log.path, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(log.offset));
  std::string chunk(static_cast<std::size_t>(size - log.offset), '\0');
  in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
  chunk.resize(static_cast<std::size_t>(in.gcount()));
  log.offset += chunk.size();
  log.partial += chunk;
  std::size_t start = 0;
  for (std::size_t nl; (nl = log.partial.find('\n', start)) != std::string::npos; start = nl + 1) {
    const std::string line = log.partial.substr(start, nl - start);
    std::fprintf(stderr, "%s\n", line.c_str());
    if (auto bad = unaccepted(line))
      noted.push_back(log.program + " (pid " + std::to_string(log.pid) + ", or a program it started) logged: " + *bad);
  }
  log.partial.erase(0, start);
  std::fflush(stderr);
}

void remove_folder() {
  Logs& l = logs();
  std::lock_guard lock(l.mutex);
  if (l.folder.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(l.folder, ec);
  l.folder.clear();
}

// Checks the logs when each test ends, so a warning fails the test it came
// from (end events reach the listeners appended last first: before the
// result is printed), and once more when the program ends.
class LogListener : public ::testing::EmptyTestEventListener {
  void OnTestEnd(const ::testing::TestInfo&) override {
    read_program_logs(Report::Now);
    ThisTest& t = this_test();
    std::lock_guard lock(t.mutex);
    t.accepted.clear();
  }
  void OnTestProgramEnd(const ::testing::UnitTest&) override {
    read_program_logs(Report::Now);
    remove_folder();
  }
};

void listen_to_tests(Logs& l) {
  {
    std::lock_guard lock(l.mutex);
    if (l.listening || !::testing::UnitTest::GetInstance()->current_test_info()) return;
    l.listening = true;
  }
  ::testing::UnitTest::GetInstance()->listeners().Append(new LogListener);
}

}  // namespace

std::string new_program_log() {
  Logs& l = logs();
  std::lock_guard lock(l.mutex);
  if (l.folder.empty()) {
    std::error_code ec;
    std::string tmpl = (std::filesystem::temp_directory_path(ec) / "chalkwise-program-logs-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) return "";
    l.folder = tmpl;
    std::atexit(remove_folder);
  }
  const std::string path = l.folder + "/" + std::to_string(l.logs.size()) + ".log";
  std::ofstream(path, std::ios::trunc);
  return path;
}

void watch_program_log(pid_t pid, const std::string& program, const std::string& path) {
  Logs& l = logs();
  {
    std::lock_guard lock(l.mutex);
    l.logs.push_back(Log{pid, program, path});
  }
  listen_to_tests(l);
}

void read_program_logs(Report report) {
  Logs& l = logs();
  std::vector<std::string> failures;
  {
    std::lock_guard lock(l.mutex);
    for (Log& log : l.logs) read_one(log, l.noted);
    if (report == Report::Now) failures.swap(l.noted);
  }
  for (const std::string& f : failures) ADD_FAILURE() << "A Qt warning no test accepts: " << f;
}

}  // namespace detail

void check_program_logs() { detail::read_program_logs(detail::Report::Now); }

void accept_qt_message_in_this_test(const std::string& category, const std::string& text, const std::string& why) {
  {
    ThisTest& t = this_test();
    std::lock_guard lock(t.mutex);
    t.accepted.push_back({category, text, why});
  }
  detail::listen_to_tests(detail::logs());
}

}  // namespace x11_testkit
