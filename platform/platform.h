#pragma once
// What the form runtime needs of the system.  Two backends implement it:
// platform/sim (deterministic, virtual time, for logic tests) and platform/qt
// (real windows on X11).  Everything here is in device pixels or
// milliseconds unless the name says otherwise; twips belong to the runtime.
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/display_list.h"

namespace platform {

// ---------------------------------------------------------------- input
enum class MouseKind { Down, Up, Move, DoubleClick };

// Button bits as the form runtime numbers them: 1 left, 2 right, 4 middle.
enum MouseButtons : int { kLeftButton = 1, kRightButton = 2, kMiddleButton = 4 };
// Shift bits: 1 Shift, 2 Ctrl, 4 Alt.
enum ShiftBits : int { kShift = 1, kCtrl = 2, kAlt = 4 };

// Keys that reach the focused window, by virtual-key code (0x20 Space,
// 0x0D Return and keypad Enter, 0x1B Escape, 0x09 Tab).  A held key's
// repeats come as further Downs marked repeat.
enum class KeyKind { Down, Up };
struct KeyEvent {
  KeyKind kind = KeyKind::Down;
  int virtual_key = 0;
  bool repeat = false;
};

struct MouseEvent {
  MouseKind kind = MouseKind::Move;
  int button = 0;  // the button that changed (Down/Up/DoubleClick); 0 for Move
  int buttons_held = 0;  // every button down after the event
  int shift = 0;
  double x_px = 0;  // client coordinates of the view that receives it
  double y_px = 0;
};

// Callbacks from a backend into the runtime.  Every call arrives on the UI
// thread from the event loop (or from inside process_pending_events / a modal
// call), never re-entrantly from a View method call.
class ViewEvents {
 public:
  virtual ~ViewEvents() = default;
  virtual void on_mouse(const MouseEvent& event) = 0;
  // A key went down or up while the view had the keyboard focus.
  virtual void on_key(const KeyEvent& event) {}
  // The user or the window manager moved or sized the window (outer frame,
  // screen pixels).  Not called for geometry that the runtime itself asked for
  // and got.
  virtual void on_geometry_changed(const RectPx& outer_px) = 0;
  // The window's close button or the window manager asked to close it.
  virtual void on_close_requested() = 0;
  // The system repainted the whole client area (exposed after being hidden,
  // for example): transient drawing is gone.
  virtual void on_repainted() {}
};

// ---------------------------------------------------------------- views
enum class Border { None, Fixed, Sizable };
enum class WindowManagement {
  Managed,  // an ordinary top-level window under the window manager
  Bypass,   // placed exactly where asked, never moved or framed by anyone
};

struct ViewSpec {
  Border border = Border::None;
  WindowManagement management = WindowManagement::Managed;
  std::string caption;      // UTF-8, exactly as given
  std::string icon_path;    // empty: the backend's default
  bool show_in_taskbar = true;
  // false: a click on the window leaves the keyboard where it is (with a
  // window of another program hosted inside it, for one).
  bool takes_keyboard = true;
};

enum class TopBand { Topmost, NotTopmost };

// See-through parameters of a layered window.  With kColourKey every pixel of
// exactly key_colour (0x00BBGGRR) is transparent and lets the mouse through.
// With kAlpha the whole window has that opacity; alpha 1 looks invisible but
// still takes every mouse event over the window's area.
enum LayeredFlags : std::uint32_t { kColourKey = 1, kAlpha = 2 };
struct Layered {
  std::uint32_t key_colour = 0;
  std::uint8_t alpha = 255;
  std::uint32_t flags = 0;
};

enum class Cursor { Default, Arrow, Cross, IBeam, SizeAll, ArrowQuestion, Wait, Custom };

struct FrameExtentsPx {
  int left = 0, top = 0, right = 0, bottom = 0;
};

// The native window of one form.  Geometry is the outer frame in screen
// pixels; for a borderless window outer and client are the same.
class View {
 public:
  virtual ~View() = default;
  virtual void set_geometry(const RectPx& outer_px) = 0;
  virtual RectPx geometry() const = 0;
  // The frame the window manager adds around the client area.  Known before
  // the window is first shown (the backend asks the window manager); zero for
  // borderless and bypassing windows.
  virtual FrameExtentsPx frame_extents() const = 0;
  // Showing a view that is shown already brings a topmost one forward again.
  virtual void set_visible(bool visible) = 0;
  virtual void set_caption(const std::string& caption_utf8) = 0;
  // The retained picture of the client area.  `damage` lists the client
  // rectangles whose look changed; transient drawing inside them is wiped.
  virtual void set_content(const DisplayList& content, const std::vector<RectPx>& damage) = 0;
  // Immediate drawing that is not retained: gone at the next repaint of the
  // pixels it covers.
  virtual void draw_transient(const DisplayList& items) = 0;
  virtual void set_top_band(TopBand band) = 0;
  virtual void set_layered(const Layered& params) = 0;
  virtual void set_cursor(Cursor cursor, const std::string& custom_icon_path) = 0;
  // Give the view the keyboard focus and bring it forward if the system lets us.
  virtual void activate() = 0;
  // Native window id (X11 window) or 0 when not created yet.
  virtual std::uintptr_t native_handle() const = 0;
  // Whether some other window may lie over part of this one, so that
  // putting it on top would change what is seen.  False only when the
  // backend knows that nothing covers it; it then tells Activity::Stacking
  // when that may have changed.
  virtual bool may_be_covered() const { return true; }
  // A native child window inside the client area (a picture box that another
  // program's window is put into), shown only within `clip_rect` (the part
  // its containers let through; client coordinates, inside client_rect; may
  // be empty).  Returns its native id, 0 if the backend has none; it stays
  // until destroyed or the view goes.
  virtual std::uintptr_t create_child_window(const RectPx& client_rect, const RectPx& clip_rect) { return 0; }
  virtual void set_child_geometry(std::uintptr_t child, const RectPx& client_rect, const RectPx& clip_rect) {}
  virtual void set_child_visible(std::uintptr_t child, bool visible) {}
  virtual void destroy_child_window(std::uintptr_t child) {}
};

// ---------------------------------------------------------------- pictures
// A decoded (or lazily decodable) picture.  Backends may keep a reduced copy
// for large files and decode more when a larger size is painted.
class Picture {
 public:
  virtual ~Picture() = default;
  virtual int width_px() const = 0;   // natural size
  virtual int height_px() const = 0;
};

// ---------------------------------------------------------------- sound
class Sound {
 public:
  virtual ~Sound() = default;
  virtual void play() = 0;  // from the start, returns at once
  virtual void stop() = 0;
};

// ---------------------------------------------------------------- screen
// What the screen shows, pixel by pixel.
struct ScreenPixels {
  int width_px = 0, height_px = 0;
  std::vector<Colour> pixels;  // 0x00BBGGRR, row by row from the top left
};

// ---------------------------------------------------------------- misc
struct LocalTime {
  int year = 2000, month = 1, day = 1, hour = 0, minute = 0, second = 0, millisecond = 0;
};

enum class FileKinds { NormalOnly, IncludeHiddenAndSystem };

class View;

// A message box, already decoded by the runtime: a backend reads fields and
// never sees the runtime's flag values.
enum class MessageResult : int { Ok = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7 };
enum class MessageButtons { Ok, OkCancel, AbortRetryIgnore, YesNoCancel, YesNo, RetryCancel };
enum class MessageIcon { None, Critical, Question, Exclamation, Information };
enum class Modality {
  Application,  // blocks the program's own windows
  System,       // also stays above every other program's windows while open
};

struct MessageBoxRequest {
  std::string text;   // exactly as given; shown as plain text
  std::string title;  // never empty: the runtime puts the program's title in
  MessageButtons buttons = MessageButtons::Ok;
  MessageIcon icon = MessageIcon::None;
  MessageResult default_answer = MessageResult::Ok;  // always one of answers_of(buttons)
  Modality modality = Modality::Application;
  // The view of the form that opened the box (null when none is shown):
  // the box is transient for it and shows above it.
  const View* owner = nullptr;
};

// The answers a box with these buttons can give, in the order the buttons
// stand (the first is the default unless the request names another).
std::vector<MessageResult> answers_of(MessageButtons buttons);
// The answer when the box is closed without a button (Escape or the close
// box): the cancelling button where there is one.
MessageResult close_answer(MessageButtons buttons);

struct OpenFileRequest {
  std::string title;
  std::string filter;    // "description|patterns|description|patterns"
  std::string init_dir;
  const View* owner = nullptr;  // as for message boxes
};

// ---------------------------------------------------------------- platform
class Platform {
 public:
  virtual ~Platform() = default;

  // Screen and units.
  virtual SizePx screen_size_px() const = 0;
  // The whole screen as the user sees it now, every program's windows
  // included, once what our own windows were last given has been shown.
  // Nothing when the system does not let us read it.
  virtual std::optional<ScreenPixels> capture_screen_px() = 0;
  // 1440 / (logical dpi x device pixel ratio): 15 at 96 dpi.
  virtual double twips_per_pixel_x() const = 0;
  virtual double twips_per_pixel_y() const = 0;
  virtual PointPx cursor_pos_px() const = 0;
  // Whether a key is down now or was pressed since the previous poll, by
  // virtual-key code (0xA2 left Ctrl, 0xA4 left Alt, 'A'..'Z' letters, 0x01,
  // 0x02, 0x04 mouse buttons, ...), so a tap shorter than the polling
  // interval is seen by the next poll, once.  Asks within
  // KeyPoll::kPollGroupMs of a poll's first ask belong to that poll and get
  // its answers.  Left and right modifiers are distinct.  Cheap: answered
  // from events the backend already has where it can.
  virtual bool key_down(int virtual_key) const = 0;
  // How many times the key has gone down since the program started (a key
  // held down counts once, autorepeat not at all): a poller tells by it a
  // key pressed again from one still held, even when it went up and down
  // between two polls.  Backends without key events count the presses
  // that their polls see.
  virtual std::uint64_t key_presses(int virtual_key) const = 0;

  // Views.
  virtual std::unique_ptr<View> create_view(const ViewSpec& view_spec, ViewEvents& events) = 0;

  // Timers.  A timer fires on the event loop, never before its interval has
  // passed since it was started or last fired; callbacks may stop any timer,
  // their own included.  Ids are never reused.
  using TimerId = std::uint64_t;
  virtual TimerId start_timer(int interval_ms, std::function<void()> on_tick) = 0;
  virtual void stop_timer(TimerId id) = 0;
  // Moves a running timer's next tick to `due_ms` (the monotonic_ms clock;
  // kNoTick: not until moved again); it ticks every interval from there.
  // Callers never move a tick earlier than its interval after the previous
  // one.  A backend without it leaves the timer as it is, which is always
  // correct: the runtime then passes over ticks it finds idle.
  static constexpr std::int64_t kNoTick = std::numeric_limits<std::int64_t>::max();
  virtual void reschedule_timer(TimerId id, std::int64_t due_ms) {}

  // What may end the idleness of a poll: the pointer moved (over any
  // window), a key or mouse button went down or up anywhere, other windows
  // were mapped, unmapped, moved or restacked (see View::may_be_covered).
  // The backend calls `listener` on the UI thread as they happen, never
  // from inside a call the runtime makes (an empty one stops the calls).
  // tells_activity() is false while it cannot tell all three: timers then
  // never rest.
  enum class Activity { Pointer, Keys, Stacking };
  virtual void watch_activity(std::function<void(Activity)> listener) {}
  virtual bool tells_activity() const { return false; }
  // No key or mouse button is down and none went down since the latest poll
  // of key_down: a poll now would find every key up.  False when unknown.
  virtual bool keys_at_rest() const { return false; }

  // Event loop.
  virtual void process_pending_events() = 0;  // deliver what is queued, return
  virtual int run_event_loop() = 0;           // until quit()
  virtual void quit(int exit_code) = 0;

  // Modal calls; timers keep firing while they are open.
  virtual MessageResult message_box(const MessageBoxRequest& request) = 0;
  // The chosen file, or nothing when cancelled.
  virtual std::optional<std::string> open_file_dialog(const OpenFileRequest& request) = 0;

  // Processes and files.
  // Start a program with its arguments, never through a shell interpreter.
  // Returns false when it could not be started (missing, not executable).
  virtual bool start_program(const std::string& path, const std::vector<std::string>& args) = 0;
  // Show a help document (HTML): in the desktop's own viewer for its type,
  // or, when the desktop cannot open it (no opener, no browser), in a help
  // window of the program's own.  The desktop's answer may come later; the
  // fallback then follows by itself.  False only when the document cannot
  // be read.
  virtual bool show_help(const std::string& path) = 0;
  virtual std::string program_folder() const = 0;   // no trailing separator
  virtual std::string command_line() const = 0;     // the arguments as one string
  // True when another copy of this program already runs in this user session.
  virtual bool previous_instance() = 0;
  // Whether the program of this executable name runs on this desktop
  // (case-insensitive; a trailing ".exe" is ignored on both sides).  Asked
  // about the suite's own programs: the real backend asks the program's
  // single-instance claim, which each holds while it runs.
  virtual bool process_running(const std::string& executable_name) const = 0;
  virtual std::string desktop_folder() const = 0;
  virtual bool file_exists(const std::string& path, FileKinds kinds) const = 0;

  virtual LocalTime now() const = 0;
  // Milliseconds from an arbitrary start; never goes back.
  virtual std::int64_t monotonic_ms() const = 0;

  // Pictures and sound.  load_picture returns nothing when the file cannot be
  // read or decoded.
  virtual std::shared_ptr<Picture> load_picture(const std::string& path) = 0;
  // nullptr when there is no audio device or the file cannot be played.
  virtual std::unique_ptr<Sound> open_sound(const std::string& path) = 0;

  // Errors.  An error that no event procedure handled, as its message
  // (UTF-8).  The program goes on after it; the backend makes it seen: the
  // real one on standard error, the simulated one as a failure of the running
  // test.
  virtual void report_unhandled_error(const std::string& what_utf8) = 0;
};

}  // namespace platform
