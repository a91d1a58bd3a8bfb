#pragma once
// The simulated platform: deterministic, for logic tests.  Time moves only
// when a test advances it; timers fire in time order (also while a modal box
// is open, when the test's answer function advances time).  Mouse, keys,
// cursor, dialog answers, files, processes and pictures are scripted, and the
// native calls that matter (top band, layering, geometry) are logged.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/key_poll.h"
#include "platform/platform.h"

namespace platform_sim {

class SimPlatform;

struct NativeCall {
  std::string view;  // the view's caption when the call was made
  std::string op;    // "topmost", "not-topmost", "layered", "geometry", "show", "hide", "cursor", "activate"
  std::string detail;
};

class SimView : public platform::View {
 public:
  SimView(SimPlatform& sim, platform::ViewSpec view_spec, platform::ViewEvents& events, std::uintptr_t id);
  ~SimView() override;

  void set_geometry(const platform::RectPx& outer_px) override;
  platform::RectPx geometry() const override { return geometry_; }
  platform::FrameExtentsPx frame_extents() const override { return frame_; }
  void set_visible(bool visible) override;
  void set_caption(const std::string& caption_utf8) override;
  void set_content(const platform::DisplayList& content, const std::vector<platform::RectPx>& damage) override;
  void draw_transient(const platform::DisplayList& items) override;
  void set_top_band(platform::TopBand band) override;
  void set_layered(const platform::Layered& params) override;
  void set_cursor(platform::Cursor cursor, const std::string& custom_icon_path) override;
  void activate() override;
  std::uintptr_t native_handle() const override { return id_; }
  bool may_be_covered() const override;
  std::uintptr_t create_child_window(const platform::RectPx& client_rect, const platform::RectPx& clip_rect) override;
  void set_child_geometry(std::uintptr_t child, const platform::RectPx& client_rect, const platform::RectPx& clip_rect) override;
  void set_child_visible(std::uintptr_t child, bool visible) override;
  void destroy_child_window(std::uintptr_t child) override;
  struct Child {
    platform::RectPx rect;
    platform::RectPx clip;
    bool visible = true;
  };
  const std::map<std::uintptr_t, Child>& children() const { return children_; }

  // ---- for tests
  const platform::ViewSpec& view_spec() const { return spec_; }
  const std::string& caption() const { return caption_; }
  bool visible() const { return visible_; }
  const platform::DisplayList& content() const { return content_; }
  const platform::DisplayList& transient() const { return transient_; }
  std::optional<platform::TopBand> top_band() const { return top_band_; }
  const platform::Layered& layered() const { return layered_; }
  bool layered_set() const { return layered_set_; }
  platform::Cursor cursor() const { return cursor_; }
  const std::string& cursor_icon() const { return cursor_icon_; }
  int content_updates() const { return content_updates_; }
  platform::ViewEvents& events() { return events_; }
  // Simulates the user or the window manager moving or sizing the window.
  void user_sets_geometry(const platform::RectPx& outer_px);
  // All text items of the content, in paint order.
  std::vector<std::string> texts() const;

 private:
  void log(const std::string& op, const std::string& detail = "");

  SimPlatform& sim_;
  platform::ViewSpec spec_;
  platform::ViewEvents& events_;
  std::uintptr_t id_;
  platform::RectPx geometry_{};
  platform::FrameExtentsPx frame_{};
  std::string caption_;
  bool visible_ = false;
  platform::DisplayList content_;
  platform::DisplayList transient_;
  std::optional<platform::TopBand> top_band_;
  platform::Layered layered_{};
  bool layered_set_ = false;
  platform::Cursor cursor_ = platform::Cursor::Default;
  std::string cursor_icon_;
  int content_updates_ = 0;
  std::map<std::uintptr_t, Child> children_;
  std::uintptr_t next_child_ = 1;
};

class SimPicture : public platform::Picture {
 public:
  SimPicture(std::string path, int w, int h) : path_(std::move(path)), w_(w), h_(h) {}
  int width_px() const override { return w_; }
  int height_px() const override { return h_; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  int w_, h_;
};

class SimPlatform : public platform::Platform {
 public:
  SimPlatform();
  ~SimPlatform() override;

  // ---- Platform
  platform::SizePx screen_size_px() const override { return screen_; }
  double twips_per_pixel_x() const override { return tpp_x_; }
  double twips_per_pixel_y() const override { return tpp_y_; }
  platform::PointPx cursor_pos_px() const override { return cursor_; }
  // The desktop colour with the shown views painted over it, bottom to top
  // (topmost ones last): rectangles filled, rectangle outlines and lines
  // with a square pen; text and pictures are left out.  Key-colour pixels
  // of a view see-through by key are skipped, a view see-through by alpha
  // is blended.
  std::optional<platform::ScreenPixels> capture_screen_px() override;
  bool key_down(int virtual_key) const override;
  std::uint64_t key_presses(int virtual_key) const override;
  std::unique_ptr<platform::View> create_view(const platform::ViewSpec& view_spec, platform::ViewEvents& events) override;
  TimerId start_timer(int interval_ms, std::function<void()> on_tick) override;
  void stop_timer(TimerId id) override;
  void reschedule_timer(TimerId id, std::int64_t due_ms) override;
  void watch_activity(std::function<void(Activity)> listener) override { activity_listener_ = std::move(listener); }
  bool tells_activity() const override { return tells_activity_; }
  bool keys_at_rest() const override { return tells_activity_ && keys_.at_rest(); }
  void process_pending_events() override;
  int run_event_loop() override { return exit_code_; }
  void quit(int exit_code) override;
  platform::MessageResult message_box(const platform::MessageBoxRequest& request) override;
  std::optional<std::string> open_file_dialog(const platform::OpenFileRequest& request) override;
  bool start_program(const std::string& path, const std::vector<std::string>& args) override;
  bool show_help(const std::string& path) override;
  std::string program_folder() const override { return program_folder_; }
  std::string command_line() const override { return command_line_; }
  bool previous_instance() override { return previous_instance_; }
  bool process_running(const std::string& executable_name) const override;
  std::string desktop_folder() const override { return desktop_folder_; }
  bool file_exists(const std::string& path, platform::FileKinds kinds) const override;
  platform::LocalTime now() const override;
  std::int64_t monotonic_ms() const override { return now_ms_; }
  std::shared_ptr<platform::Picture> load_picture(const std::string& path) override;
  std::unique_ptr<platform::Sound> open_sound(const std::string& path) override;
  // Fails the running test (GoogleTest), unless the test expects unhandled
  // errors; recorded either way.
  void report_unhandled_error(const std::string& what_utf8) override;

  // ---- errors no event procedure handled
  const std::vector<std::string>& unhandled_errors() const { return unhandled_errors_; }
  // For a test about unhandled errors themselves: they no longer fail it, and
  // it checks unhandled_errors() instead.
  void expect_unhandled_errors() { unhandled_errors_expected_ = true; }

  // ---- virtual time
  // Moves time forward, firing every timer that falls due, in time order.
  void advance(std::int64_t ms);
  // Advances in steps of `step_ms` until `done()` or `limit_ms` has passed;
  // returns whether `done()` became true.
  bool advance_until(const std::function<bool()>& done, std::int64_t limit_ms, std::int64_t step_ms = 1);
  std::int64_t now_ms() const { return now_ms_; }
  // The wall clock reading at the current virtual instant.
  void set_wall_clock(int hour, int minute, int second, int millisecond = 0);
  void set_date(int year, int month, int day);
  int active_timers() const;
  // Ticks the timers have fired so far (idle ones left out included only
  // when they woke the program).
  std::uint64_t ticks_fired() const { return ticks_fired_; }

  // ---- activity, for timers that rest while idle (off unless a test
  // turns it on): cursor, keys, buttons and covering are then told.
  void tell_activity(bool on) { tells_activity_ = on; }
  // Whether other windows lie over a view (the default: they may).
  void set_covered(const SimView& v, bool covered);
  bool covered(const SimView& v) const;
  // The interval of every running timer, in start order.
  std::vector<int> running_intervals() const;

  // ---- screen, cursor, keys
  void set_screen_px(int width, int height) { screen_ = platform::SizePx{width, height}; }
  void set_twips_per_pixel(double x, double y) {
    tpp_x_ = x;
    tpp_y_ = y;
  }
  void set_cursor_px(int x, int y);
  // Press or release at the current virtual time (a press and release
  // between two polls is seen by the next one).
  void set_key(int virtual_key, bool down);
  void release_all_keys() { keys_.release_all(); }

  // ---- mouse, delivered at once to the view (client pixels)
  void mouse_down(SimView& v, int button, double x_px, double y_px, int shift = 0);
  void mouse_move(SimView& v, double x_px, double y_px, int shift = 0);
  void mouse_up(SimView& v, int button, double x_px, double y_px, int shift = 0);
  void double_click(SimView& v, double x_px, double y_px);  // down, up, double, up
  void click(SimView& v, double x_px, double y_px, int button = platform::kLeftButton);
  // ---- keys that reach the view with the keyboard focus (virtual-key codes)
  void key_down(SimView& v, int virtual_key);
  void key_up(SimView& v, int virtual_key);
  // Queues an action for the next process_pending_events() (or advance()).
  void post(std::function<void()> action) { posted_.push_back(std::move(action)); }

  // ---- views
  const std::vector<SimView*>& views() const { return views_; }
  SimView* find_view(const std::string& caption) const;
  void set_frame_for_framed_views(const platform::FrameExtentsPx& f) { framed_extents_ = f; }
  const platform::FrameExtentsPx& frame_for_framed_views() const { return framed_extents_; }
  std::vector<NativeCall> calls;  // log of native calls
  std::vector<NativeCall> calls_of(const std::string& op) const;
  void clear_calls() { calls.clear(); }

  // ---- modal answers
  // Called for every message box; may advance time (timers keep running).
  // It must answer with a button the box has (anything else aborts the
  // test).  Without it: the default button, as Return would press it.
  std::function<platform::MessageResult(const platform::MessageBoxRequest&)> on_message_box;
  std::vector<platform::MessageBoxRequest> message_boxes;
  std::deque<std::optional<std::string>> file_dialog_answers;  // nothing left: cancel
  std::vector<platform::OpenFileRequest> file_dialogs;

  // ---- processes and files
  struct Started {
    std::string path;
    std::vector<std::string> args;
  };
  std::vector<Started> started;
  std::vector<std::string> opened_documents;  // help shown by the desktop's viewer
  std::vector<std::string> help_windows;      // help shown in a window of our own
  bool document_viewer_available = true;
  void set_program_folder(const std::string& f) { program_folder_ = f; }
  void set_command_line(const std::string& c) { command_line_ = c; }
  void set_previous_instance(bool v) { previous_instance_ = v; }
  void set_desktop_folder(const std::string& f) { desktop_folder_ = f; }
  void add_process(const std::string& name) { processes_.insert(name); }
  void remove_process(const std::string& name) { processes_.erase(name); }
  // A file; executables can be started with start_program.
  void add_file(const std::string& path, bool executable = false);
  void remove_file(const std::string& path);
  // A file that exists but counts as hidden (as if its folder's ".hidden"
  // list named it): found only when hidden files count.
  void add_hidden_file(const std::string& path);
  void add_picture(const std::string& path, int width_px, int height_px);
  // A file that exists but the loader cannot decode.
  void add_undecodable_picture(const std::string& path) { add_file(path); }

  // ---- screen pictures
  platform::Colour desktop_colour = 0x00705030;
  bool screen_capture_refused = false;
  int screen_captures = 0;

  // ---- sound
  std::vector<std::string> sound_log;  // "open NAME", "play NAME", "stop NAME"
  bool audio_available = true;

  // ---- ending
  bool quit_called() const { return quit_called_; }
  int exit_code() const { return exit_code_; }

  // Internal: used by SimView.
  void log_call(const std::string& view, const std::string& op, const std::string& detail);
  void forget_view(SimView* v);

 private:
  struct TimerEntry {
    int interval_ms;
    std::int64_t due_ms;
    std::function<void()> tick;
  };
  void send_mouse(SimView& v, platform::MouseKind kind, int button, double x, double y, int shift);
  void run_posted();
  void tell(Activity a);

  platform::SizePx screen_{1366, 768};
  double tpp_x_ = 15, tpp_y_ = 15;
  platform::PointPx cursor_{0, 0};
  // By virtual-key code; a press and release between two polls is seen once.
  mutable platform::KeyPoll keys_{256};
  // Press or release at the current virtual time (a press and release
  // between two polls is seen by the next one).
  int buttons_ = 0;
  std::int64_t now_ms_ = 0;
  std::int64_t wall_base_ms_ = 9LL * 3600 * 1000;  // wall clock at virtual 0
  int year_ = 2026, month_ = 9, day_ = 1;
  std::map<TimerId, TimerEntry> timers_;
  std::uint64_t ticks_fired_ = 0;
  bool tells_activity_ = false;
  std::function<void(Activity)> activity_listener_;
  std::set<std::uintptr_t> uncovered_;
  TimerId next_timer_ = 1;
  std::deque<std::function<void()>> posted_;
  std::vector<SimView*> views_;
  std::uintptr_t next_view_id_ = 0x1000;
  platform::FrameExtentsPx framed_extents_{8, 31, 8, 8};
  std::string program_folder_ = "/opt/chalkwise";
  std::string command_line_;
  bool previous_instance_ = false;
  std::string desktop_folder_ = "/home/teacher/Desktop";
  std::set<std::string> processes_;
  std::map<std::string, bool> files_;  // path -> executable
  std::set<std::string> hidden_files_;
  std::map<std::string, platform::SizePx> pictures_;
  bool quit_called_ = false;
  int exit_code_ = 0;
  std::vector<std::string> unhandled_errors_;
  bool unhandled_errors_expected_ = false;
};

}  // namespace platform_sim
