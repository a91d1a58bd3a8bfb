#pragma once
// A LibreOffice instance that this program starts with a private profile and
// its own pipe, reaches through UNO, and always ends.  Never attaches to an
// office the user is running.
//
// It is the only way to the office: every remote call is made inside
// call(), which sets its deadline, turns the office's exceptions into the
// suite's own errors and takes an office that stopped, hung or died for
// gone.  The office's objects that outlive a call are kept here, named by
// OfficeObject handles; nobody else holds a remote reference, so none is
// left to be used or dropped while the office is failing or ended.
#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "base/error.h"
#include "office/libreoffice/office_folder.h"
#include "office/libreoffice/profile_template.h"

namespace office::libreoffice {

// The office could not be started or reached.
class OfficeStartError : public base::Error {
 public:
  explicit OfficeStartError(const std::string& why)
      : base::Error(base::ErrorNumber::kAutomation, "无法启动 LibreOffice：" + why) {}
};

// Why a call to the office did not do its work.
enum class OfficeFailure {
  Refused,  // the office answered with an error (a file it cannot load, a missing object)
  Gone,     // it stopped, hung past the deadline or died: it has been ended, and
            // every later call fails at once
};

// A call that failed.  Its text is ours: nothing the office says in its
// own words goes into it.
class OfficeCallError : public base::Error {
 public:
  OfficeCallError(OfficeFailure failure, const std::string& what);
  OfficeFailure failure() const noexcept { return failure_; }

 private:
  OfficeFailure failure_;
};

// An object of the office kept for its user by the OfficeProcess, reached
// inside a call through Remote::get (office_process_uno.h).  Empty: none.
struct OfficeObject {
  std::uint64_t id = 0;
  explicit operator bool() const { return id != 0; }
};

enum class OfficeScreen {
  Headless,  // no windows at all: documents are worked on in memory
  X11,       // on this program's X display with the plain X11 toolkit, so
             // its frames can be created inside windows of ours
};

struct OfficeOptions {
  OfficeScreen screen = OfficeScreen::Headless;
  // A profile folder copied as the instance's own (see ProfileTemplate).
  std::string profile_template;
  // The user settings of a profile that starts empty: when there is no
  // template, or its copy fails or lacks these settings.
  std::string profile_settings = office_profile_settings(kNoLockFileItems);
};

class OfficeProcess {
 public:
  // Starts the office process and returns at once; connect() waits for it.
  // OfficeStartError when the process cannot be started at all.
  explicit OfficeProcess(const OfficeOptions& options);
  // Ends the office: terminate, wait, kill by its id as a last resort, and
  // remove the private profile.
  ~OfficeProcess();
  OfficeProcess(const OfficeProcess&) = delete;
  OfficeProcess& operator=(const OfficeProcess&) = delete;

  // Waits until the office accepts the connection (restarting it when a
  // fresh profile makes it exit once).  OfficeStartError after timeout_ms,
  // or at once when the office has been stopped or killed.
  void connect(int timeout_ms);
  bool connected() const;

  // The office's context, desktop and kept objects, reachable only inside
  // a call (see office_process_uno.h).
  struct Remote;

  // Runs job on this thread with the office's objects, under a deadline:
  // the office is killed, and the call fails, as soon as it is seen
  // stopped (SIGSTOP), and at the latest after deadline_ms; a slow office
  // that is merely busy is not cut short before then.  Every exception of
  // the office becomes an OfficeCallError (Gone when the office failed with
  // it: it is ended then, and its objects dropped); other exceptions of job
  // pass as they are.  Calls are made from one thread at a time.
  void call(int deadline_ms, const std::function<void(Remote&)>& job);
  // call() with job run on the office's main thread: the office calls a job
  // object of ours back from there, and the remote calls job makes then
  // are carried out on that thread.  Returns only once the job has ended or
  // is sure never to run, so nothing it uses is dropped under it.
  void call_on_office_thread(int deadline_ms, const std::function<void(Remote&)>& job);
  // Whether a call has found the office gone (or it was never connected
  // and has ended).
  bool gone() const { return gone_; }
  // The office's own process (soffice.bin), or -1 once it has ended.
  pid_t pid() const { return pid_; }
  // A folder of this instance's own (removed with it) for files the office
  // writes before the engine takes them.
  std::string scratch_dir() const { return folder_ ? folder_->scratch() : std::string(); }
  // Whether the office process has ended (it is reaped then).
  bool exited();

  // Ends the office: terminate (under a Deadline of deadline_ms), wait for
  // the process, kill it when it does not end.  Nothing of it is left after;
  // deadline_ms 0 kills at once.
  void shutdown(int deadline_ms = 15000);
  // The first half of shutdown(): terminate, without waiting for the
  // process to go (it does within moments).  finish_if_exited() does the
  // rest once it has gone, without waiting; false while it still runs.
  void request_terminate(int deadline_ms);
  bool finish_if_exited();
  // Kills the office at once, by its process id.
  void kill_now();
  // Whether the instance's profile is a copy of the template it was given.
  bool from_template() const { return from_template_; }
  // Offers the profile folder to `target` (ProfileTemplate::adopt) instead
  // of only removing it at shutdown, when the office has ended by itself
  // after terminate; used to keep a profile that has done a full run as the
  // template of later ones.
  void keep_profile_as(const ProfileTemplate& target) { keep_profile_as_ = target; }

  // Whether a deadline has ever had to kill this office.
  bool killed_by_deadline() const;

 private:
  // While a Deadline lives, the monitor watches the office for the calls
  // of this thread (see call()).  Deadlines nest; the innermost counts.
  class Deadline {
   public:
    Deadline(OfficeProcess& office, int deadline_ms);
    ~Deadline();
    Deadline(const Deadline&) = delete;
    Deadline& operator=(const Deadline&) = delete;

   private:
    OfficeProcess& office_;
    bool had_previous_;
    std::chrono::steady_clock::time_point previous_;
  };

  // After a failed call: whether the office is gone (waiting up to wait_ms
  // for its process to end), and if so ends it.
  bool take_for_gone(int wait_ms);
  void drop_remote();
  void spawn();
  void start_watchdog();
  // Tells the watchdog of the office's sockets (removed with its folder).
  void record_sockets();
  void stop_monitor();
  void monitor_loop();
  void remove_profile();

  // Reaps the office when it has ended, keeping how (under mutex_).
  bool reap_locked(int options);

  OfficeOptions options_;
  // The instance's own folder (profile, temporary files, scratch), and its
  // profile within it while there is one.
  std::unique_ptr<OfficeFolder> folder_;
  std::string profile_dir_;
  bool from_template_ = false;
  std::optional<ProfileTemplate> keep_profile_as_;
  // Whether the office answered terminate() and then ended with status 0.
  bool terminate_answered_ = false;
  int exit_status_ = -1;
  pid_t watchdog_pid_ = -1;
  int watchdog_fd_ = -1;
  std::string pipe_name_;
  pid_t pid_ = -1;
  std::unique_ptr<Remote> remote_;
  bool gone_ = false;

  // The deadline monitor (one thread, started with the first Deadline).
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::thread monitor_;
  bool monitor_stop_ = false;
  bool armed_ = false;
  bool killed_ = false;
  std::chrono::steady_clock::time_point deadline_{};
};

}  // namespace office::libreoffice
