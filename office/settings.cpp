#include "office/settings.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>

namespace office {
namespace {

std::string trim(const std::string& s) {
  const char* ws = " \t\r\n";
  auto b = s.find_first_not_of(ws);
  if (b == std::string::npos) return {};
  auto e = s.find_last_not_of(ws);
  return s.substr(b, e - b + 1);
}

// Tell about a file once per process: the programs read settings each time
// they need one.
void report(const std::string& path, const std::string& why) {
  static std::set<std::string> told;
  if (!told.insert(path).second) return;
  std::fprintf(stderr, "chalkwise：设置文件 %s %s，忽略该文件，使用默认设置。\n", path.c_str(), why.c_str());
}

// The keys and values of one file; nothing when it is missing, unreadable or
// malformed (the last two reported).
std::optional<std::map<std::string, std::string>> load(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    if (errno != ENOENT && errno != ENOTDIR) report(path, std::string("无法读取（") + std::strerror(errno) + "）");
    return std::nullopt;
  }
  if (!S_ISREG(st.st_mode)) {
    report(path, "不是普通文件");
    return std::nullopt;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    report(path, "无法读取");
    return std::nullopt;
  }
  std::map<std::string, std::string> values;
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (number == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
    const std::string t = trim(line);
    if (t.empty() || t[0] == '#' || t[0] == ';') continue;
    const auto eq = t.find('=');
    const bool header = t[0] == '[' && t.back() == ']';
    if (header) continue;
    if (eq == std::string::npos || trim(t.substr(0, eq)).empty() || t[0] == '[') {
      report(path, "第 " + std::to_string(number) + " 行格式不对（应为“键 = 值”）");
      return std::nullopt;
    }
    std::string value = trim(t.substr(eq + 1));
    // A value may be quoted to keep blanks at its ends.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    values[trim(t.substr(0, eq))] = value;  // the last occurrence wins
  }
  if (in.bad()) {
    report(path, "读取出错");
    return std::nullopt;
  }
  return values;
}

}  // namespace

std::string settings_path() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  std::string base;
  if (xdg && *xdg == '/') {
    base = xdg;
  } else {
    const char* home = std::getenv("HOME");
    base = std::string(home ? home : "") + "/.config";
  }
  return base + "/chalkwise/settings.ini";
}

std::vector<std::string> system_settings_paths() {
  const char* dirs = std::getenv("XDG_CONFIG_DIRS");
  const std::string list = dirs && *dirs ? dirs : "/etc/xdg";
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start <= list.size()) {
    const std::size_t end = std::min(list.find(':', start), list.size());
    const std::string dir = list.substr(start, end - start);
    // Relative entries are invalid and ignored, as the base directory rules say.
    if (!dir.empty() && dir[0] == '/') out.push_back(dir + "/chalkwise/settings.ini");
    start = end + 1;
  }
  return out;
}

std::optional<std::string> read_setting(const std::string& key) {
  std::vector<std::string> files{settings_path()};
  for (const std::string& p : system_settings_paths()) files.push_back(p);
  for (const std::string& p : files) {
    if (auto values = load(p)) {
      auto it = values->find(key);
      if (it != values->end()) return it->second;
    }
  }
  return std::nullopt;
}

std::string roster_password() {
  if (const char* env = std::getenv("CHALKWISE_ROSTER_PASSWORD")) return env;
  if (auto v = read_setting("roster_password")) return *v;
  return "582qwt";
}

}  // namespace office
