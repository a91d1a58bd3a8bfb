#pragma once
// One running program: its platform, its loaded forms and the services that
// the classic runtime offers every form (App, Screen, MsgBox, DoEvents,
// Shell, Now, Rnd, LoadPicture, End).  Every call from the platform into a
// form goes through dispatch(), which also frees unloaded forms and pushes
// pending window changes once the outermost event has returned.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "platform/platform.h"
#include "runtime/datetime.h"
#include "runtime/picture.h"
#include "runtime/random.h"

namespace runtime {

class Form;
class Timer;

// Thrown by End(): unwinds the running procedure.  Deliberately not an Error,
// so skipped-step sequences do not swallow it.
struct EndProgram {};

class Session {
 public:
  explicit Session(platform::Platform& platform);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  platform::Platform& platform() const { return platform_; }

  // ---- App
  std::string AppPath() const;       // folder of the running program
  bool AppPrevInstance();            // another copy runs (asked once)
  std::string Command() const;       // the command line as one string
  // The program's title: the title of a message box that has none of its own.
  const std::string& AppTitle() const { return app_title_; }
  void AppTitle(const std::string& title) { app_title_ = title; }

  // ---- Screen, twips
  double ScreenWidth() const;
  double ScreenHeight() const;
  double TwipsPerPixelX() const;
  double TwipsPerPixelY() const;

  // ---- services
  // `buttons` is a sum of MsgBoxStyle names (runtime/msgbox.h); the box is
  // transient for `owner` when that form is shown.
  int MsgBox(const std::string& prompt, int buttons, const std::string& title, const Form* owner = nullptr);
  void DoEvents();
  [[noreturn]] void End();
  DateTime Now() const;
  float Rnd() { return random_.next(); }
  void Randomize();
  void Randomize(double seed) { random_.randomize(seed); }
  RandomGenerator& random() { return random_; }
  StdPicture LoadPicture(const std::string& path);
  // Starts a program with its arguments (no shell).  Raises "file not found"
  // when it cannot be started.
  void Shell(const std::string& program, const std::vector<std::string>& args = {});
  bool FileExists(const std::string& path, platform::FileKinds kinds) const;
  // The screen as the user sees it, once every form has shown its pending
  // changes; nothing when the system does not let us read it.
  std::optional<platform::ScreenPixels> CaptureScreen();
  // The file-open dialog: the chosen path, or "" when cancelled.
  std::string ShowOpen(const std::string& title, const std::string& filter, const std::string& init_dir,
                       const Form* owner = nullptr);

  // ---- running
  // Runs `f` as one event from the platform.  An error that `f` leaves
  // unhandled goes to the platform's report_unhandled_error, once, and the
  // program goes on: one faulty procedure must not end a program in front of
  // a class.
  void dispatch(const std::function<void()>& f);
  // Runs the start-up form's load (and shows it) as the first event.
  void start(const std::function<void()>& load_and_show);
  // The event loop until the program ends; returns its exit code.
  int run();
  bool ended() const { return ended_; }
  int depth() const { return depth_; }

  // ---- idle timers (Timer::PassOverIdleTicks)
  // The platform tells what ends an idle rest, so timers may rest.
  bool timers_may_rest() const { return platform_.tells_activity(); }
  void timer_rests(Timer& t, bool resting);
  // An event was handled or the platform told of activity: every resting
  // timer looks again at its next tick.
  void wake_resting_timers();

  // ---- bookkeeping used by forms
  void form_loaded(Form& f);
  void form_unloaded(Form& f);
  void bury(std::unique_ptr<Form> f);
  const std::vector<Form*>& loaded_forms() const { return forms_; }
  void flush_all();

 private:
  void after_outermost_event();
  void end_now();
  void check_ended();

  platform::Platform& platform_;
  std::vector<Form*> forms_;
  std::vector<std::unique_ptr<Form>> graveyard_;
  RandomGenerator random_;
  std::optional<bool> prev_instance_;
  std::string app_title_;
  std::vector<Timer*> resting_timers_;
  int depth_ = 0;
  bool ended_ = false;
  bool started_ = false;
};

}  // namespace runtime
