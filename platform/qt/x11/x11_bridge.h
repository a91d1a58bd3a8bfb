#pragma once
// The few X11 operations the Qt backend needs that Qt does not offer.  Xlib
// and xcb headers stay inside x11/*.cpp (their macros clash with Qt's), so
// this header speaks only in plain integers and small structs.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct _XDisplay;
struct xcb_connection_t;

namespace platform_qt::x11 {

using WindowId = std::uint32_t;
using CursorId = std::uint32_t;

struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
};

// The size of the display's default screen in pixels, asked on a short
// connection of its own (for work that starts before Qt's connection exists).
std::optional<Rect> screen_of_display();

// The application's connection (the one Qt uses), set once at start-up.
void attach(_XDisplay* display, xcb_connection_t* connection);
bool attached();
void flush();
// Round trip: every request sent so far has been processed by the server.
void sync();
WindowId root_window();

// ------------------------------------------------------------ shapes
// Bounding shape: where the window is drawn.  Input shape: where it takes the
// mouse (the server uses the intersection of both).  An empty vector means
// "nothing"; clear_* removes the shape so the whole window counts again.
void set_bounding_shape(WindowId window, const std::vector<Rect>& rects);
void clear_bounding_shape(WindowId window);
void set_input_shape(WindowId window, const std::vector<Rect>& rects);
void clear_input_shape(WindowId window);
// Adds rectangles to the current shape, or takes them out of it (only the
// changed part needs to travel).
void add_to_bounding_shape(WindowId window, const std::vector<Rect>& rects);
void add_to_input_shape(WindowId window, const std::vector<Rect>& rects);
void remove_from_bounding_shape(WindowId window, const std::vector<Rect>& rects);
void remove_from_input_shape(WindowId window, const std::vector<Rect>& rects);

// ------------------------------------------------------------ capture window
// A full-screen InputOnly override-redirect window that takes every button
// and motion event while mapped.
WindowId create_capture_window();
void show_capture_window(WindowId window);  // map and raise above everything
void hide_capture_window(WindowId window);
void raise_window(WindowId window);
void destroy_window(WindowId window);
void set_window_cursor(WindowId window, CursorId cursor);
// Let the process's X socket go at once (async-signal-safe): the server then
// frees every window of ours, capture windows included.
void shutdown_connection_now();
// Watch other windows being mapped or restacked (root SubstructureNotify),
// so a capture window can stay on top.
void watch_root_stacking();

// ------------------------------------------------------------ cursors
enum class StandardCursor { Arrow, Cross, IBeam, SizeAll, Question, Wait };
CursorId standard_cursor(StandardCursor shape);  // cached, never freed
// From premultiplied-or-not ARGB32 pixels (0xAARRGGBB); 0 on failure.
CursorId argb_cursor(const std::uint32_t* argb, int width, int height, int hot_x, int hot_y);
void free_cursor(CursorId cursor);

// ------------------------------------------------------------ events
enum class EventKind {
  Other,
  Press,
  Release,
  Motion,
  KeyboardMapping,
  RootStacking,
  // Another window of the root went away: unmapped, destroyed, reparented.
  RootUnmapped,
  // The pointer moved over, into or out of a window of ours (a warp too,
  // which makes no raw motion).
  PointerOverUs,
  // About a window of ours itself (its own structure events): `window` was
  // mapped, unmapped, or configured (`synthetic`: told by the window manager).
  Mapped,
  Unmapped,
  Configured,
  // Raw input (select_raw_input): detail is the keycode or the X button.
  RawKeyPress,
  RawKeyRelease,
  RawButtonPress,
  RawButtonRelease,
  RawMotion,
  // Raw touch events (detail is the touch's id): a touch panel sends these
  // instead of raw button and motion events.
  RawTouchBegin,
  RawTouchUpdate,
  RawTouchEnd,
};
struct Event {
  EventKind kind = EventKind::Other;
  WindowId window = 0;  // event window (for root stacking: the window concerned)
  int root_x = 0, root_y = 0;
  int detail = 0;       // X button number
  unsigned state = 0;   // X modifier and button mask before the event
  std::uint32_t time_ms = 0;
  bool swallow = false;  // only we asked for it: Qt should not see it
  bool synthetic = false;  // sent by another client (the window manager), not the server
};
// Decode an xcb_generic_event_t handed to a native event filter.
Event decode_event(const void* xcb_generic_event);
// Decodes one XInput 2 raw event, given the extension's opcode; false for
// any other event.  (decode_event uses it with the server's opcode.)
bool decode_raw_input_event(const void* xcb_generic_event, int xi_opcode, Event& out);

// X state mask bits, translated for the runtime.
int buttons_from_state(unsigned state);  // 1 left, 2 right, 4 middle
int shift_from_state(unsigned state);    // 1 shift, 2 ctrl, 4 alt
int button_bit(int x_button);            // 0 for wheel and extra buttons

// ------------------------------------------------------------ pointer, keys
struct Pointer {
  int root_x = 0, root_y = 0;
  unsigned mask = 0;
};
Pointer query_pointer();
// Keycodes for keysyms, resolved as XKeysymToKeycode does, from the server's
// keyboard mapping (fetched again after invalidate, on a mapping change).
void invalidate_keyboard_mapping();
unsigned keycode_for_keysym(unsigned long keysym);  // 0 if none
// The 32-byte key vector of XQueryKeymap.
std::vector<unsigned char> query_keymap();

// ------------------------------------------------------------ raw input
// Raw key, button, motion and touch events of the master devices on the
// root (XInput 2.2 or later), decoded by decode_event.  They reach us whoever
// holds a grab, so key state and pointer moves are known without asking the
// server.  False when the server cannot (then ask it as before).
bool select_raw_input();

// ------------------------------------------------------------ window manager
// A window manager is running (its _NET_SUPPORTING_WM_CHECK window exists).
bool window_manager_running();
// The running window manager's name (_NET_WM_NAME of its check window), or "".
std::string window_manager_name();
// Asks the window manager for the frame it will add (_NET_REQUEST_FRAME_EXTENTS)
// and waits up to timeout_ms for _NET_FRAME_EXTENTS to be set on `window`.
struct Extents {
  int left = 0, right = 0, top = 0, bottom = 0;
};
std::optional<Extents> request_frame_extents(WindowId window, int timeout_ms);
std::optional<Extents> read_frame_extents(WindowId window);
// _NET_WM_STATE change on a mapped managed window (client message to root).
void change_net_wm_state(WindowId window, bool add, const char* state_atom_name);
// Xft.dpi from the RESOURCE_MANAGER property, 0 when not set.
double xft_dpi();

// ------------------------------------------------------------ stacking, properties
// The root's child that holds `window` (the window manager's frame of a
// managed window, or the window itself).
WindowId top_level_of(WindowId window);
// Restacks root children of ours directly below `sibling` (a root child),
// keeping their order among themselves.
void stack_directly_below(const std::vector<WindowId>& windows, WindowId sibling);
// Puts one root child of ours directly below a sibling (no round trip).
void stack_below(WindowId window, WindowId sibling);
// Raises root children to the top, keeping their order among themselves.
void raise_in_order(const std::vector<WindowId>& windows);
// Marks a window as one of the suite's (any of its programs'), so that the
// programs' windows can be stacked against each other.
void mark_suite_window(WindowId window);
// The suite's viewable override-redirect windows among the root's children,
// whichever program they belong to, bottom first.
std::vector<WindowId> suite_bypass_windows();
// A full-screen window of a program outside the suite lies above this
// managed window (the window manager's client list in stacking order) and
// overlaps it.
bool covered_by_foreign_full_screen(WindowId client);
// Asks the window manager to activate the window, as a pager does.
void request_activation(WindowId client);
// Whether a viewable window that can be seen (not input-only, not one of
// `ignored`) stands above the root child `top_level` and overlaps it.  True
// when that cannot be told (`top_level` is no root child).  One round trip
// for the tree and one for all the windows above.
bool others_above(WindowId top_level, const std::vector<WindowId>& ignored);
// Sets the window's _NET_WM_WINDOW_TYPE list (atom names, preferred first).
void set_window_types(WindowId window, const std::vector<const char*>& type_atom_names);
// Sets a UTF8_STRING property on the window.
void set_text_property(WindowId window, const char* name, const std::string& utf8);

}  // namespace platform_qt::x11
