#pragma once
// The lock a workbook opened for editing holds until it is closed: the lock
// file ".~lock.NAME#" beside it, in the form the office suites write
// (",user,host,date,url;" with our own name and url), so that they show the
// file as in use, held under an advisory lock (flock) of ours for as long as
// this object lives.  The flock is what tells a live holder from a dead one:
// a lock file of ours that nobody holds is stale and is taken over.  One
// written on another computer is never taken over (a flock does not reach
// across computers on every shared folder): the workbook counts as in use,
// and whoever is told so learns from the lock file who holds it since when.
#include <memory>
#include <optional>
#include <string>

#include "platform/os/files.h"

namespace office {

class WorkbookLock {
 public:
  // Takes the lock of the workbook at path (a resolved path).  Waits up to
  // wait_ms while another live program of ours holds it, then Locked.
  // Null when the lock cannot be taken for a reason a save will report
  // itself: another program's lock file is there, or the folder cannot be
  // written.
  static std::unique_ptr<WorkbookLock> acquire(const std::string& path, int wait_ms);
  // Removes the lock file (when it is still ours) and ends the flock.
  ~WorkbookLock();
  WorkbookLock(const WorkbookLock&) = delete;
  WorkbookLock& operator=(const WorkbookLock&) = delete;

  // The lock file's path for a workbook path.
  static std::string lock_file_path(const std::string& path);
  // Whether lock_path is the very lock file this object holds.
  bool holds(const std::string& lock_path) const;

 private:
  WorkbookLock(std::string lock_path, platform::os::File file);
  std::string lock_path_;
  platform::os::File file_;
  platform::os::FileInfo info_;
};

// Who holds a workbook open, as the lock files beside it say.
struct LockHolder {
  std::string name;   // the holder's user name, as written there
  std::string host;   // the computer, when the lock file tells
  std::string since;  // "2026-09-01 09:05", when the lock file tells
};
// The holder named by the lock files beside the workbook at path (".~lock.NAME#",
// else "~$NAME"), leaving out the lock `own` holds; nothing when there is
// none or it names nobody.
class WorkbookLock;
std::optional<LockHolder> lock_holder(const std::string& path, const WorkbookLock* own = nullptr);
// "正被 张老师（PC-3）自 2026-09-01 09:05 起使用", or the plain "正被其他程序使用".
std::string in_use_reason(const std::optional<LockHolder>& holder);

// The content of a lock file of ours (exposed for tests).
std::string own_lock_file_content();
// Whether content is a lock file written by one of our programs.
bool is_own_lock_file_content(const std::string& content);

}  // namespace office
