#include "office/workbook_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "office/c_handle.h"
#include "office/file_io.h"
#include "office/spreadsheet_error.h"
#include "office/workbook_lock.h"

namespace office {
namespace {

long long ns_of(const timespec& t) { return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec; }

std::array<unsigned char, 32> digest_of(const std::string& bytes) {
  std::array<unsigned char, 32> out{};
  unsigned int len = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), out.data(), &len, EVP_sha256(), nullptr) != 1) {
    throw SpreadsheetError(SpreadsheetErrorKind::Io, "无法计算文件的校验值");
  }
  return out;
}

void fill_stamp(FileStamp& stamp, const struct stat& st) {
  stamp.device = st.st_dev;
  stamp.inode = st.st_ino;
  stamp.size = st.st_size;
  stamp.mtime_ns = ns_of(st.st_mtim);
  stamp.ctime_ns = ns_of(st.st_ctim);
}

bool same_status(const FileStamp& stamp, const struct stat& st) {
  return stamp.device == st.st_dev && stamp.inode == st.st_ino && stamp.size == st.st_size &&
         stamp.mtime_ns == ns_of(st.st_mtim) && stamp.ctime_ns == ns_of(st.st_ctim);
}

[[noreturn]] void changed(const std::string& path) {
  throw SpreadsheetError(SpreadsheetErrorKind::ChangedOnDisk, "文件在打开之后已被其他程序改动：" + path);
}

bool ends_with_xlsx(const std::string& path) {
  if (path.size() < 5) return false;
  std::string ext = path.substr(path.size() - 5);
  for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return ext == ".xlsx";
}

}  // namespace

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

std::string resolve_workbook_path(const std::string& filename) {
  if (filename.empty()) throw SpreadsheetError(SpreadsheetErrorKind::Io, "没有给出文件名");
  char buf[PATH_MAX];
  if (!::realpath(filename.c_str(), buf)) io_error("无法打开 " + filename, errno);
  return buf;
}

std::string read_workbook_file(const std::string& path, std::size_t max_bytes, FileStamp* stamp) {
  UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (!file) io_error("无法打开 " + path, errno);
  const int fd = file.get();
  struct stat st;
  if (::fstat(fd, &st) != 0) io_error("无法打开 " + path, errno);
  if (S_ISDIR(st.st_mode)) io_error("无法打开 " + path, EISDIR);
  if (!S_ISREG(st.st_mode)) {
    throw SpreadsheetError(SpreadsheetErrorKind::Io, "无法打开 " + path + "：不是普通文件");
  }
  if (static_cast<std::size_t>(st.st_size) > max_bytes) {
    throw SpreadsheetError(SpreadsheetErrorKind::TooLarge, "文件太大：" + path);
  }
  std::string out(static_cast<std::size_t>(st.st_size), '\0');
  std::size_t done = 0;
  while (done < out.size()) {
    ssize_t n = ::read(fd, out.data() + done, out.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      io_error("读取失败 " + path, errno);
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  out.resize(done);
  if (stamp) {
    // The status after the read: a change during it shows as a change of
    // status later, and the digest is of what was really read.
    if (::fstat(fd, &st) != 0) io_error("无法打开 " + path, errno);
    fill_stamp(*stamp, st);
    stamp->digest = digest_of(out);
  }
  return out;
}

void check_not_locked(const std::string& path, const WorkbookLock* own) {
  std::string office_lock = dir_of(path) + "/~$" + base_of(path);
  std::string other_lock = WorkbookLock::lock_file_path(path);
  struct stat st;
  bool foreign = ::lstat(office_lock.c_str(), &st) == 0 ||
                 (::lstat(other_lock.c_str(), &st) == 0 && !(own && own->holds(other_lock)));
  if (foreign) throw SpreadsheetError(SpreadsheetErrorKind::Locked, "文件正被其他程序打开：" + path);
}

void check_unchanged(const std::string& path, const FileStamp& stamp, std::size_t max_bytes) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) changed(path);  // removed or moved away
  if (same_status(stamp, st)) return;
  if (!S_ISREG(st.st_mode) || static_cast<std::size_t>(st.st_size) > max_bytes || st.st_size != stamp.size) {
    changed(path);
  }
  FileStamp now;
  try {
    read_workbook_file(path, max_bytes, &now);
  } catch (const SpreadsheetError&) {
    changed(path);
  }
  if (now.digest != stamp.digest) changed(path);
}

void remove_stale_temporaries(const std::string& dir) {
  CHandle<DIR, ::closedir> d(::opendir(dir.c_str()));
  if (!d) return;
  const std::size_t prefix = sizeof kTempPrefix - 1;
  while (const dirent* e = ::readdir(d.get())) {
    if (std::strncmp(e->d_name, kTempPrefix, prefix) != 0) continue;
    std::string name = dir + "/" + e->d_name;
    struct stat st;
    if (::lstat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) continue;
    UniqueFd fd(::open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd) continue;
    // A save in progress holds its file's flock; a killed one holds none.
    struct stat fst;
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0 && ::fstat(fd.get(), &fst) == 0 &&
        ::lstat(name.c_str(), &st) == 0 && fst.st_dev == st.st_dev && fst.st_ino == st.st_ino) {
      ::unlink(name.c_str());
    }
  }
}

FileStamp replace_file(const std::string& path, const std::string& bytes, const FileStamp* expected,
                       std::size_t max_bytes) {
  const std::string dir = dir_of(path);
  const std::string what = "无法保存 " + path;
  remove_stale_temporaries(dir);
  struct stat orig;
  bool have_orig = ::stat(path.c_str(), &orig) == 0;
  NewFile f(dir, what);
  f.write_all(bytes);
  f.finish(have_orig ? orig.st_mode : 0644, have_orig ? orig.st_uid : 0, have_orig ? orig.st_gid : 0,
           have_orig && ::geteuid() == 0);
  // The last look before the original is replaced.
  if (expected) check_unchanged(path, *expected, max_bytes);
  f.rename_over(path);
  FileStamp stamp;
  struct stat st;
  if (::fstat(f.fd(), &st) == 0) fill_stamp(stamp, st);
  stamp.digest = digest_of(bytes);
  return stamp;
}

void create_file(const std::string& path, const std::string& bytes) {
  const std::string dir = dir_of(path);
  const std::string what = "无法保存 " + path;
  remove_stale_temporaries(dir);
  NewFile f(dir, what);
  f.write_all(bytes);
  mode_t mask = ::umask(0);
  ::umask(mask);
  f.finish(0666 & ~mask, 0, 0, false);
  if (!f.link_as(path)) {
    throw SpreadsheetError(SpreadsheetErrorKind::AlreadyExists, "同名文件已经存在：" + path);
  }
}

// ---------------------------------------------------------------- WorkbookFile

WorkbookFile::WorkbookFile(const std::string& filename, OpenMode mode, Locking locking, std::size_t max_bytes)
    : mode_(mode), max_bytes_(max_bytes) {
  path_ = resolve_workbook_path(filename);
  // The lock comes first, so what is read is what no writer of ours changes.
  if (mode == OpenMode::Edit && locking == Locking::Take) lock_ = WorkbookLock::acquire(path_, kLockWaitMs);
  bytes_ = read_workbook_file(path_, max_bytes, &stamp_);
}

WorkbookFile::~WorkbookFile() = default;
WorkbookFile::WorkbookFile(WorkbookFile&&) noexcept = default;
WorkbookFile& WorkbookFile::operator=(WorkbookFile&&) noexcept = default;

void WorkbookFile::check_can_save() const {
  if (mode_ == OpenMode::ReadOnly) {
    throw SpreadsheetError(SpreadsheetErrorKind::Io, "工作簿是以只读方式打开的，不能保存：" + path_);
  }
  check_not_locked(path_, lock_.get());
  office::check_unchanged(path_, stamp_, max_bytes_);
}

void WorkbookFile::check_unchanged() const { office::check_unchanged(path_, stamp_, max_bytes_); }

std::string WorkbookFile::read_unchanged() const {
  FileStamp now;
  std::string bytes;
  try {
    bytes = read_workbook_file(path_, max_bytes_, &now);
  } catch (const SpreadsheetError&) {
    changed(path_);
  }
  if (now.digest != stamp_.digest) changed(path_);
  return bytes;
}

void WorkbookFile::save(const std::string& bytes) {
  check_can_save();
  stamp_ = replace_file(path_, bytes, &stamp_, max_bytes_);
}

void WorkbookFile::save_copy(const std::string& path, const std::string& bytes) {
  if (!ends_with_xlsx(path)) {
    throw SpreadsheetError(SpreadsheetErrorKind::UnsupportedFormat, "另存的文件名必须以 .xlsx 结尾：" + path);
  }
  create_file(path, bytes);
}

}  // namespace office
