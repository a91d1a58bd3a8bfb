#pragma once
// One instance of the word processor, reached through its automation
// object, and the only way to it: every call on the object runs inside
// call(), on a thread of the instance's own (the automation thread, in the
// multithreaded apartment), while the viewer's thread waits for it under a
// deadline and answers the messages the word processor sends to our
// windows meanwhile (message_wait.h).  A call that misses its deadline ends
// the word processor's process (when it is known) and the instance counts
// as gone from then on; a server that crashed or cut the connection makes
// the call fail at once.  The object's references never leave the
// automation thread, so none is used or dropped anywhere else, and a call
// that never returns costs that thread only.
#include <windows.h>

#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "office/automation/dispatch.h"
#include "office/automation/server_process.h"
#include "office/word_processor.h"

namespace office::automation {

// What a job on the automation thread has: the application object.
struct Session {
  Object application;
};

class AutomationServer {
 public:
  // Starts the automation thread, which makes the object of the first of
  // `prog_ids` that gives a fresh instance (a local server, started for us:
  // never one that already holds documents), and returns at once.
  explicit AutomationServer(std::vector<std::wstring> prog_ids);
  // Lets the automation thread end after what it was given (see finish()).
  ~AutomationServer();
  AutomationServer(const AutomationServer&) = delete;
  AutomationServer& operator=(const AutomationServer&) = delete;

  // Waits until the object is made: CannotStart when no ProgID gave one,
  // or when deadline_ms pass first (its process, if it appeared, is ended).
  void wait_started(int deadline_ms);
  // Whether the object has been made (without waiting).
  bool started_ok() const;

  // Runs job on the automation thread, waits up to deadline_ms.  A
  // DispatchFault of the job becomes a WordProcessorError of its kind, its
  // text naming `what` (the step, in the teacher's words); a
  // WordProcessorError of the job passes as it is.  Jobs must own what they
  // use (they may end after the caller has gone).
  void call(const std::string& what, int deadline_ms, std::function<void(Session&)> job);
  template <class T>
  T call_for(const std::string& what, int deadline_ms, std::function<T(Session&)> job) {
    auto result = std::make_shared<T>();
    call(what, deadline_ms, [job = std::move(job), result](Session& s) { *result = job(s); });
    return *result;
  }
  // Queues job without waiting for it; for the last call to an instance
  // that is let go.  Nothing happens when the instance is gone.
  void post(std::function<void(Session&)> job);
  // The automation thread ends after the jobs queued, releasing the object.
  void finish();
  // After finish(): waits until the server's process has ended (a server
  // still being made is waited for, then its queued jobs run), and ends it
  // when `end` comes first.
  void wait_ended_or_kill(std::chrono::steady_clock::time_point end);

  // Whether a call found the instance gone, or it missed a deadline.
  bool lost() const;
  // The word processor's process, as far as it is known.
  ServerProcess& process();
  // Every process that ran just before the object was made (its own
  // process is not among them).
  std::set<DWORD> processes_before() const;
  // The ProgID the object was made from.
  std::wstring prog_id() const;

  struct Shared;

 private:
  std::shared_ptr<Shared> shared_;
  void lose();
};

}  // namespace office::automation
