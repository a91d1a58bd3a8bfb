#include "office/workbook_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <random>

#include "office/spreadsheet_error.h"

namespace office {
namespace {

[[noreturn]] void io_error(const std::string& what, int err) {
  std::string why;
  switch (err) {
    case ENOENT: why = "找不到文件"; break;
    case EACCES:
    case EPERM: why = "没有访问权限"; break;
    case EROFS: why = "所在位置是只读的"; break;
    case ENOSPC:
    case EDQUOT: why = "磁盘空间不足"; break;
    case EFBIG: why = "超过了文件大小限制"; break;
    case EISDIR: why = "这是一个文件夹"; break;
    case EMFILE:
    case ENFILE: why = "打开的文件太多"; break;
    default: why = std::strerror(err); break;
  }
  throw SpreadsheetError(SpreadsheetErrorKind::Io, what + "：" + why);
}

std::string dir_of(const std::string& path) {
  auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string base_of(const std::string& path) {
  auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool write_all(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) {
      errno = ENOSPC;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

void sync_dir(const std::string& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

}  // namespace

std::string resolve_workbook_path(const std::string& filename) {
  if (filename.empty()) throw SpreadsheetError(SpreadsheetErrorKind::Io, "没有给出文件名");
  char buf[PATH_MAX];
  if (!::realpath(filename.c_str(), buf)) io_error("无法打开 " + filename, errno);
  return buf;
}

std::string read_workbook_file(const std::string& path, std::size_t max_bytes) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) io_error("无法打开 " + path, errno);
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    int e = errno;
    ::close(fd);
    io_error("无法打开 " + path, e);
  }
  if (S_ISDIR(st.st_mode)) {
    ::close(fd);
    io_error("无法打开 " + path, EISDIR);
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    throw SpreadsheetError(SpreadsheetErrorKind::Io, "无法打开 " + path + "：不是普通文件");
  }
  if (static_cast<std::size_t>(st.st_size) > max_bytes) {
    ::close(fd);
    throw SpreadsheetError(SpreadsheetErrorKind::TooLarge, "文件太大：" + path);
  }
  std::string out(static_cast<std::size_t>(st.st_size), '\0');
  std::size_t done = 0;
  while (done < out.size()) {
    ssize_t n = ::read(fd, out.data() + done, out.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      int e = errno;
      ::close(fd);
      io_error("读取失败 " + path, e);
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  out.resize(done);
  return out;
}

void check_not_locked(const std::string& path) {
  std::string dir = dir_of(path);
  std::string base = base_of(path);
  struct stat st;
  std::string office_lock = dir + "/~$" + base;
  std::string other_lock = dir + "/.~lock." + base + "#";
  if (::lstat(office_lock.c_str(), &st) == 0 || ::lstat(other_lock.c_str(), &st) == 0) {
    throw SpreadsheetError(SpreadsheetErrorKind::Locked, "文件正被其他程序打开：" + path);
  }
}

std::string sibling_temp_path(const std::string& path) {
  std::random_device rd;
  std::string dir = dir_of(path);
  std::string base = base_of(path);
  auto dot = base.rfind('.');
  std::string ext = dot == std::string::npos ? "" : base.substr(dot);
  for (int attempt = 0; attempt < 100; ++attempt) {
    char tag[16];
    std::snprintf(tag, sizeof tag, "%08x", rd());
    std::string candidate = dir + "/.chalkwise-" + tag + ext;
    struct stat st;
    if (::lstat(candidate.c_str(), &st) != 0 && errno == ENOENT) return candidate;
  }
  throw SpreadsheetError(SpreadsheetErrorKind::Io, "无法创建临时文件");
}

void move_over(const std::string& temp_path, const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) {
    ::chmod(temp_path.c_str(), st.st_mode & 07777);
    if (::geteuid() == 0) {
      if (::chown(temp_path.c_str(), st.st_uid, st.st_gid) != 0) {
        // keeping root's ownership is harmless for the save itself
      }
    }
  }
  int fd = ::open(temp_path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
  if (::rename(temp_path.c_str(), path.c_str()) != 0) {
    int e = errno;
    ::unlink(temp_path.c_str());
    io_error("无法保存 " + path, e);
  }
  sync_dir(dir_of(path));
}

void replace_file(const std::string& path, const std::string& bytes) {
  struct stat orig;
  bool have_orig = ::stat(path.c_str(), &orig) == 0;
  std::string tmpl = dir_of(path) + "/.chalkwise-XXXXXX";
  std::string name = tmpl;
  int fd = ::mkstemp(name.data());
  if (fd < 0) io_error("无法保存 " + path, errno);
  auto fail = [&](int e) {
    ::close(fd);
    ::unlink(name.c_str());
    io_error("无法保存 " + path, e);
  };
  if (!write_all(fd, bytes)) fail(errno);
  // mkstemp creates the file 0600: give it the original's permissions.
  if (have_orig) {
    if (::fchmod(fd, orig.st_mode & 07777) != 0) fail(errno);
    if (::geteuid() == 0 && ::fchown(fd, orig.st_uid, orig.st_gid) != 0) {
      // ownership stays root's; the content is what matters
    }
  }
  if (::fsync(fd) != 0) fail(errno);
  if (::close(fd) != 0) {
    int e = errno;
    ::unlink(name.c_str());
    io_error("无法保存 " + path, e);
  }
  if (::rename(name.c_str(), path.c_str()) != 0) {
    int e = errno;
    ::unlink(name.c_str());
    io_error("无法保存 " + path, e);
  }
  sync_dir(dir_of(path));
}

}  // namespace office
