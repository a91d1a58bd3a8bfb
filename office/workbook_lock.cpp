#include "office/workbook_lock.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <ctime>
#include <thread>

#include "office/file_io.h"
#include "office/spreadsheet_error.h"
#include "office/workbook_file.h"

namespace office {
namespace {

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

std::string read_small(int fd) {
  std::string out;
  char buf[1024];
  while (out.size() < 4096) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  return out;
}

bool same_file(int fd, const std::string& path) {
  struct stat a, b;
  return ::fstat(fd, &a) == 0 && ::lstat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

std::string own_lock_file_content() {
  std::string user;
  if (const passwd* pw = ::getpwuid(::geteuid())) user = pw->pw_name;
  char host[256] = {};
  ::gethostname(host, sizeof host - 1);
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  ::localtime_r(&now, &tm);
  char when[32];
  std::strftime(when, sizeof when, "%d.%m.%Y %H:%M", &tm);
  return field(kOwnName) + "," + field(user) + "," + field(host) + "," + field(when) + "," +
         field(kOwnUrlPrefix + std::string("pid=") + std::to_string(::getpid())) + ";";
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

WorkbookLock::WorkbookLock(std::string lock_path, UniqueFd fd) : lock_path_(std::move(lock_path)), fd_(std::move(fd)) {
  struct stat st;
  if (::fstat(fd_.get(), &st) == 0) {
    device_ = st.st_dev;
    inode_ = st.st_ino;
  }
}

WorkbookLock::~WorkbookLock() {
  // Only our own file goes: a program that broke in may have put its own.
  // The flock ends after the name is gone, when fd_ closes.
  if (same_file(fd_.get(), lock_path_)) ::unlink(lock_path_.c_str());
}

bool WorkbookLock::holds(const std::string& lock_path) const {
  struct stat st;
  return ::lstat(lock_path.c_str(), &st) == 0 && st.st_dev == device_ && st.st_ino == inode_;
}

std::unique_ptr<WorkbookLock> WorkbookLock::acquire(const std::string& path, int wait_ms) {
  const std::string lock_path = lock_file_path(path);
  const std::string content = own_lock_file_content();
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
  for (;;) {
    // The lock file appears whole and already flocked, so nobody ever sees
    // it empty or free while it is being made.
    try {
      NewFile f(dir_of(path), "无法创建锁定文件");
      f.write_all(content);
      f.finish(0644, 0, 0, false);
      if (f.link_as(lock_path)) {
        UniqueFd fd(::dup(f.fd()));
        if (fd) return std::unique_ptr<WorkbookLock>(new WorkbookLock(lock_path, std::move(fd)));
        return nullptr;
      }
    } catch (const SpreadsheetError&) {
      return nullptr;  // a folder we cannot write: the save will say so
    }
    UniqueFd fd(::open(lock_path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd) {
      if (errno == ENOENT) continue;  // its holder just removed it
      return nullptr;
    }
    if (!is_own_lock_file_content(read_small(fd.get()))) return nullptr;  // another program's: reading is fine
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0) {
      // Nobody holds it: its program has died.  Remove it if it is still
      // the same file, then try again.
      if (same_file(fd.get(), lock_path)) ::unlink(lock_path.c_str());
      continue;
    }
    int err = errno;
    fd.reset();
    if (err != EWOULDBLOCK) return nullptr;  // no flock on this file system
    if (std::chrono::steady_clock::now() >= deadline) {
      throw SpreadsheetError(SpreadsheetErrorKind::Locked, "文件正被本套件的另一个程序打开：" + path);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace office
