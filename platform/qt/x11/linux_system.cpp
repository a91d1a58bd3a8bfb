#include "platform/qt/x11/linux_system.h"

#include <ctime>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace platform_qt {

namespace {

std::string base_name(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool is_directory(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::string desktop_folder_of(const std::string& home, const std::string& config_home) {
  const std::string config = config_home.empty() ? home + "/.config" : config_home;
  std::ifstream in(config + "/user-dirs.dirs");
  std::string line;
  while (std::getline(in, line)) {
    const std::string key = "XDG_DESKTOP_DIR=";
    const auto start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line.compare(start, key.size(), key) != 0) continue;
    std::string value = line.substr(start + key.size());
    while (!value.empty() && (value.back() == '\r' || value.back() == ' ')) value.pop_back();
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    if (value.rfind("$HOME", 0) == 0) value = home + value.substr(5);
    else if (value.rfind("${HOME}", 0) == 0) value = home + value.substr(7);
    if (value.empty() || value.front() != '/') continue;
    while (value.size() > 1 && value.back() == '/') value.pop_back();
    // "$HOME/" alone means there is no desktop folder of its own.
    if (value == home) continue;
    return value;
  }
  const std::string chinese = home + "/桌面";
  if (!is_directory(home + "/Desktop") && is_directory(chinese)) return chinese;
  return home + "/Desktop";
}

bool file_exists_any_kind(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool listed_in_hidden_file(const std::string& path) {
  const auto slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
  const std::string name = base_name(path);
  std::ifstream in(folder + "/.hidden", std::ios::binary);
  std::string line;
  // One name per line, as the file managers write it; a bounded read, since
  // the file is anybody's.
  for (int lines = 0; lines < 100000 && std::getline(in, line); ++lines) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line == name) return true;
  }
  return false;
}

bool file_exists_normal(const std::string& path) {
  if (!file_exists_any_kind(path)) return false;
  const std::string name = base_name(path);
  if (!name.empty() && name.front() == '.') return false;
  return !listed_in_hidden_file(path);
}

bool file_exists_of_kind(const std::string& path, platform::FileKinds kinds) {
  return kinds == platform::FileKinds::NormalOnly ? file_exists_normal(path) : file_exists_any_kind(path);
}

std::string qt_filter_from(const std::string& filter) {
  std::vector<std::string> parts;
  std::string cur;
  for (char c : filter) {
    if (c == '|') {
      parts.push_back(cur);
      cur.clear();
    } else {
      cur.push_back(c);
    }
  }
  parts.push_back(cur);
  std::string out;
  for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
    std::string patterns;
    std::string p;
    std::istringstream split(parts[i + 1]);
    while (std::getline(split, p, ';')) {
      p.erase(0, p.find_first_not_of(' '));
      while (!p.empty() && p.back() == ' ') p.pop_back();
      if (p.empty()) continue;
      if (!patterns.empty()) patterns += ' ';
      patterns += p;
    }
    if (patterns.empty()) continue;
    if (!out.empty()) out += ";;";
    // The dialog reads the patterns from the last parentheses, so the
    // description may carry its own.
    out += parts[i] + " (" + patterns + ")";
  }
  return out;
}

std::string joined_arguments(const std::vector<std::string>& args) {
  std::string out;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i) out += ' ';
    out += args[i];
  }
  return out;
}

platform::LocalTime local_time_now() {
  static std::int64_t zone_read_minute = -1;
  timespec ts{};
  ::clock_gettime(CLOCK_REALTIME, &ts);
  const std::int64_t minute = static_cast<std::int64_t>(ts.tv_sec) / 60;
  if (minute != zone_read_minute) {
    ::tzset();
    zone_read_minute = minute;
  }
  tm local{};
  const time_t seconds = ts.tv_sec;
  ::localtime_r(&seconds, &local);
  return platform::LocalTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                             local.tm_min,         local.tm_sec,     static_cast<int>(ts.tv_nsec / 1000000)};
}

namespace {
void (*volatile g_signal_hook)() = nullptr;
extern "C" void run_hook_and_die(int sig) {
  if (auto hook = g_signal_hook) hook();
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}
}  // namespace

void on_terminating_signals(void (*hook)()) {
  g_signal_hook = hook;
  for (int sig : {SIGTERM, SIGINT}) {
    struct sigaction old {};
    ::sigaction(sig, nullptr, &old);
    if (old.sa_handler != SIG_DFL) continue;  // someone else's choice
    struct sigaction sa {};
    sa.sa_handler = run_hook_and_die;
    sigemptyset(&sa.sa_mask);
    ::sigaction(sig, &sa, nullptr);
  }
}

}  // namespace platform_qt
