#pragma once
// A headless LibreOffice instance that this program starts with a private
// profile and its own pipe, reaches through UNO, and always ends.  Never
// attaches to an office the user is running.
#include <sys/types.h>

#include <memory>
#include <string>

namespace office::libreoffice {

class OfficeProcess {
 public:
  // Starts the office and connects (SpreadsheetError Io when it cannot be
  // started or does not answer within timeout_ms).
  explicit OfficeProcess(int timeout_ms = 60000);
  // Ends the office: terminate, wait, kill by its id as a last resort, and
  // remove the private profile.
  ~OfficeProcess();
  OfficeProcess(const OfficeProcess&) = delete;
  OfficeProcess& operator=(const OfficeProcess&) = delete;

  // The remote component context and desktop, as opaque UNO references
  // (see office_process_uno.h).
  struct Remote;
  Remote& remote() { return *remote_; }
  pid_t pid() const { return pid_; }
  // A folder of this instance's own (removed with it) for files the office
  // writes before the engine takes them.
  std::string scratch_dir() const { return profile_dir_ + "/scratch"; }
  void shutdown();

 private:
  void spawn();
  void start_watchdog();
  std::string profile_dir_;
  pid_t watchdog_pid_ = -1;
  int watchdog_fd_ = -1;
  std::string pipe_name_;
  pid_t pid_ = -1;
  std::unique_ptr<Remote> remote_;
};

}  // namespace office::libreoffice
