#pragma once
// The real backend: Qt 6 Widgets on X11.  One QtPlatform per process; it owns
// the QApplication, so construct it first thing in main().
#include <QPointer>
#include <QWidget>

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/key_poll.h"
#include "platform/platform.h"
#include "platform/qt/click_pairer.h"
#include "platform/qt/touch_button.h"

class QApplication;
class QStyle;
class QTranslator;

namespace platform_qt {

class QtView;
class TimerHost;
class X11EventFilter;

// The command line after the program's name as one string, as
// QtPlatform::command_line() reports it; usable before the platform exists.
std::string command_line_of(int argc, char** argv);

// For a program that opens a picture as it starts (the viewer): call first
// thing in main(), before the platform exists.  The picture at `path` (a
// normal file, else nothing happens) starts decoding on a thread of its
// own; loading it later takes that result, so the decoding runs while the
// program starts.
void decode_picture_ahead(const std::string& path);

class QtPlatform : public platform::Platform {
 public:
  // argv is the program's own: Qt is given none of its arguments.
  QtPlatform(int& argc, char** argv);
  ~QtPlatform() override;
  QtPlatform(const QtPlatform&) = delete;
  QtPlatform& operator=(const QtPlatform&) = delete;

  platform::SizePx screen_size_px() const override;
  double twips_per_pixel_x() const override;
  double twips_per_pixel_y() const override;
  platform::PointPx cursor_pos_px() const override;
  // The root window's pixels (no compositor: what the screen shows).
  std::optional<platform::ScreenPixels> capture_screen_px() override;
  bool key_down(int virtual_key) const override;
  std::uint64_t key_presses(int virtual_key) const override;

  std::unique_ptr<platform::View> create_view(const platform::ViewSpec& view_spec, platform::ViewEvents& events) override;

  TimerId start_timer(int interval_ms, std::function<void()> on_tick) override;
  void stop_timer(TimerId id) override;
  void reschedule_timer(TimerId id, std::int64_t due_ms) override;
  // Told from raw input and the root's structure events: only with raw
  // input (without it, key state and pointer are asked at every poll).
  void watch_activity(std::function<void(Activity)> listener) override;
  bool tells_activity() const override { return raw_input_; }
  bool keys_at_rest() const override { return raw_input_ && keys_.at_rest(); }

  void process_pending_events() override;
  int run_event_loop() override;
  void quit(int exit_code) override;

  platform::MessageResult message_box(const platform::MessageBoxRequest& request) override;
  std::optional<std::string> open_file_dialog(const platform::OpenFileRequest& request) override;

  bool start_program(const std::string& path, const std::vector<std::string>& args) override;
  bool show_help(const std::string& path) override;
  std::string program_folder() const override;
  std::string command_line() const override;
  bool previous_instance() override;
  bool process_running(const std::string& executable_name) const override;
  std::string desktop_folder() const override;
  bool file_exists(const std::string& path, platform::FileKinds kinds) const override;

  platform::LocalTime now() const override;
  std::int64_t monotonic_ms() const override;

  std::shared_ptr<platform::Picture> load_picture(const std::string& path) override;
  std::unique_ptr<platform::Sound> open_sound(const std::string& path) override;
  // One line on standard error; under the real-window test kit the program
  // then ends (see unhandled_error_exit.h).
  void report_unhandled_error(const std::string& what_utf8) override;

  // Backend extras (tests and benchmarks): wait until the X server has
  // handled every request sent so far; how many raw key and button events
  // have been taken in so far.
  void sync_with_server() const;
  std::uint64_t input_events_seen() const { return input_events_seen_; }

  // Used by the views.
  void register_view(QtView* view);
  void unregister_view(QtView* view);
  void raise_capture_windows();  // keep capturing views above a newly raised window
  void end_strokes();           // a mouse button went up or down
  bool modal_open() const { return !modals_.empty(); }
  // Counts the changes of the root's windows seen so far (mapped, moved,
  // restacked, gone): what a view learnt of its covering holds while the
  // count stays.
  std::uint64_t stacking_changes() const { return stacking_changes_; }
  // Presses of every view pair into double clicks here, so a press on one
  // window never pairs with one on another.
  ClickPairer& click_pairer() { return *click_pairer_; }
  // Presses of the left, middle and right buttons anywhere on the desktop up
  // to the one the server stamped `server_ms`, that one included; 0 while
  // the server has no raw input.
  std::uint64_t button_presses_through(std::uint32_t server_ms) const;
  // Our bypassing windows go below an open box or dialog (they would cover
  // it), however they were raised or shown.
  void keep_modals_above();

  // The property of a message box's window that holds its exact text.
  static constexpr const char* kMessageTextProperty = "_CHALKWISE_MESSAGE_TEXT";

 private:
  friend class X11EventFilter;
  void on_keyboard_mapping_changed();
  void warm_up_text() const;
  QWidget* modal_parent(const platform::View* owner) const;
  bool any_view_topmost() const;
  void restore_lowered_views();
  void on_raw_input(int kind, int detail, std::uint32_t time_ms);
  void note_desktop_press(std::uint32_t time_ms);
  void tell(Activity activity);
  void on_pointer_over_us();
  void on_root_changed();
  void seed_input_state();
  unsigned keycode_for(unsigned long keysym) const;

  std::vector<std::string> arguments_;  // after the program's name, as given
  int qt_argc_ = 1;                     // what Qt is given: the name alone
  std::string qt_program_;              // that name: the program file's path
  std::vector<char*> qt_argv_;
  std::unique_ptr<QApplication> app_;
  std::unique_ptr<QStyle> control_style_;  // buttons and frames of the forms
  std::unique_ptr<TimerHost> timers_;
  std::unique_ptr<X11EventFilter> filter_;
  std::unique_ptr<ClickPairer> click_pairer_;
  std::optional<bool> previous_instance_;
  std::set<QtView*> views_;
  mutable std::map<unsigned long, unsigned> keycodes_;
  // With raw input the keys (keycodes, then the mouse buttons at
  // kButtonCodes + X button number) and the pointer are known from events;
  // without it they are asked of the server at every poll.
  bool raw_input_ = false;
  static constexpr std::size_t kButtonCodes = 256;
  mutable platform::KeyPoll keys_{kButtonCodes + 8};
  mutable bool pointer_moved_ = true;
  std::uint64_t input_events_seen_ = 0;
  std::uint64_t button_presses_seen_ = 0;
  std::deque<std::uint32_t> press_times_;  // server stamps of the latest presses
  TouchButton touch_button_;
  mutable platform::PointPx pointer_{};
  std::function<void(Activity)> activity_listener_;
  std::uint64_t stacking_changes_ = 0;
  mutable std::vector<unsigned char> keymap_;  // last XQueryKeymap answer (no raw input)
  struct PolledPresses {
    bool down = false;
    std::uint64_t presses = 0;
  };
  mutable std::map<int, PolledPresses> polled_presses_;  // by virtual key (no raw input)
  mutable std::int64_t keymap_at_us_ = 0;
  double dpi_ = 96;
  bool end_on_unhandled_error_ = false;
  std::unique_ptr<QTranslator> qt_translator_;
  std::vector<QPointer<QWidget>> modals_;  // open boxes and dialogs, innermost last
  std::vector<QtView*> lowered_;           // bypassing views below an open box
  friend class ModalScope;
};

}  // namespace platform_qt
