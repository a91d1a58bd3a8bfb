#include "office_probe.h"

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace office::test {
namespace fs = std::filesystem;

namespace {

std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string argument_after(pid_t office, const std::string& prefix) {
  for (const std::string& a : command_line_of(office)) {
    if (a.rfind(prefix, 0) == 0) return a.substr(prefix.size());
  }
  return {};
}

}  // namespace

pid_t office_child_of(pid_t parent) {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator("/proc", ec)) {
    const std::string name = e.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string stat = read_all("/proc/" + name + "/stat");
    const auto open = stat.find('('), close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    if (stat.substr(open + 1, close - open - 1) != "soffice.bin") continue;
    std::istringstream rest(stat.substr(close + 2));
    std::string state;
    long ppid = 0;
    rest >> state >> ppid;
    if (ppid == parent) return static_cast<pid_t>(std::stol(name));
  }
  return -1;
}

std::vector<std::string> command_line_of(pid_t pid) {
  std::vector<std::string> args;
  const std::string raw = read_all("/proc/" + std::to_string(pid) + "/cmdline");
  std::size_t at = 0;
  while (at < raw.size()) {
    std::size_t end = raw.find('\0', at);
    if (end == std::string::npos) end = raw.size();
    args.push_back(raw.substr(at, end - at));
    at = end + 1;
  }
  return args;
}

bool office_pipe_exists(pid_t office) {
  std::string accept = argument_after(office, "--accept=pipe,name=");
  accept = accept.substr(0, accept.find(';'));
  if (accept.empty()) return false;
  std::error_code ec;
  return fs::exists("/tmp/OSL_PIPE_" + std::to_string(::getuid()) + "_" + accept, ec);
}

std::string office_folder_of(pid_t office) {
  const std::string profile = argument_after(office, "-env:UserInstallation=file://");
  if (profile.empty()) return {};
  // The profile is the folder itself, or its "profile" part.
  const fs::path p(profile);
  return p.filename() == "profile" ? p.parent_path().string() : p.string();
}

bool office_has_roster_copy(pid_t office) {
  const std::string folder = office_folder_of(office);
  if (folder.empty()) return false;
  // The folders come and go with the office: looked at without throwing.
  std::error_code ec;
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code kind_ec;
    if (it->path().filename().string().rfind("open", 0) == 0 && it->is_regular_file(kind_ec)) return true;
  }
  return false;
}

bool process_exists(pid_t pid) { return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM); }

bool stop_process(pid_t pid, int deadline_ms) {
  if (pid <= 0 || ::kill(pid, SIGSTOP) != 0) return false;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  // Ended counts too: whoever watches it may kill it the moment it stops.
  auto all_stopped = [&] {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(tasks, ec)) {
      const std::string stat = read_all(e.path().string() + "/stat");
      const auto close = stat.rfind(')');
      if (close == std::string::npos || close + 2 >= stat.size()) continue;  // that thread has gone
      const char state = stat[close + 2];
      if (state != 'T' && state != 'Z' && state != 'X') return false;
    }
    return true;
  };
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(deadline_ms);
  while (!all_stopped()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

std::string office_wording_in(const std::string& message) {
  for (const char* word : {"Exception", "exception", "0x", "Sfx", "Error Area", "failed", "URP", "disposed", "uno"}) {
    if (message.find(word) != std::string::npos) return word;
  }
  return {};
}

}  // namespace office::test
