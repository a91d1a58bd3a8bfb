#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include "platform/os/files.h"

namespace platform::os {
namespace {

Failure failure_of(int err) {
  FailureKind kind = FailureKind::Other;
  switch (err) {
    case ENOENT: kind = FailureKind::NotFound; break;
    case ENOTDIR: kind = FailureKind::NotAFolder; break;
    case ELOOP: kind = FailureKind::Loop; break;
    case ENAMETOOLONG: kind = FailureKind::NameTooLong; break;
    case EIO: kind = FailureKind::DeviceError; break;
    case ENOMEM: kind = FailureKind::OutOfMemory; break;
    case EBUSY:
    case ETXTBSY: kind = FailureKind::Busy; break;
    case EACCES:
    case EPERM: kind = FailureKind::Denied; break;
    case EROFS: kind = FailureKind::ReadOnlyPlace; break;
    case ENOSPC:
    case EDQUOT: kind = FailureKind::NoSpace; break;
    case EFBIG: kind = FailureKind::TooLarge; break;
    case EISDIR: kind = FailureKind::IsFolder; break;
    case EMFILE:
    case ENFILE: kind = FailureKind::TooManyOpen; break;
    case EEXIST: kind = FailureKind::Exists; break;
    default: break;
  }
  return {kind, err, std::strerror(err)};
}

[[noreturn]] void fail(int err) { throw SystemError(failure_of(err)); }

long long ns_of(const timespec& t) { return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec; }

FileInfo info_from(const struct stat& st) {
  FileInfo info;
  info.type = S_ISREG(st.st_mode) ? FileType::Regular : S_ISDIR(st.st_mode) ? FileType::Folder : FileType::Other;
  info.volume = static_cast<std::uint64_t>(st.st_dev);
  info.index = static_cast<std::uint64_t>(st.st_ino);
  info.size = static_cast<std::uint64_t>(st.st_size);
  info.modified_ns = ns_of(st.st_mtim);
  info.changed_ns = ns_of(st.st_ctim);
  info.permissions = st.st_mode & 07777;
  info.owner = st.st_uid;
  info.group = st.st_gid;
  info.owned_by_me = st.st_uid == ::geteuid();
  return info;
}

int fd_of(std::intptr_t h) { return static_cast<int>(h); }

std::string random_temp_name(const std::string& dir) {
  static thread_local std::mt19937_64 gen{std::random_device{}()};
  char tag[20];
  std::snprintf(tag, sizeof tag, "%012llx", static_cast<unsigned long long>(gen() & 0xFFFFFFFFFFFFull));
  return dir + "/" + kTempPrefix + tag;
}

// A new, empty, locked file under a fresh temporary name in dir (-1, with
// errno, when it cannot be made).
int create_named(const std::string& dir, std::string& name) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = random_temp_name(dir);
    int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0) {
      ::flock(fd, LOCK_EX | LOCK_NB);
      return fd;
    }
    if (errno != EEXIST) return -1;
  }
  errno = EEXIST;
  return -1;
}

}  // namespace

std::optional<FileInfo> info_of(const std::string& path, Links links, Failure* why) {
  struct stat st;
  int rc = links == Links::Follow ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
  if (rc != 0) {
    if (why) *why = failure_of(errno);
    return std::nullopt;
  }
  return info_from(st);
}

// ---------------------------------------------------------------- File

File::~File() {
  if (handle_ >= 0) ::close(fd_of(handle_));
}
File::File(File&& other) noexcept : handle_(other.handle_) { other.handle_ = -1; }
File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    if (handle_ >= 0) ::close(fd_of(handle_));
    handle_ = other.handle_;
    other.handle_ = -1;
  }
  return *this;
}

File File::open_read(const std::string& path, Links links) {
  int flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  if (links == Links::DoNotFollow) flags |= O_NOFOLLOW;
  int fd = ::open(path.c_str(), flags);
  if (fd < 0) fail(errno);
  return File(fd);
}

File::operator bool() const { return handle_ >= 0; }

FileInfo File::info() const {
  struct stat st;
  if (::fstat(fd_of(handle_), &st) != 0) fail(errno);
  return info_from(st);
}

std::size_t File::read(char* buffer, std::size_t size) {
  for (;;) {
    ssize_t n = ::read(fd_of(handle_), buffer, size);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) fail(errno);
  }
}

void File::write_all(std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd_of(handle_), bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail(errno);
    }
    if (n == 0) fail(ENOSPC);
    done += static_cast<std::size_t>(n);
  }
}

File::Lock File::try_lock() {
  if (::flock(fd_of(handle_), LOCK_EX | LOCK_NB) == 0) return Lock::Taken;
  return errno == EWOULDBLOCK ? Lock::HeldElsewhere : Lock::Unsupported;
}

File File::duplicate() const {
  int fd = ::fcntl(fd_of(handle_), F_DUPFD_CLOEXEC, 0);
  if (fd < 0) fail(errno);
  return File(fd);
}

// ---------------------------------------------------------------- NewFile

NewFile::NewFile(const std::string& dir) : dir_(dir) {
  int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) {
    file_ = File(fd);
    unnamed_ = true;
    ::flock(fd, LOCK_EX | LOCK_NB);
    return;
  }
  // File systems without unnamed files (and old kernels) get a named one.
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL && errno != ENOENT) fail(errno);
  fd = create_named(dir, temp_name_);
  if (fd < 0) fail(errno);
  file_ = File(fd);
}

NewFile::~NewFile() {
  if (!temp_name_.empty()) ::unlink(temp_name_.c_str());
}

void NewFile::finish(std::uint32_t permissions, std::uint32_t owner, std::uint32_t group, bool set_owner) {
  const int fd = fd_of(file_.handle_);
  if (::fchmod(fd, permissions & 07777) != 0) fail(errno);
  if (set_owner && ::fchown(fd, owner, group) != 0) {
    // ownership stays ours; the content is what matters
  }
  if (::fsync(fd) != 0) fail(errno);
}

int NewFile::link_unnamed(const std::string& path) {
  const int fd = fd_of(file_.handle_);
  // The descriptor itself needs a privilege; its /proc name does not.
  if (::linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0) return 0;
  if (errno == EEXIST) return EEXIST;
  std::string proc = "/proc/self/fd/" + std::to_string(fd);
  if (::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
  return errno;
}

void NewFile::to_named() {
  std::string name;
  int named = create_named(dir_, name);
  if (named < 0) fail(errno);
  File holder(named);
  temp_name_ = name;
  const int fd = fd_of(file_.handle_);
  struct stat st;
  bool copied = ::fstat(fd, &st) == 0;
  char buf[65536];
  for (off_t at = 0; copied && at < st.st_size;) {
    ssize_t n = ::pread(fd, buf, sizeof buf, at);
    if (n <= 0) {
      copied = false;
      break;
    }
    for (ssize_t done = 0; done < n;) {
      ssize_t w = ::write(named, buf + done, static_cast<std::size_t>(n - done));
      if (w <= 0) {
        copied = false;
        break;
      }
      done += w;
    }
    at += n;
  }
  if (!copied || ::fchmod(named, st.st_mode & 07777) != 0 || ::fsync(named) != 0) fail(errno ? errno : EIO);
  file_ = std::move(holder);
  unnamed_ = false;
}

bool NewFile::link_as(const std::string& path) {
  if (unnamed_) {
    int err = link_unnamed(path);
    if (err == 0) {
      sync_folder(dir_);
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
  if (!linked && err != EEXIST) fail(err);
  if (linked) sync_folder(dir_);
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
    if (temp_name_.empty()) fail(EEXIST);
  }
  if (::rename(temp_name_.c_str(), path.c_str()) != 0) fail(errno);
  temp_name_.clear();
  sync_folder(dir_);
}

// ---------------------------------------------------------------- names

std::string real_path(const std::string& path) {
  char buf[PATH_MAX];
  if (!::realpath(path.c_str(), buf)) fail(errno);
  return buf;
}

bool remove_file(const std::string& path) { return ::unlink(path.c_str()) == 0; }

std::vector<std::string> folder_entries(const std::string& dir) {
  std::vector<std::string> out;
  DIR* d = ::opendir(dir.c_str());
  if (!d) return out;
  while (const dirent* e = ::readdir(d)) {
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) out.emplace_back(e->d_name);
  }
  ::closedir(d);
  return out;
}

void sync_folder(const std::string& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

std::uint32_t new_file_permissions() {
  mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

bool may_give_files_away() { return ::geteuid() == 0; }

bool may_write(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return false;
  if ((st.st_mode & 0222) == 0) return false;
  return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

bool is_separator(char c) { return c == '/'; }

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

// ---------------------------------------------------------------- who, where

std::string user_name() {
  if (const passwd* pw = ::getpwuid(::geteuid())) return pw->pw_name;
  return {};
}

std::string host_name() {
  char host[256] = {};
  ::gethostname(host, sizeof host - 1);
  return host;
}

long long process_id() { return ::getpid(); }

std::tm local_time(std::time_t t) {
  std::tm tm{};
  ::localtime_r(&t, &tm);
  return tm;
}

std::optional<std::string> environment(const std::string& name) {
  const char* v = std::getenv(name.c_str());
  if (!v) return std::nullopt;
  return std::string(v);
}

std::string home_folder() {
  if (const char* home = std::getenv("HOME"); home && *home == '/') return home;
  if (const passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_dir && *pw->pw_dir == '/') return pw->pw_dir;
  return {};
}

// The base directory rules: $XDG_CONFIG_HOME (~/.config when unset or not
// absolute), then each absolute folder of $XDG_CONFIG_DIRS (/etc/xdg when
// unset).
std::string user_settings_root() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && *xdg == '/') return xdg;
  const char* home = std::getenv("HOME");
  return std::string(home ? home : "") + "/.config";
}

std::vector<std::string> system_settings_roots() {
  const char* dirs = std::getenv("XDG_CONFIG_DIRS");
  const std::string list = dirs && *dirs ? dirs : "/etc/xdg";
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start <= list.size()) {
    const std::size_t end = std::min(list.find(':', start), list.size());
    const std::string dir = list.substr(start, end - start);
    // Relative entries are invalid and ignored.
    if (!dir.empty() && dir[0] == '/') out.push_back(dir);
    start = end + 1;
  }
  return out;
}

}  // namespace platform::os
