#include "office/settings.h"

#include <cstdlib>
#include <fstream>

namespace office {
namespace {

std::string trim(const std::string& s) {
  const char* ws = " \t\r\n";
  auto b = s.find_first_not_of(ws);
  if (b == std::string::npos) return {};
  auto e = s.find_last_not_of(ws);
  return s.substr(b, e - b + 1);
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

std::optional<std::string> read_setting(const std::string& key) {
  std::ifstream in(settings_path(), std::ios::binary);
  if (!in) return std::nullopt;
  std::string line;
  std::optional<std::string> found;
  bool first = true;
  while (std::getline(in, line)) {
    if (first && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
    first = false;
    std::string t = trim(line);
    if (t.empty() || t[0] == '#' || t[0] == ';' || t[0] == '[') continue;
    auto eq = t.find('=');
    if (eq == std::string::npos) continue;
    if (trim(t.substr(0, eq)) != key) continue;
    std::string value = trim(t.substr(eq + 1));
    // A value may be quoted to keep blanks at its ends.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
      value = value.substr(1, value.size() - 2);
    }
    found = value;  // the last occurrence wins
  }
  return found;
}

std::string roster_password() {
  if (const char* env = std::getenv("CHALKWISE_ROSTER_PASSWORD")) return env;
  if (auto v = read_setting("roster_password")) return *v;
  return "582qwt";
}

}  // namespace office
