#pragma once
// Real windows of the Windows build under Wine: the programs started as a
// user starts them, their windows found and measured through the Win32
// API, the screen read by pixel, and input sent to the X server once
// through xdotool (the host's program), as a user's would be.  Every wait
// is for a condition with a deadline, and pumps this thread's messages:
// a window of the test's own may hold the keyboard focus.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace win32_testkit {

struct Rgb {
  int r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};
struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const Rect&) const = default;
};

bool wait_until(const std::function<bool()>& done, int deadline_ms);

// A program of the build, started with its arguments; ended (if it still
// runs) when the object goes.
class Program {
 public:
  Program(const std::string& path, const std::vector<std::string>& args = {});
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;
  DWORD pid() const { return pid_; }
  // Its exit code once it has ended within the deadline.
  std::optional<int> wait(int deadline_ms);
  void kill();

 private:
  HANDLE process_ = nullptr;
  DWORD pid_ = 0;
};

// The folder of the programs (SUITE_BIN_DIR).
std::string bin_dir();
// A visible top-level window with exactly this title (of that process,
// when given), or null.
HWND find_window(const std::string& title, DWORD pid = 0);
std::optional<Rect> geometry(HWND window);
// The client area in screen pixels.
std::optional<Rect> client_geometry(HWND window);

// The screen as it is now.
struct Shot {
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;  // 0x00RRGGBB
  Rgb at(int x, int y) const;
  // How many pixels of the rectangle have exactly this colour.
  int count(const Rect& r, const Rgb& colour) const;
};
Shot grab();

// xdotool, run once with these arguments.
void xdo(const std::vector<std::string>& args);
void mouse_move(int x, int y);
void click(int x, int y);
void key_tap(const std::string& keysym);

// A plain window of the test's own, for the keyboard focus (the programs'
// hotkeys reach Wine only while a window of Wine's has it).
class FocusWindow {
 public:
  explicit FocusWindow(const Rect& where);
  ~FocusWindow();
  // Clicked, and waited for until it has the focus.
  bool take_focus();
  HWND hwnd() const { return hwnd_; }

 private:
  HWND hwnd_ = nullptr;
  Rect where_;
};

// An open message box (class #32770) with this title, and the text it shows.
HWND message_box(const std::string& title);
// A visible dialog window (class #32770) of that process, whatever its title.
HWND dialog_of(DWORD pid);
// The first visible child of that class (an "Edit", a "Button").
HWND child_of_class(HWND parent, const std::string& cls);
// What a window of any process says it shows (WM_GETTEXT: an edit
// control's text), or nothing when it does not answer.
std::optional<std::string> window_text(HWND window);
// Clicks the middle of a window.
void click_window(HWND window);
std::optional<std::string> message_box_text(const std::string& title);
// Clicks the box's button of that id (IDOK, IDYES, ...); false when the
// box or the button is not there.
bool click_box_button(const std::string& title, int id);

}  // namespace win32_testkit
