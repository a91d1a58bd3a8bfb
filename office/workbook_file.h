#pragma once
// File handling shared by the engines: reading a workbook file with clear
// reasons for failure, telling later whether another program changed it,
// noticing other programs' lock files, and writing files whole or not at all.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "office/spreadsheet.h"
#include "platform/os/files.h"

namespace office {

class WorkbookLock;

// What a file was when it was read: enough to tell later whether another
// program has changed it.
struct FileStamp {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t size = 0;
  long long mtime_ns = 0, ctime_ns = 0;
  std::array<unsigned char, 32> digest{};  // SHA-256 of the content
};

// The real path of filename (symbolic links resolved), so a save replaces
// the file the link points to, not the link.  Io when it does not exist.
std::string resolve_workbook_path(const std::string& filename);

// The whole file.  Io (missing, unreadable, a folder, not a regular file),
// TooLarge beyond max_bytes.  With stamp, also what the file was.
std::string read_workbook_file(const std::string& path, std::size_t max_bytes, FileStamp* stamp = nullptr);

// Locked when another office program has left its lock file beside path
// ("~$name" or ".~lock.name#"); the lock file that own holds does not count.
void check_not_locked(const std::string& path, const WorkbookLock* own = nullptr);

// ChangedOnDisk unless path still holds what stamp describes.  A file whose
// status changed but whose content did not (touched, copied over with the
// same bytes) is unchanged.
void check_unchanged(const std::string& path, const FileStamp& stamp, std::size_t max_bytes);

// Replaces path with bytes: a new file in the same folder (unnamed where
// the system allows it) with the original's permissions, flushed, then
// renamed over the original, the folder flushed.  With expected, the original is checked
// (check_unchanged) right before it is replaced.  On any failure the
// original is untouched and nothing of the new file is left.  Returns the
// stamp of the new file.
FileStamp replace_file(const std::string& path, const std::string& bytes, const FileStamp* expected = nullptr,
                       std::size_t max_bytes = 0);

// A new file at path with bytes, never over anything that exists there
// (AlreadyExists), linked in only when complete.
void create_file(const std::string& path, const std::string& bytes);

// Removes the temporary files of ours (".chalkwise-*", owned by this user)
// that no running save holds any more, in folder dir.
void remove_stale_temporaries(const std::string& dir);

// The folder and the file name of a path.
using platform::os::base_of;
using platform::os::dir_of;

// A workbook file as an engine holds it from open to the end: its path,
// its lock when opened for editing, and what it was when it was read.
class WorkbookFile {
 public:
  enum class Locking { Take, None };
  // Resolves and reads filename; with Locking::Take and OpenMode::Edit the
  // lock is taken before the file is read (Locked after kLockWaitMs).
  WorkbookFile(const std::string& filename, OpenMode mode, Locking locking, std::size_t max_bytes);
  ~WorkbookFile();
  WorkbookFile(WorkbookFile&&) noexcept;
  WorkbookFile& operator=(WorkbookFile&&) noexcept;

  const std::string& path() const { return path_; }
  OpenMode mode() const { return mode_; }
  // SHA-256 of the content read at open.
  const std::array<unsigned char, 32>& digest() const { return stamp_.digest; }
  // The content read at open (moved out by the first call).
  std::string take_bytes() { return std::move(bytes_); }

  // Io for a read-only workbook, Locked, ChangedOnDisk: the checks a save
  // makes before it builds anything.
  void check_can_save() const;
  // ChangedOnDisk unless the file is still what was read.
  void check_unchanged() const;
  // The file's content read again, when it is still what was read at
  // open; ChangedOnDisk otherwise.
  std::string read_unchanged() const;
  // Writes bytes over the file (the checks again, the last one right before
  // the new file is linked in); later saves compare against these bytes.
  void save(const std::string& bytes);
  // save_as(): bytes (a workbook in the format extension names, plain or
  // protected) as a new file at path (create_file); UnsupportedFormat
  // unless the name ends in extension (".xlsx", ".xls"; any case).
  static void save_copy(const std::string& path, const std::string& bytes, std::string_view extension = ".xlsx");

 private:
  std::string path_;
  OpenMode mode_;
  std::size_t max_bytes_;
  std::string bytes_;
  FileStamp stamp_;
  std::unique_ptr<WorkbookLock> lock_;
};

}  // namespace office
