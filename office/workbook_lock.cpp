#include "office/workbook_lock.h"

#include <chrono>
#include <ctime>
#include <thread>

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
    if (!is_own_lock_file_content(read_small(other))) return nullptr;  // another program's: reading is fine
    const os::File::Lock state = other.try_lock();
    if (state == os::File::Lock::Taken) {
      // Nobody holds it: its program has died.  Remove it if it is still
      // the same file, then try again.
      if (same_file(other, lock_path)) os::remove_file(lock_path);
      continue;
    }
    other = os::File();
    if (state != os::File::Lock::HeldElsewhere) return nullptr;  // no flock on this file system
    if (std::chrono::steady_clock::now() >= deadline) {
      throw SpreadsheetError(SpreadsheetErrorKind::Locked, "文件正被本套件的另一个程序打开：" + path);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace office
