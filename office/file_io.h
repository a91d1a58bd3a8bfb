#pragma once
// The low-level pieces of writing workbook files: one error for a refused
// system call, and a file that is written unnamed and named only when done.
#include <sys/types.h>

#include <string>
#include <string_view>

#include "office/c_handle.h"

namespace office {

// The reason a system call gave (an errno value), in Chinese.
std::string errno_reason(int err);

// Io with a Chinese reason for the errno value err.
[[noreturn]] void io_error(const std::string& what, int err);

// The name prefix of every temporary file of ours beside a workbook.
inline constexpr char kTempPrefix[] = ".chalkwise-";

// A file being written in folder dir: unnamed (O_TMPFILE) where the file
// system allows it, else under a ".chalkwise-*" name.  Our flock is on it
// from the first moment, so another save's sweep of stale temporary files
// leaves it alone.  Dropping the object unlinks whatever temporary name it
// still has; a finished file keeps only the name it was given.
class NewFile {
 public:
  NewFile(const std::string& dir, const std::string& what);  // Io
  ~NewFile();
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;

  int fd() const { return fd_.get(); }
  void write_all(std::string_view bytes);
  // Permissions (and, for root, the owner) of the file it replaces, then
  // the content flushed to disk.
  void finish(mode_t mode, uid_t uid, gid_t gid, bool set_owner);
  // Names the finished file path; false (nothing named) when something
  // already exists there.
  bool link_as(const std::string& path);
  // Names the finished file path, replacing what is there.
  void rename_over(const std::string& path);

 private:
  void to_named();
  int link_unnamed(const std::string& path);  // 0 or the errno
  std::string dir_, what_;
  UniqueFd fd_;
  bool unnamed_ = false;
  std::string temp_name_;  // while it has one
};

// Flushes the folder's entries to disk (after a file was named in it).
void sync_dir(const std::string& dir);

}  // namespace office
