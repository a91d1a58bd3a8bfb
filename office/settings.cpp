#include "office/settings.h"

#include <cstdio>
#include <map>
#include <set>

#include "office/file_io.h"
#include "platform/os/files.h"

namespace office {
namespace {

namespace os = platform::os;

// A settings file holds a few lines; anything larger is not one, and
// reading it whole at every password read cost seconds and hundreds of MB.
constexpr std::size_t kMaxSettingsBytes = 64 * 1024;

std::string trim(const std::string& s) {
  const char* ws = " \t\r\n";
  auto b = s.find_first_not_of(ws);
  if (b == std::string::npos) return {};
  auto e = s.find_last_not_of(ws);
  return s.substr(b, e - b + 1);
}

// Each trouble once per process: the programs read the settings each time
// they need one.
std::set<std::string>& told() {
  static std::set<std::string> messages;
  return messages;
}

void say(const std::string& message) { std::fprintf(stderr, "chalkwise：%s\n", message.c_str()); }

void tell(const std::string& message) {
  if (told().insert(message).second) say(message);
}

void ignore_file(const std::string& path, const std::string& why) {
  tell("设置文件 " + path + " " + why + "，忽略该文件。");
}

struct FileSettings {
  std::map<std::string, std::string> values;
};

enum class FileState { Missing, Ignored, Read };

// The text of a regular file of at most kMaxSettingsBytes.  A file that is
// there but cannot be taken is ignored, and told why.
FileState read_text(const std::string& path, std::string& text) {
  // Not blocking: a pipe or a device put where the file belongs must not
  // hold the program up; what it is is asked of what was opened.
  os::File file;
  os::FileInfo st;
  try {
    file = os::File::open_read(path);
  } catch (const os::SystemError& e) {
    if (e.kind() == os::FailureKind::NotFound || e.kind() == os::FailureKind::NotAFolder) return FileState::Missing;
    ignore_file(path, "无法读取（" + failure_reason(e.failure()) + "）");
    return FileState::Ignored;
  }
  try {
    st = file.info();
  } catch (const os::SystemError& e) {
    ignore_file(path, "无法读取（" + failure_reason(e.failure()) + "）");
    return FileState::Ignored;
  }
  if (st.type != os::FileType::Regular) {
    ignore_file(path, "不是普通文件");
    return FileState::Ignored;
  }
  const std::string too_big = "大于 " + std::to_string(kMaxSettingsBytes / 1024) + " KB，不像是设置文件";
  if (st.size > kMaxSettingsBytes) {
    ignore_file(path, too_big);
    return FileState::Ignored;
  }
  // One byte more than allowed tells a file that grew since.
  text.assign(kMaxSettingsBytes + 1, '\0');
  std::size_t got = 0;
  try {
    while (got < text.size()) {
      const std::size_t n = file.read(text.data() + got, text.size() - got);
      if (n == 0) break;
      got += n;
    }
  } catch (const os::SystemError& e) {
    ignore_file(path, "读取出错（" + failure_reason(e.failure()) + "）");
    return FileState::Ignored;
  }
  if (got > kMaxSettingsBytes) {
    ignore_file(path, too_big);
    return FileState::Ignored;
  }
  text.resize(got);
  return FileState::Read;
}

// The keys and values of one file.  A line that is neither a comment, a
// section header nor "key = value" is skipped (and told): one slip must not
// take the school's password with it.
FileSettings load(const std::string& path) {
  FileSettings out;
  std::string text;
  const FileState state = read_text(path, text);
  if (state != FileState::Read) return out;
  std::size_t start = 0;
  for (int number = 1; start < text.size(); ++number) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    if (number == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
    const std::string t = trim(line);
    if (t.empty() || t[0] == '#' || t[0] == ';') continue;
    if (t[0] == '[' && t.back() == ']') continue;  // section headers mean nothing here
    const auto eq = t.find('=');
    if (eq == std::string::npos || trim(t.substr(0, eq)).empty() || t[0] == '[') {
      tell("设置文件 " + path + " 第 " + std::to_string(number) + " 行格式不对（应为“键 = 值”），跳过这一行。");
      continue;
    }
    std::string value = trim(t.substr(eq + 1));
    // A value may be quoted to keep blanks at its ends.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    out.values[trim(t.substr(0, eq))] = value;  // the last occurrence wins
  }
  return out;
}

struct Lookup {
  std::optional<std::string> value;
  std::string path;       // the file it came from
  bool troubled = false;  // trouble on the way was told just now
};

Lookup lookup(const std::string& key) {
  std::vector<std::string> files{settings_path()};
  for (const std::string& p : system_settings_paths()) files.push_back(p);
  Lookup found;
  const std::size_t told_before = told().size();
  for (const std::string& p : files) {
    const FileSettings file = load(p);
    auto it = file.values.find(key);
    if (it != file.values.end()) {
      found.value = it->second;
      found.path = p;
      break;
    }
  }
  found.troubled = told().size() != told_before;
  return found;
}

// Right after the trouble, where the value in use comes from (never the
// value: it may be a secret).
void tell_source(const std::string& key, const Lookup& found) {
  if (!found.troubled) return;
  if (found.value)
    say(key + " 使用设置文件 " + found.path + " 中的值。");
  else
    say(key + " 在设置文件中没有找到，使用内置默认值。");
}

}  // namespace

std::string settings_path() { return os::user_settings_root() + "/chalkwise/settings.ini"; }

std::vector<std::string> system_settings_paths() {
  std::vector<std::string> out;
  for (const std::string& root : os::system_settings_roots()) out.push_back(root + "/chalkwise/settings.ini");
  return out;
}

std::optional<std::string> read_setting(const std::string& key) {
  const Lookup found = lookup(key);
  if (found.value) tell_source(key, found);
  return found.value;
}

std::string roster_password() {
  // An empty variable is one left unset by intent as often as not
  // ("CHALKWISE_ROSTER_PASSWORD= program"); it never means "no password".
  if (auto env = os::environment("CHALKWISE_ROSTER_PASSWORD"); env && !env->empty()) return *env;
  const Lookup found = lookup("roster_password");
  tell_source("roster_password", found);
  return found.value ? *found.value : "582qwt";
}

}  // namespace office
