#include "office/workbook_lock.h"

#include <chrono>
#include <ctime>
#include <thread>
#include <vector>

#include "office/file_io.h"
#include "office/spreadsheet_error.h"
#include "office/workbook_file.h"

namespace office {
namespace {

namespace os = platform::os;

// The office suites' lock file fields: name shown to others, system user,
// host, "dd.mm.yyyy hh:mm", user url.  Ours carry our name and a url of
// our own, so a suite never takes them for its own lock.
constexpr char kOwnName[] = "Chalkwise";
constexpr char kOwnUrlPrefix[] = "chalkwise:";

// The suites escape the separators inside a field with a backslash.
std::string field(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == ',' || c == ';' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

std::string read_small(os::File& file) {
  std::string out;
  char buf[1024];
  try {
    while (out.size() < 4096) {
      std::size_t n = file.read(buf, sizeof buf);
      if (n == 0) break;
      out.append(buf, n);
    }
  } catch (const os::SystemError&) {
    // what was read so far
  }
  return out;
}

// The fields of a lock file in the office suites' form, unescaped.
std::vector<std::string> lock_fields(const std::string& content) {
  std::vector<std::string> fields(1);
  for (std::size_t i = 0; i < content.size(); ++i) {
    const char c = content[i];
    if (c == '\\' && i + 1 < content.size()) {
      fields.back().push_back(content[++i]);
    } else if (c == ',') {
      fields.emplace_back();
    } else if (c == ';' || c == '\n' || c == '\r') {
      break;
    } else {
      fields.back().push_back(c);
    }
  }
  return fields;
}

// "dd.mm.yyyy hh:mm" as "yyyy-mm-dd hh:mm"; anything else as it is.
std::string iso_date(const std::string& when) {
  if (when.size() == 16 && when[2] == '.' && when[5] == '.' && when[10] == ' ') {
    return when.substr(6, 4) + "-" + when.substr(3, 2) + "-" + when.substr(0, 2) + " " + when.substr(11);
  }
  return when;
}

// Text that may be shown: printable, not overlong.
std::string shown(std::string s) {
  std::string out;
  for (unsigned char c : s) {
    if (c >= 0x20 && c != 0x7F) out.push_back(static_cast<char>(c));
  }
  return out.size() > 120 ? out.substr(0, 120) : out;
}

// The office suites' "~$NAME" owner file: the user name as UTF-16 after a
// 16-bit length at offset 54 (the first 54 bytes hold it in a code page).
std::string owner_file_name(const std::string& content) {
  if (content.size() < 56) return {};
  const std::size_t length = static_cast<unsigned char>(content[54]) | (static_cast<unsigned char>(content[55]) << 8);
  if (length == 0 || length > 64 || content.size() < 56 + 2 * length) return {};
  std::string out;
  for (std::size_t i = 0; i < length; ++i) {
    const unsigned unit = static_cast<unsigned char>(content[56 + 2 * i]) |
                          (static_cast<unsigned char>(content[57 + 2 * i]) << 8);
    if (unit >= 0xD800 && unit <= 0xDFFF) return {};
    if (unit < 0x80) {
      out.push_back(static_cast<char>(unit));
    } else if (unit < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (unit >> 6)));
      out.push_back(static_cast<char>(0x80 | (unit & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xE0 | (unit >> 12)));
      out.push_back(static_cast<char>(0x80 | ((unit >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (unit & 0x3F)));
    }
  }
  return out;
}

std::optional<std::string> read_lock_file(const std::string& path) {
  try {
    os::File f = os::File::open_read(path, os::Links::DoNotFollow);
    return read_small(f);
  } catch (const os::SystemError&) {
    return std::nullopt;
  }
}

bool same_file(const os::File& file, const std::string& path) {
  std::optional<os::FileInfo> named = os::info_of(path, os::Links::DoNotFollow);
  try {
    return named && os::same_file(file.info(), *named);
  } catch (const os::SystemError&) {
    return false;
  }
}

}  // namespace

std::string own_lock_file_content() {
  const std::tm tm = os::local_time(std::time(nullptr));
  char when[32];
  std::strftime(when, sizeof when, "%d.%m.%Y %H:%M", &tm);
  return field(kOwnName) + "," + field(os::user_name()) + "," + field(os::host_name()) + "," + field(when) + "," +
         field(kOwnUrlPrefix + std::string("pid=") + std::to_string(os::process_id())) + ";";
}

bool is_own_lock_file_content(const std::string& content) {
  std::string name = std::string(kOwnName) + ",";
  if (content.compare(0, name.size(), name) != 0) return false;
  // The url is the last field: after the fourth unescaped comma.
  int commas = 0;
  for (std::size_t i = 0; i < content.size(); ++i) {
    if (content[i] == '\\') {
      ++i;
      continue;
    }
    if (content[i] == ',' && ++commas == 4) {
      return content.compare(i + 1, sizeof kOwnUrlPrefix - 1, kOwnUrlPrefix) == 0;
    }
  }
  return false;
}

std::optional<LockHolder> lock_holder(const std::string& path, const WorkbookLock* own) {
  const std::string lock_path = WorkbookLock::lock_file_path(path);
  std::optional<std::string> content;
  if (!(own && own->holds(lock_path))) content = read_lock_file(lock_path);
  if (content) {
    std::vector<std::string> f = lock_fields(*content);
    if (f.size() >= 4) {
      LockHolder h;
      // The first field is the name the holder gave the office suite (ours
      // writes its own name there): the system user stands in when it is
      // not a person's.
      h.name = shown(f[0].empty() || f[0] == kOwnName ? f[1] : f[0]);
      h.host = shown(f[2]);
      h.since = shown(iso_date(f[3]));
      if (!h.name.empty() || !h.host.empty()) return h;
    }
  }
  if (std::optional<std::string> content = read_lock_file(dir_of(path) + "/~$" + base_of(path))) {
    LockHolder h;
    h.name = shown(owner_file_name(*content));
    if (!h.name.empty()) return h;
  }
  return std::nullopt;
}

std::string in_use_reason(const std::optional<LockHolder>& holder) {
  if (!holder) return "正被其他程序使用";
  std::string who = holder->name.empty() ? "其他用户" : holder->name;
  if (!holder->host.empty()) who += "（" + holder->host + "）";
  std::string since = holder->since.empty() ? "" : "自 " + holder->since + " 起";
  return "正被 " + who + " " + since + "使用";
}

std::string WorkbookLock::lock_file_path(const std::string& path) {
  return dir_of(path) + "/.~lock." + base_of(path) + "#";
}

WorkbookLock::WorkbookLock(std::string lock_path, os::File file)
    : lock_path_(std::move(lock_path)), file_(std::move(file)) {
  try {
    info_ = file_.info();
  } catch (const os::SystemError&) {
    // holds() then never matches: the save checks the lock file again
  }
}

WorkbookLock::~WorkbookLock() {
  // Only our own file goes: a program that broke in may have put its own.
  // The flock ends after the name is gone, when file_ closes.
  if (same_file(file_, lock_path_)) os::remove_file(lock_path_);
}

bool WorkbookLock::holds(const std::string& lock_path) const {
  std::optional<os::FileInfo> st = os::info_of(lock_path, os::Links::DoNotFollow);
  return st && os::same_file(*st, info_);
}

std::unique_ptr<WorkbookLock> WorkbookLock::acquire(const std::string& path, int wait_ms) {
  const std::string lock_path = lock_file_path(path);
  const std::string content = own_lock_file_content();
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
  for (;;) {
    // The lock file appears whole and already flocked, so nobody ever sees
    // it empty or free while it is being made.
    try {
      os::NewFile f(dir_of(path));
      f.write_all(content);
      f.finish(0644, 0, 0, false);
      if (f.link_as(lock_path)) return std::unique_ptr<WorkbookLock>(new WorkbookLock(lock_path, f.file().duplicate()));
    } catch (const os::SystemError&) {
      return nullptr;  // a folder we cannot write: the save will say so
    }
    os::File other;
    try {
      other = os::File::open_read(lock_path, os::Links::DoNotFollow);
    } catch (const os::SystemError& e) {
      if (e.kind() == os::FailureKind::NotFound) continue;  // its holder just removed it
      return nullptr;
    }
    const std::string theirs = read_small(other);
    if (!is_own_lock_file_content(theirs)) return nullptr;  // another program's: reading is fine
    // Ours from another computer: whether it still lives cannot be told
    // from here, so it stands, and the save will say who holds the file.
    const std::vector<std::string> fields = lock_fields(theirs);
    if (fields.size() >= 3 && fields[2] != os::host_name()) return nullptr;
    const os::File::Lock state = other.try_lock();
    if (state == os::File::Lock::Taken) {
      // Nobody holds it: its program has died.  Remove it if it is still
      // the same file, then try again; one we may not remove (another
      // user's, in a folder that keeps it) stands like another program's.
      if (same_file(other, lock_path) && !os::remove_file(lock_path)) return nullptr;
      continue;
    }
    other = os::File();
    if (state != os::File::Lock::HeldElsewhere) return nullptr;  // no flock on this file system
    if (std::chrono::steady_clock::now() >= deadline) {
      const std::string reason = "文件" + in_use_reason(lock_holder(path));
      throw SpreadsheetError(SpreadsheetErrorKind::Locked, reason + "：" + path, reason);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace office
