#pragma once
// The Windows backend: the Win32 API, as the suite's programs have always
// used it (top-level windows, layered colour-key windows, GDI painting,
// GetAsyncKeyState, MessageBoxW, GetOpenFileNameW, CreateProcessW, the
// shell's folders).  One Win32Platform per process, made first thing in
// main(); it runs on the thread that makes it.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/key_poll.h"
#include "platform/platform.h"

namespace platform_win32 {

class Win32View;

class Win32Platform : public platform::Platform {
 public:
  Win32Platform();
  ~Win32Platform() override;
  Win32Platform(const Win32Platform&) = delete;
  Win32Platform& operator=(const Win32Platform&) = delete;

  platform::SizePx screen_size_px() const override;
  std::optional<platform::ScreenPixels> capture_screen_px() override;
  double twips_per_pixel_x() const override;
  double twips_per_pixel_y() const override;
  platform::PointPx cursor_pos_px() const override;
  bool key_down(int virtual_key) const override;
  std::uint64_t key_presses(int virtual_key) const override;

  std::unique_ptr<platform::View> create_view(const platform::ViewSpec& view_spec, platform::ViewEvents& events) override;

  TimerId start_timer(int interval_ms, std::function<void()> on_tick) override;
  void stop_timer(TimerId id) override;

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
  // One line on standard error, and with CHALKWISE_END_ON_UNHANDLED_ERROR=1
  // (the real-window tests) the program ends with exit code 70.
  void report_unhandled_error(const std::string& what_utf8) override;

  // Backend extras for tests: key and button events taken in so far.
  std::uint64_t input_events_seen() const { return input_events_seen_; }

  // Used by the views and the hooks.
  void on_key_event(int virtual_key, bool down);
  void on_timer_message();
  bool modal_open() const { return modal_depth_ > 0; }

 private:
  struct TimerEntry {
    int interval_ms = 0;
    std::int64_t due_ms = 0;
    std::function<void()> on_tick;
  };
  void schedule_timer_message();
  void fire_due_timers();
  // The name of the single-instance mark of the program of that file name.
  static std::wstring instance_mark(const std::string& executable_name);

  void* timer_window_ = nullptr;  // HWND of a message-only window
  void* keyboard_hook_ = nullptr;
  void* mouse_hook_ = nullptr;
  void* instance_mutex_ = nullptr;
  std::optional<bool> previous_instance_;
  std::map<TimerId, TimerEntry> timers_;
  TimerId next_timer_ = 1;
  bool firing_ = false;
  mutable platform::KeyPoll keys_{256};
  std::uint64_t input_events_seen_ = 0;
  int modal_depth_ = 0;
  double dpi_x_ = 96, dpi_y_ = 96;
  bool end_on_unhandled_error_ = false;
  std::int64_t start_ticks_ = 0;
  double ticks_per_ms_ = 1;
  friend class ModalScope;
};

}  // namespace platform_win32
