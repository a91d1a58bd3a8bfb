#pragma once
// The process behind one automation object.  An automation object tells
// nothing of its process, so it is found from outside: the program its
// class is registered with, and which processes of that program appeared
// while the object was being made (or, later, the process of its main
// window).  Known, it can be ended when it hangs, and waited for.
#include <windows.h>

#include <mutex>
#include <set>
#include <string>

namespace office::automation {

// The file name of the program a class is started from (its LocalServer32,
// lower case, e.g. "winword.exe"), or empty when it has none.
std::wstring server_program_of(const CLSID& clsid);
// The processes running now, by id; only those of `program` (a lower-case
// file name) when it is not empty.
std::set<DWORD> running_processes(const std::wstring& program = {});

// Thread-safe: the automation thread finds the process, the viewer's
// thread ends it when a call misses its deadline.
class ServerProcess {
 public:
  ServerProcess() = default;
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;
  ~ServerProcess();

  // Takes process `pid` as this one (the first taken stays); false when it
  // cannot be opened (it has ended).
  bool adopt(DWORD pid);
  // Takes the one process of `program` that is running now and was not in
  // `before`; nothing when there is none or more than one.
  void adopt_new(const std::wstring& program, const std::set<DWORD>& before);
  DWORD pid() const;
  bool known() const;
  // Whether it has ended (false while it runs or is not known).
  bool ended() const;
  // Waits up to timeout_ms for it to end; true when it has (or is not known).
  bool wait_ended(int timeout_ms) const;
  // Ends it at once.
  void kill();

 private:
  mutable std::mutex mutex_;
  HANDLE handle_ = nullptr;
  DWORD pid_ = 0;
};

}  // namespace office::automation
