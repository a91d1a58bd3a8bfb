#include "office/workbook_file.h"

#include <cstring>

#include "office/file_io.h"
#include "office/spreadsheet_error.h"
#include "office/workbook_lock.h"
#include "platform/os/crypto.h"

namespace office {
namespace {

namespace os = platform::os;

std::array<unsigned char, 32> digest_of(const std::string& bytes) {
  std::array<unsigned char, 32> out{};
  os::crypto::Hasher sha256(os::crypto::HashKind::Sha256);
  if (!sha256 || !sha256.begin() || !sha256.update(bytes.data(), bytes.size()) || !sha256.finish(out.data())) {
    throw SpreadsheetError(SpreadsheetErrorKind::Io, "无法计算文件的校验值");
  }
  return out;
}

void fill_stamp(FileStamp& stamp, const os::FileInfo& info) {
  stamp.device = info.volume;
  stamp.inode = info.index;
  stamp.size = info.size;
  stamp.mtime_ns = info.modified_ns;
  stamp.ctime_ns = info.changed_ns;
}

bool same_status(const FileStamp& stamp, const os::FileInfo& info) {
  return stamp.device == info.volume && stamp.inode == info.index && stamp.size == info.size &&
         stamp.mtime_ns == info.modified_ns && stamp.ctime_ns == info.changed_ns;
}

[[noreturn]] void changed(const std::string& path) {
  throw SpreadsheetError(SpreadsheetErrorKind::ChangedOnDisk, "文件在打开之后已被其他程序改动：" + path);
}

bool ends_with(const std::string& path, std::string_view extension) {
  if (path.size() < extension.size()) return false;
  std::string ext = path.substr(path.size() - extension.size());
  for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return ext == extension;
}

bool exists_no_follow(const std::string& path) { return os::info_of(path, os::Links::DoNotFollow).has_value(); }

}  // namespace

std::string resolve_workbook_path(const std::string& filename) {
  if (filename.empty()) throw SpreadsheetError(SpreadsheetErrorKind::Io, "没有给出文件名");
  try {
    return os::real_path(filename);
  } catch (const os::SystemError& e) {
    if (e.kind() == os::FailureKind::NotFound) {
      throw SpreadsheetError(SpreadsheetErrorKind::NotFound, "找不到文件：" + filename);
    }
    io_error("无法打开 " + filename, e.failure());
  }
}

std::string read_workbook_file(const std::string& path, std::size_t max_bytes, FileStamp* stamp) {
  os::File file = with_io_reason("无法打开 " + path, [&] { return os::File::open_read(path); });
  os::FileInfo info = with_io_reason("无法打开 " + path, [&] { return file.info(); });
  if (info.type == os::FileType::Folder) io_error("无法打开 " + path, {os::FailureKind::IsFolder, 0, {}});
  if (info.type != os::FileType::Regular) {
    throw SpreadsheetError(SpreadsheetErrorKind::Io, "无法打开 " + path + "：不是普通文件");
  }
  if (info.size > max_bytes) throw SpreadsheetError(SpreadsheetErrorKind::TooLarge, "文件太大：" + path);
  std::string out(static_cast<std::size_t>(info.size), '\0');
  std::size_t done = 0;
  with_io_reason("读取失败 " + path, [&] {
    while (done < out.size()) {
      std::size_t n = file.read(out.data() + done, out.size() - done);
      if (n == 0) break;
      done += n;
    }
  });
  out.resize(done);
  if (stamp) {
    // The status after the read: a change during it shows as a change of
    // status later, and the digest is of what was really read.
    fill_stamp(*stamp, with_io_reason("无法打开 " + path, [&] { return file.info(); }));
    stamp->digest = digest_of(out);
  }
  return out;
}

void check_not_locked(const std::string& path, const WorkbookLock* own) {
  std::string office_lock = dir_of(path) + "/~$" + base_of(path);
  std::string other_lock = WorkbookLock::lock_file_path(path);
  bool foreign = exists_no_follow(office_lock) || (exists_no_follow(other_lock) && !(own && own->holds(other_lock)));
  if (foreign) {
    const std::string reason = "文件" + in_use_reason(lock_holder(path, own));
    throw SpreadsheetError(SpreadsheetErrorKind::Locked, reason + "：" + path, reason);
  }
}

void check_unchanged(const std::string& path, const FileStamp& stamp, std::size_t max_bytes) {
  std::optional<os::FileInfo> info = os::info_of(path, os::Links::Follow);
  if (!info) changed(path);  // removed or moved away
  if (same_status(stamp, *info)) return;
  if (info->type != os::FileType::Regular || info->size > max_bytes || info->size != stamp.size) changed(path);
  FileStamp now;
  try {
    read_workbook_file(path, max_bytes, &now);
  } catch (const SpreadsheetError&) {
    changed(path);
  }
  if (now.digest != stamp.digest) changed(path);
}

void remove_stale_temporaries(const std::string& dir) {
  const std::size_t prefix = sizeof os::kTempPrefix - 1;
  for (const std::string& entry : os::folder_entries(dir)) {
    if (entry.compare(0, prefix, os::kTempPrefix) != 0) continue;
    const std::string name = dir + "/" + entry;
    std::optional<os::FileInfo> st = os::info_of(name, os::Links::DoNotFollow);
    if (!st || st->type != os::FileType::Regular || !st->owned_by_me) continue;
    try {
      os::File f = os::File::open_read(name, os::Links::DoNotFollow);
      // A save in progress holds its file's lock; a killed one holds none.
      if (f.try_lock() != os::File::Lock::Taken) continue;
      std::optional<os::FileInfo> again = os::info_of(name, os::Links::DoNotFollow);
      if (again && os::same_file(f.info(), *again)) os::remove_file(name);
    } catch (const os::SystemError&) {
      // gone meanwhile, or not ours to look at
    }
  }
}

FileStamp replace_file(const std::string& path, const std::string& bytes, const FileStamp* expected,
                       std::size_t max_bytes) {
  const std::string dir = dir_of(path);
  const std::string what = "无法保存 " + path;
  remove_stale_temporaries(dir);
  std::optional<os::FileInfo> orig = os::info_of(path, os::Links::Follow);
  os::NewFile f = with_io_reason(what, [&] { return os::NewFile(dir); });
  with_io_reason(what, [&] {
    f.write_all(bytes);
    f.finish(orig ? orig->permissions : 0644, orig ? orig->owner : 0, orig ? orig->group : 0,
             orig && os::may_give_files_away());
  });
  // The last look before the original is replaced.
  if (expected) check_unchanged(path, *expected, max_bytes);
  with_io_reason(what, [&] { f.rename_over(path); });
  FileStamp stamp;
  try {
    fill_stamp(stamp, f.file().info());
  } catch (const os::SystemError&) {
    // the next check reads the content instead
  }
  stamp.digest = digest_of(bytes);
  return stamp;
}

void create_file(const std::string& path, const std::string& bytes) {
  const std::string dir = dir_of(path);
  const std::string what = "无法保存 " + path;
  remove_stale_temporaries(dir);
  os::NewFile f = with_io_reason(what, [&] { return os::NewFile(dir); });
  bool linked = with_io_reason(what, [&] {
    f.write_all(bytes);
    f.finish(os::new_file_permissions(), 0, 0, false);
    return f.link_as(path);
  });
  if (!linked) throw SpreadsheetError(SpreadsheetErrorKind::AlreadyExists, "同名文件已经存在：" + path);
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
  // A file this user may not write is not written, though its folder would
  // let a new file take its place (the rename needs only the folder): the
  // office suites refuse it too.
  if (!platform::os::may_write(path_)) {
    throw SpreadsheetError(SpreadsheetErrorKind::ReadOnly, "文件是只读的，不能写回：" + path_);
  }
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

void WorkbookFile::save_copy(const std::string& path, const std::string& bytes, std::string_view extension) {
  if (!ends_with(path, extension)) {
    throw SpreadsheetError(SpreadsheetErrorKind::UnsupportedFormat,
                           "另存的文件名必须以 " + std::string(extension) + " 结尾：" + path);
  }
  create_file(path, bytes);
}

}  // namespace office
