#pragma once
// Test kit for real-window tests on an X display (Xvfb + openbox under
// scripts/with-display.sh): find windows, read geometry and pixels, drive the
// mouse and keyboard through XTest, start programs from build/bin.  Uses its
// own X connection; no X headers leak out of here, so Qt code may include it.
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace x11_testkit {

using Window = unsigned long;  // an X window id

struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const Rect&) const = default;
};

struct Rgb {
  int r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

struct Image {
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;  // 0x00RRGGBB, row by row
  Rgb at(int x, int y) const;         // black outside the image
};

// ---------------------------------------------------------------- waiting
// Polls `predicate` (every few ms, calling `pump` first if given) until it holds or deadline_ms passes; its last answer.
bool wait_until(const std::function<bool()>& predicate, int deadline_ms, const std::function<void()>& pump = {});

// ---------------------------------------------------------------- display
// True when an X display can be opened ($DISPLAY).
bool display_available();
// Waits until the X server has processed every request of the kit's connection.
void sync();
// Screen size in pixels.
Rect screen_rect();
// The root window of the default screen (0 without a display).
Window root_window();
// A window manager runs: its check window exists and names itself.
bool window_manager_running();

// ---------------------------------------------------------------- windows
// All windows (recursively, override-redirect ones included) whose _NET_WM_NAME or WM_NAME equals `title`.
std::vector<Window> find_windows_by_title(const std::string& title);
// All windows whose WM_CLASS instance or class name equals `name`.
std::vector<Window> find_windows_by_class(const std::string& name);
// All windows whose _NET_WM_PID is `pid`.
std::vector<Window> find_windows_by_pid(pid_t pid);
// The window's title (_NET_WM_NAME, else WM_NAME); empty if none.
std::string window_title(Window window);
// Position and size of the window's own area in root coordinates; nothing if it does not exist.
std::optional<Rect> window_geometry(Window window);
// The window and all its ancestors are mapped (map state IsViewable).
bool window_viewable(Window window);
// The window is override-redirect.
bool window_override_redirect(Window window);
// The window is of class InputOnly (takes input, draws nothing).
bool window_input_only(Window window);
// The 32-bit values of a property of the window, whatever its type (empty if unset).
std::vector<long> window_longs(Window window, const std::string& property);
// Names of the atoms in an atom-list property of the window (_NET_WM_WINDOW_TYPE, _NET_WM_ALLOWED_ACTIONS, ...).
std::vector<std::string> window_atom_list(Window window, const std::string& property);
// Names of the atoms in the window's _NET_WM_STATE (e.g. "_NET_WM_STATE_ABOVE").
std::vector<std::string> window_net_wm_state(Window window);
// A UTF-8 text property of the window (type UTF8_STRING or STRING), if set.
std::optional<std::string> window_text_property(Window window, const std::string& property);
// The property on a message box's window that holds the box's exact text.
inline constexpr const char* kMessageTextProperty = "_CHALKWISE_MESSAGE_TEXT";
// The property on the help window's window that holds the text it shows.
inline constexpr const char* kHelpTextProperty = "_CHALKWISE_HELP_TEXT";
// The shown message box with this title (a viewable window that carries a box's text), or 0.  Other windows of
// a program may bear its name as their title (Qt names untitled popups after the program).
Window message_box_window(const std::string& title);
// The texts of every message box shown now, whatever its title.
std::vector<std::string> shown_message_box_texts();
// The exact text of the shown message box with this title, if one is shown.
std::optional<std::string> message_box_text(const std::string& title);
// The window named by the window's WM_TRANSIENT_FOR, or 0.
Window window_transient_for(Window window);
// The window that owns the selection with this atom name, or 0.
Window selection_owner(const std::string& selection);
// Top-level windows of the root in stacking order, bottom first.
std::vector<Window> stacking_order();
// The root child that contains `window` (its frame when managed), or the window itself.
Window top_level_of(Window window);
// Moves the window as another client would (a managed window's move goes through the window manager).
void move_window(Window window, int x, int y);
// A plain window of the kit's own, filled with `background`, mapped: a child
// of `parent` at (x, y) within it, or (parent 0) an unmanaged top-level
// window at root (x, y).  It lives until destroy_window or the test's end.
Window create_window(const Rect& rect, Rgb background, Window parent = 0);
void destroy_window(Window window);
// Asks the window to close as its close button does (WM_DELETE_WINDOW).
void close_window(Window window);
// Asks the window manager to activate the window and gives it the input focus.
void activate_window(Window window);
// The X input focus is on the window or inside its top-level window: keys sent now reach it.
bool has_input_focus(Window window);
// Gives the window the input focus (activate_window, once, unless it has it) and waits until it has it; false if
// it did not get it by the deadline.  Never sends the request twice: a window that does not take the focus fails.
bool focus_window(Window window, int deadline_ms = 10000);
// Returns once the window manager has handled every event the server had for it before now (its focus and
// stacking after a click or a mapped window included); at once when none runs.
void wait_for_window_manager();
// Number of rectangles in the window's bounding shape (1 for an unshaped window), or -1.
int bounding_shape_rectangles(Window window);

// ---------------------------------------------------------------- pixels
// Colour of the screen at root (x, y).
Rgb pixel_at(int x, int y);
// The whole screen.
Image grab_screen();
// A part of the screen (clipped to it).
Image grab_rect(const Rect& rect);

// ---------------------------------------------------------------- input (XTest)
// Moves the pointer to root (x, y).
void mouse_move(int x, int y);
// Presses X button `button` (1 left, 2 middle, 3 right); returns once the
// window manager has passed the press on.
void mouse_press(int button);
// Releases X button `button`.
void mouse_release(int button);
// Whether the server holds X button `button` (1 left, 2 middle, 3 right) down now.
bool button_down(int button);
// Moves to (x, y), presses and releases `button`; returns once the server holds the button up again (a window
// manager's grab may keep it down a while), or after 2 s.
void click(int x, int y, int button = 1);
// Two clicks as click() makes them, at (x, y): one double-click.
void double_click(int x, int y, int button = 1);
// The programs pair a second press on a window within the double-click time (Qt's default, 400 ms) into a
// double-click: waits until that time, and a little more, has passed since the kit's last click, so that the
// next click on the same spot is a click of its own.
void wait_out_double_click_time(int double_click_ms = 400);
// Presses the key of a keysym name ("Control_L", "Alt_L", "k", "Return"); false if the name is unknown.
bool key_press(const std::string& keysym_name);
// Releases the key of a keysym name.
bool key_release(const std::string& keysym_name);
// Presses and releases the key of a keysym name.
bool key_tap(const std::string& keysym_name);
// Presses or releases a raw keycode, whatever the keyboard mapping says.
void keycode_event(unsigned keycode, bool press);

// Typing text, characters the keyboard has no key for (Chinese ones)
// included.  Those are bound to spare keycodes all at once when the object
// is made and unbound when it goes.  A client learns of a new binding from
// the event that announces it, which reaches it before any key or button
// event sent later: make the object before the click that opens the field
// the text goes into, and nothing is lost to a client still reading an old
// keyboard map.
class TextTyping {
 public:
  explicit TextTyping(const std::string& utf8);
  ~TextTyping();
  TextTyping(const TextTyping&) = delete;
  TextTyping& operator=(const TextTyping&) = delete;
  // False when the text has more unknown characters than there are spare keycodes.
  bool ok() const { return ok_; }
  // Presses and releases each character in turn (Shift where the key needs it).
  void type() const;

 private:
  struct Stroke {
    unsigned keycode;
    bool shift;
  };
  std::vector<Stroke> strokes_;
  std::vector<unsigned> bound_;
  bool ok_ = false;
};

// What to type into the platform's open dialog (Qt's file dialog) to choose `path`: the path in double quotes,
// which the dialog takes as one file name and its completion list completes nothing of, so that no list opens
// and takes keys while they arrive (seen on a loaded machine: the field ended with the folder part only, and
// Return opened that folder).  `path` must not hold a double quote.
inline std::string file_dialog_text(const std::string& path) { return "\"" + path + "\""; }

// ---------------------------------------------------------------- programs
// The folder of the built programs: $SUITE_BIN_DIR (set by suite_test), else "build/bin" from the working folder.
std::string bin_dir();
// A program folder of its own in `dir` (made if missing): bin_dir()/program and every file beside it that is not a
// program; no subfolder (so not the office engines' module in engines/).  The copied program's path (to start with
// run_program).
std::string copy_program_folder(const std::string& dir, const std::string& program);
// Starts bin_dir()/name (or an absolute path) with args; env entries are added to (or replace) the environment,
// the variables named in `unset` are removed from it; the pid, or -1.
// The program runs with CHALKWISE_END_ON_UNHANDLED_ERROR=1 (unless env says otherwise): one of ours then ends on an error
// no event procedure handled, and the kit fails the running test as soon as it sees that end (kill, wait).
// Its standard error goes through the kit (see check_program_logs).
pid_t run_program(const std::string& name, const std::vector<std::string>& args = {},
                  const std::map<std::string, std::string>& env = {}, const std::vector<std::string>& unset = {});
// Sends a signal (SIGTERM by default) to the process, unless it has already ended.
void kill_program(pid_t pid, int signal_number = 15);
// Resident memory of the process in KiB (VmRSS), or -1.
long resident_kib(pid_t pid);
// User plus system CPU time the process has used so far, in seconds, or -1.
double cpu_seconds(pid_t pid);
// Waits up to deadline_ms for the process to end; its exit status (128 + signal if killed), or nothing if still running
// (or not a child).  An ended child's status stays readable.
std::optional<int> wait_program(pid_t pid, int deadline_ms);
// The processes whose parent is `parent`, oldest first; with `comm`, only those of that name (as /proc/PID/comm has
// it).  Ended children not yet reaped count only with Zombies::Count.
enum class Zombies { Skip, Count };
std::vector<pid_t> children_of(pid_t parent, const std::string& comm = "", Zombies zombies = Zombies::Skip);

// ---------------------------------------------------------------- Qt warnings
// The standard error of a program started by run_program (and of the programs it starts) reaches the test's own
// while the test waits, with Qt's messages marked (QT_MESSAGE_PATTERN).  A Qt warning, critical or fatal message
// that accepted_qt_message does not accept fails the running test: when the test ends, when wait_program sees the
// program end, or at this call.  (In a test program that runs Qt itself, the library qt_test_messages does the
// same for its own messages.)
void check_program_logs();
// Why a Qt message of `category` ("default" when it has none) whose text is `text` is accepted in a test run, or
// nothing when it fails the test.
std::optional<std::string> accepted_qt_message(const std::string& category, const std::string& text);
// For a test that brings a Qt warning about on purpose (a program started without a session's runtime folder):
// messages of `category` whose text starts with `text` are accepted until the test ends, for the reason `why`.
void accept_qt_message_in_this_test(const std::string& category, const std::string& text, const std::string& why);

}  // namespace x11_testkit
