#include "office/file_io.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

#include "office/spreadsheet_error.h"

namespace office {

std::string errno_reason(int err) {
  switch (err) {
    case ENOENT: return "找不到文件";
    case EACCES:
    case EPERM: return "没有访问权限";
    case EROFS: return "所在位置是只读的";
    case ENOSPC:
    case EDQUOT: return "磁盘空间不足";
    case EFBIG: return "超过了文件大小限制";
    case EISDIR: return "这是一个文件夹";
    case EMFILE:
    case ENFILE: return "打开的文件太多";
    case ELOOP: return "符号链接绕成了圈";
    case ENAMETOOLONG: return "路径太长";
    case ENOTDIR: return "路径中的一段不是文件夹";
    case EIO: return "读写设备出错";
    case ENOMEM: return "内存不足";
    case EBUSY:
    case ETXTBSY: return "文件正被占用";
    default: return "系统错误 " + std::to_string(err);
  }
}

void io_error(const std::string& what, int err) {
  const std::string why = errno_reason(err);
  throw SpreadsheetError(SpreadsheetErrorKind::Io, what + "：" + why, why);
}

void sync_dir(const std::string& dir) {
  UniqueFd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd) ::fsync(fd.get());
}

namespace {

std::string random_temp_name(const std::string& dir) {
  static thread_local std::mt19937_64 gen{std::random_device{}()};
  char tag[20];
  std::snprintf(tag, sizeof tag, "%012llx", static_cast<unsigned long long>(gen() & 0xFFFFFFFFFFFFull));
  return dir + "/" + kTempPrefix + tag;
}

// A new, empty, flocked file under a fresh temporary name in dir (none,
// with errno, when it cannot be made).
UniqueFd create_named(const std::string& dir, std::string& name) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = random_temp_name(dir);
    UniqueFd fd(::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (fd) {
      ::flock(fd.get(), LOCK_EX | LOCK_NB);
      return fd;
    }
    if (errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return {};
}

}  // namespace

NewFile::NewFile(const std::string& dir, const std::string& what) : dir_(dir), what_(what) {
  fd_.reset(::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
  if (fd_) {
    unnamed_ = true;
    ::flock(fd_.get(), LOCK_EX | LOCK_NB);
    return;
  }
  // File systems without unnamed files (and old kernels) get a named one.
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL && errno != ENOENT) io_error(what_, errno);
  fd_ = create_named(dir, temp_name_);
  if (!fd_) io_error(what_, errno);
}

NewFile::~NewFile() {
  if (!temp_name_.empty()) ::unlink(temp_name_.c_str());
}

void NewFile::write_all(std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd_.get(), bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      io_error(what_, errno);
    }
    if (n == 0) io_error(what_, ENOSPC);
    done += static_cast<std::size_t>(n);
  }
}

void NewFile::finish(mode_t mode, uid_t uid, gid_t gid, bool set_owner) {
  if (::fchmod(fd_.get(), mode & 07777) != 0) io_error(what_, errno);
  if (set_owner && ::fchown(fd_.get(), uid, gid) != 0) {
    // ownership stays ours; the content is what matters
  }
  if (::fsync(fd_.get()) != 0) io_error(what_, errno);
}

int NewFile::link_unnamed(const std::string& path) {
  // The descriptor itself needs a privilege; its /proc name does not.
  if (::linkat(fd_.get(), "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0) return 0;
  if (errno == EEXIST) return EEXIST;
  std::string proc = "/proc/self/fd/" + std::to_string(fd_.get());
  if (::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
  return errno;
}

void NewFile::to_named() {
  std::string name;
  UniqueFd named = create_named(dir_, name);
  if (!named) io_error(what_, errno);
  temp_name_ = name;
  struct stat st;
  bool copied = ::fstat(fd_.get(), &st) == 0;
  char buf[65536];
  for (off_t at = 0; copied && at < st.st_size;) {
    ssize_t n = ::pread(fd_.get(), buf, sizeof buf, at);
    if (n <= 0) {
      copied = false;
      break;
    }
    for (ssize_t done = 0; done < n;) {
      ssize_t w = ::write(named.get(), buf + done, static_cast<std::size_t>(n - done));
      if (w <= 0) {
        copied = false;
        break;
      }
      done += w;
    }
    at += n;
  }
  if (!copied || ::fchmod(named.get(), st.st_mode & 07777) != 0 || ::fsync(named.get()) != 0) {
    io_error(what_, errno ? errno : EIO);
  }
  fd_ = std::move(named);
  unnamed_ = false;
}

bool NewFile::link_as(const std::string& path) {
  if (unnamed_) {
    int err = link_unnamed(path);
    if (err == 0) {
      sync_dir(dir_);
      return true;
    }
    if (err == EEXIST) return false;
    // Neither way of naming it works (no /proc): write it again under a name.
    to_named();
  }
  bool linked = ::link(temp_name_.c_str(), path.c_str()) == 0;
  int err = errno;
  ::unlink(temp_name_.c_str());
  temp_name_.clear();
  if (!linked && err != EEXIST) io_error(what_, err);
  if (linked) sync_dir(dir_);
  return linked;
}

void NewFile::rename_over(const std::string& path) {
  if (unnamed_) {
    // An unnamed file cannot replace a name: it gets a temporary one for the
    // moment of the rename.
    for (int attempt = 0; attempt < 100 && temp_name_.empty(); ++attempt) {
      std::string name = random_temp_name(dir_);
      int err = link_unnamed(name);
      if (err == 0) {
        temp_name_ = name;
      } else if (err != EEXIST) {
        to_named();
      }
    }
    if (temp_name_.empty()) io_error(what_, EEXIST);
  }
  if (::rename(temp_name_.c_str(), path.c_str()) != 0) io_error(what_, errno);
  temp_name_.clear();
  sync_dir(dir_);
}

}  // namespace office
