#pragma once
// Files and folders the way the workbook engine's saves, its lock files and
// the settings need them, the same on every system.  One implementation per
// system (files_posix.cpp, files_win32.cpp), chosen by the build.  Paths
// are UTF-8.  A refused system call throws SystemError unless the function
// says otherwise.
#include <cstdint>
#include <ctime>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace platform::os {

// What a refused call means for the user, and the system's own words.
enum class FailureKind {
  NotFound,
  Denied,
  ReadOnlyPlace,
  NoSpace,
  TooLarge,
  IsFolder,
  TooManyOpen,
  Loop,
  NameTooLong,
  NotAFolder,  // a part of the path is not a folder
  DeviceError,
  OutOfMemory,
  Busy,
  Exists,
  Other
};

struct Failure {
  FailureKind kind = FailureKind::Other;
  long code = 0;     // the system's own number (errno, Windows error code)
  std::string text;  // the system's message, UTF-8
};

class SystemError : public std::runtime_error {
 public:
  explicit SystemError(Failure failure) : std::runtime_error(failure.text), failure_(std::move(failure)) {}
  const Failure& failure() const { return failure_; }
  FailureKind kind() const { return failure_.kind; }

 private:
  Failure failure_;
};

enum class FileType { Regular, Folder, Other };

// A file's identity and status.  Two infos with the same volume and index
// are the same file; a volume of 0 is one the system did not tell (Wine,
// for a handle of a file renamed while open), and then the index decides.
struct FileInfo {
  FileType type = FileType::Other;
  std::uint64_t volume = 0, index = 0;
  std::uint64_t size = 0;
  std::int64_t modified_ns = 0;  // content last written
  std::int64_t changed_ns = 0;   // status last changed (renamed, permissions, ...)
  std::uint32_t permissions = 0644;  // POSIX bits; on Windows 0444 or 0644 (read-only or not)
  std::uint32_t owner = 0, group = 0;
  bool owned_by_me = true;
};
inline bool same_file(const FileInfo& a, const FileInfo& b) {
  return (a.volume == b.volume || a.volume == 0 || b.volume == 0) && a.index == b.index;
}

enum class Links { Follow, DoNotFollow };

// The info of path; nothing when it cannot be looked at (why, when given,
// says why: NotFound or NotAFolder when there is nothing there).
std::optional<FileInfo> info_of(const std::string& path, Links links, Failure* why = nullptr);

// An open file, closed when the object ends.
class File {
 public:
  File() = default;
  ~File();
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // An existing file for reading.  Never blocks on a special file and never
  // becomes a controlling terminal.
  static File open_read(const std::string& path, Links links = Links::Follow);

  explicit operator bool() const;
  FileInfo info() const;
  // Up to size bytes; 0 at the end.
  std::size_t read(char* buffer, std::size_t size);
  void write_all(std::string_view bytes);
  // An advisory lock of ours on the file, held until every handle of it
  // that this object's duplicates share is closed; never waits.  Other
  // programs may still read the file.
  enum class Lock { Taken, HeldElsewhere, Unsupported };
  Lock try_lock();
  // A second handle to the same open file (sharing its lock).
  File duplicate() const;

 private:
  friend class NewFile;
  explicit File(std::intptr_t handle) : handle_(handle) {}
  std::intptr_t handle_ = -1;
};

// The name prefix of every temporary file of ours beside a workbook.
inline constexpr char kTempPrefix[] = ".chalkwise-";

// A file being written in folder dir that gets its name only when it is
// complete: unnamed where the system allows it, else under a ".chalkwise-*"
// name.  Our lock is on it from the first moment, so another save's sweep
// of stale temporary files leaves it alone.  Dropping the object removes
// whatever temporary name it still has; a finished file keeps only the
// name it was given.
class NewFile {
 public:
  explicit NewFile(const std::string& dir);
  ~NewFile();
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;

  File& file() { return file_; }
  const File& file() const { return file_; }
  void write_all(std::string_view bytes) { file_.write_all(bytes); }
  // Permissions (and, when asked and allowed, the owner) of the file it
  // replaces, then the content flushed to disk.
  void finish(std::uint32_t permissions, std::uint32_t owner, std::uint32_t group, bool set_owner);
  // Names the finished file path; false (nothing named) when something
  // already exists there.
  bool link_as(const std::string& path);
  // Names the finished file path, replacing what is there.
  void rename_over(const std::string& path);

 private:
  void to_named();
  int link_unnamed(const std::string& path);
  std::string dir_;
  File file_;
  bool unnamed_ = false;
  std::string temp_name_;  // while it has one
};

// The real path of path (symbolic links resolved, absolute).
std::string real_path(const std::string& path);
// Removes a file's name; false when it could not.
bool remove_file(const std::string& path);
// The names in folder dir (without "." and ".."); empty when it cannot be read.
std::vector<std::string> folder_entries(const std::string& dir);
// Flushes the folder's entries to disk (after a file was named in it).
void sync_folder(const std::string& dir);

// Permissions a new file of the user's gets (0666 less the umask).
std::uint32_t new_file_permissions();
// Whether this program may give its files to another owner.
bool may_give_files_away();
// Whether this program may write the file at path, by everything the system
// checks (permissions, owner, flags, a read-only mount).  A file that has
// no write permission at all counts as read-only even for the
// administrator, who could write it anyway.
bool may_write(const std::string& path);

// The folder part and the name part of a path, by this system's separators.
std::string dir_of(const std::string& path);
std::string base_of(const std::string& path);
bool is_separator(char c);

// Who and where this program is.
std::string user_name();
std::string host_name();
long long process_id();
std::tm local_time(std::time_t t);
// An environment variable, UTF-8; nothing when unset.
std::optional<std::string> environment(const std::string& name);
// The user's home folder; empty when it cannot be told.
std::string home_folder();

// Where settings are read from: the user's own folder first, then the
// machine's, most important first (each folder gets "chalkwise/" appended).
std::string user_settings_root();
std::vector<std::string> system_settings_roots();

}  // namespace platform::os
