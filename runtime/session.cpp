#include "runtime/session.h"

#include <algorithm>

#include "runtime/control.h"
#include "runtime/form.h"
#include "runtime/msgbox.h"

namespace runtime {

Session::Session(platform::Platform& platform) : platform_(platform) {
  platform_.watch_activity([this](platform::Platform::Activity) { wake_resting_timers(); });
}

Session::~Session() {
  platform_.watch_activity({});
  // Forms still loaded belong to their FormRefs; only the buried ones are ours.
  graveyard_.clear();
}

std::string Session::AppPath() const { return platform_.program_folder(); }

bool Session::AppPrevInstance() {
  if (!prev_instance_) prev_instance_ = platform_.previous_instance();
  return *prev_instance_;
}

std::string Session::Command() const { return platform_.command_line(); }

double Session::ScreenWidth() const { return platform_.screen_size_px().width * platform_.twips_per_pixel_x(); }
double Session::ScreenHeight() const { return platform_.screen_size_px().height * platform_.twips_per_pixel_y(); }
double Session::TwipsPerPixelX() const { return platform_.twips_per_pixel_x(); }
double Session::TwipsPerPixelY() const { return platform_.twips_per_pixel_y(); }

namespace {
// The view a modal call belongs to: the form's, while it is shown.
const platform::View* owner_view(const Form* owner) {
  return owner && owner->Visible() ? owner->view() : nullptr;
}
}  // namespace

int Session::MsgBox(const std::string& prompt, int buttons, const std::string& title, const Form* owner) {
  platform::MessageBoxRequest req = decode_msgbox(prompt, buttons, title, app_title_);
  req.owner = owner_view(owner);
  flush_all();
  const auto r = platform_.message_box(req);
  check_ended();
  return static_cast<int>(r);
}

void Session::DoEvents() {
  flush_all();
  platform_.process_pending_events();
  check_ended();
}

void Session::End() { throw EndProgram{}; }

DateTime Session::Now() const { return DateTime::from(platform_.now()); }

void Session::Randomize() { random_.randomize(SecondsSinceMidnight(Now())); }

StdPicture Session::LoadPicture(const std::string& path) {
  if (path.empty()) return StdPicture{};
  if (!platform_.file_exists(path, platform::FileKinds::IncludeHiddenAndSystem)) {
    throw base::Error(base::ErrorNumber::kFileNotFound, "文件未找到：" + path);
  }
  auto p = platform_.load_picture(path);
  if (!p) throw base::Error(base::ErrorNumber::kCannotLoadPicture, "无效的图片：" + path);
  return StdPicture(std::move(p));
}

void Session::Shell(const std::string& program, const std::vector<std::string>& args) {
  if (!platform_.start_program(program, args)) {
    throw base::Error(base::ErrorNumber::kFileNotFound, "无法启动程序：" + program);
  }
}

bool Session::FileExists(const std::string& path, platform::FileKinds kinds) const {
  return platform_.file_exists(path, kinds);
}

std::string Session::ShowOpen(const std::string& title, const std::string& filter, const std::string& init_dir,
                              const Form* owner) {
  flush_all();
  auto chosen = platform_.open_file_dialog(platform::OpenFileRequest{title, filter, init_dir, owner_view(owner)});
  check_ended();
  return chosen ? *chosen : std::string{};
}

void Session::dispatch(const std::function<void()>& f) {
  if (ended_) return;
  ++depth_;
  try {
    f();
  } catch (const EndProgram&) {
    end_now();
  } catch (const std::exception& e) {
    // Runtime errors (Error) and faults alike; no notice box: a faulty timer
    // procedure would stack one box per tick in front of the class.
    platform_.report_unhandled_error(e.what());
  } catch (...) {
    // Not every library's exceptions derive from std::exception (the
    // office's own do not); none may end the program either.
    platform_.report_unhandled_error("未知类型的错误");
  }
  --depth_;
  // What the event changed may end a timer's idleness.
  wake_resting_timers();
  if (depth_ == 0) after_outermost_event();
}

void Session::timer_rests(Timer& t, bool resting) {
  auto it = std::find(resting_timers_.begin(), resting_timers_.end(), &t);
  if (resting && it == resting_timers_.end()) resting_timers_.push_back(&t);
  if (!resting && it != resting_timers_.end()) resting_timers_.erase(it);
}

void Session::wake_resting_timers() {
  if (resting_timers_.empty()) return;
  const std::vector<Timer*> resting = resting_timers_;
  for (Timer* t : resting) t->wake(PassKey<Session>{});
}

void Session::start(const std::function<void()>& load_and_show) {
  started_ = true;
  dispatch(load_and_show);
}

int Session::run() {
  if (ended_ || forms_.empty()) return 0;
  return platform_.run_event_loop();
}

void Session::form_loaded(Form& f) {
  if (std::find(forms_.begin(), forms_.end(), &f) == forms_.end()) forms_.push_back(&f);
}

void Session::form_unloaded(Form& f) {
  forms_.erase(std::remove(forms_.begin(), forms_.end(), &f), forms_.end());
}

void Session::bury(std::unique_ptr<Form> f) {
  if (depth_ == 0) {
    f.reset();
    return;
  }
  graveyard_.push_back(std::move(f));
}

void bury_form(Session& session, std::unique_ptr<Form> form) { session.bury(std::move(form)); }

std::optional<platform::ScreenPixels> Session::CaptureScreen() {
  flush_all();
  return platform_.capture_screen_px();
}

void Session::flush_all() {
  for (Form* f : forms_) f->flush(PassKey<Session>{});
}

void Session::after_outermost_event() {
  if (!ended_) flush_all();
  graveyard_.clear();
  // A program whose last form has gone ends, as the classic runtime does.
  if (started_ && !ended_ && forms_.empty()) {
    ended_ = true;
    platform_.quit(0);
  }
}

void Session::end_now() {
  if (ended_) return;
  ended_ = true;
  // Windows vanish at once (a capturing overlay gives the mouse back).
  for (Form* f : forms_) {
    if (platform::View* v = f->native_view(PassKey<Session>{})) {
      v->set_layered(platform::Layered{0, 255, platform::kAlpha});
      v->set_visible(false);
    }
  }
  platform_.quit(0);
}

void Session::check_ended() {
  if (ended_) throw EndProgram{};
}

}  // namespace runtime
