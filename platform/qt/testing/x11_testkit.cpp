#include "platform/qt/testing/x11_testkit.h"

// Before the X headers, whose macros (None, Status, Bool) it must not see.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/shape.h>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/qt/testing/program_logs.h"
#include "platform/qt/unhandled_error_exit.h"

extern char** environ;

namespace x11_testkit {

namespace {

// Windows come and go while a test walks the tree: ignore their errors.
int ignore_errors(Display*, XErrorEvent*) { return 0; }

Display* dpy() {
  static Display* d = [] {
    Display* opened = XOpenDisplay(nullptr);
    if (opened) XSetErrorHandler(ignore_errors);
    return opened;
  }();
  return d;
}

Atom atom(const char* name) { return XInternAtom(dpy(), name, False); }

std::optional<std::string> string_property(Window w, Atom property, Atom type) {
  Atom actual = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(dpy(), w, property, 0, 1 << 16, False, type, &actual, &format, &count, &after, &data) !=
          Success ||
      !data)
    return std::nullopt;
  std::string s(reinterpret_cast<char*>(data), count * static_cast<unsigned long>(format / 8));
  XFree(data);
  if (actual == None) return std::nullopt;
  return s;
}

void all_windows(Window w, std::vector<Window>& out) {
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned n = 0;
  if (!XQueryTree(dpy(), w, &root, &parent, &children, &n)) return;
  for (unsigned i = 0; i < n; ++i) {
    out.push_back(children[i]);
    all_windows(children[i], out);
  }
  if (children) XFree(children);
}

std::vector<Window> every_window() {
  std::vector<Window> out;
  if (dpy()) all_windows(DefaultRootWindow(dpy()), out);
  return out;
}

Image grab(int x, int y, int w, int h) {
  Image img;
  if (!dpy() || w <= 0 || h <= 0) return img;
  XImage* xi = XGetImage(dpy(), DefaultRootWindow(dpy()), x, y, static_cast<unsigned>(w), static_cast<unsigned>(h),
                         AllPlanes, ZPixmap);
  if (!xi) return img;
  img.width = w;
  img.height = h;
  img.pixels.resize(static_cast<std::size_t>(w) * h);
  for (int yy = 0; yy < h; ++yy)
    for (int xx = 0; xx < w; ++xx)
      img.pixels[static_cast<std::size_t>(yy) * w + xx] = static_cast<std::uint32_t>(XGetPixel(xi, xx, yy)) & 0xFFFFFF;
  XDestroyImage(xi);
  return img;
}

bool key_event(const std::string& name, bool press) {
  if (!dpy()) return false;
  const KeySym sym = XStringToKeysym(name.c_str());
  if (sym == NoSymbol) return false;
  const KeyCode code = XKeysymToKeycode(dpy(), sym);
  if (!code) return false;
  XTestFakeKeyEvent(dpy(), code, press ? True : False, CurrentTime);
  XSync(dpy(), False);
  return true;
}

}  // namespace

Rgb Image::at(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return {};
  const std::uint32_t p = pixels[static_cast<std::size_t>(y) * width + x];
  return {static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF), static_cast<int>(p & 0xFF)};
}

bool wait_until(const std::function<bool()>& predicate, int deadline_ms, const std::function<void()>& pump) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(deadline_ms);
  // What the programs write shows while a test waits for them, not only
  // when the test ends.
  static auto next_log_read = std::chrono::steady_clock::now();
  while (true) {
    if (std::chrono::steady_clock::now() >= next_log_read) {
      detail::read_program_logs(detail::Report::Later);
      next_log_read = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
    }
    if (pump) pump();
    if (predicate()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(pump ? 2 : 10));
  }
}

bool display_available() { return dpy() != nullptr; }

void sync() {
  if (dpy()) XSync(dpy(), False);
}

Window root_window() { return dpy() ? DefaultRootWindow(dpy()) : 0; }

Rect screen_rect() {
  if (!dpy()) return {};
  return {0, 0, DisplayWidth(dpy(), DefaultScreen(dpy())), DisplayHeight(dpy(), DefaultScreen(dpy()))};
}

std::string window_title(Window w) {
  if (!dpy()) return {};
  if (auto s = string_property(w, atom("_NET_WM_NAME"), atom("UTF8_STRING"))) return *s;
  if (auto s = string_property(w, XA_WM_NAME, AnyPropertyType)) return *s;
  return {};
}

std::vector<Window> find_windows_by_title(const std::string& title) {
  std::vector<Window> out;
  for (Window w : every_window())
    if (window_title(w) == title) out.push_back(w);
  return out;
}

std::vector<Window> find_windows_by_class(const std::string& name) {
  std::vector<Window> out;
  for (Window w : every_window()) {
    XClassHint hint{};
    if (XGetClassHint(dpy(), w, &hint)) {
      const bool match = (hint.res_name && name == hint.res_name) || (hint.res_class && name == hint.res_class);
      if (hint.res_name) XFree(hint.res_name);
      if (hint.res_class) XFree(hint.res_class);
      if (match) out.push_back(w);
    }
  }
  return out;
}

std::vector<Window> find_windows_by_pid(pid_t pid) {
  std::vector<Window> out;
  const Atom pid_atom = atom("_NET_WM_PID");
  for (Window w : every_window()) {
    Atom actual = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(dpy(), w, pid_atom, 0, 1, False, XA_CARDINAL, &actual, &format, &count, &after, &data) ==
            Success &&
        data) {
      if (count == 1 && static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) == pid) out.push_back(w);
      XFree(data);
    }
  }
  return out;
}

std::optional<Rect> window_geometry(Window w) {
  if (!dpy()) return std::nullopt;
  XWindowAttributes attrs{};
  if (!XGetWindowAttributes(dpy(), w, &attrs)) return std::nullopt;
  int x = 0, y = 0;
  Window child = 0;
  if (!XTranslateCoordinates(dpy(), w, DefaultRootWindow(dpy()), 0, 0, &x, &y, &child)) return std::nullopt;
  return Rect{x, y, attrs.width, attrs.height};
}

bool window_viewable(Window w) {
  if (!dpy()) return false;
  XWindowAttributes attrs{};
  return XGetWindowAttributes(dpy(), w, &attrs) && attrs.map_state == IsViewable;
}

bool window_override_redirect(Window w) {
  if (!dpy()) return false;
  XWindowAttributes attrs{};
  return XGetWindowAttributes(dpy(), w, &attrs) && attrs.override_redirect;
}

bool window_input_only(Window w) {
  if (!dpy()) return false;
  XWindowAttributes attrs{};
  return XGetWindowAttributes(dpy(), w, &attrs) && attrs.c_class == InputOnly;
}

std::optional<std::string> window_text_property(Window w, const std::string& property) {
  if (!dpy()) return std::nullopt;
  Atom actual = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::optional<std::string> out;
  if (XGetWindowProperty(dpy(), w, atom(property.c_str()), 0, 1 << 20, False, AnyPropertyType, &actual, &format,
                         &count, &after, &data) == Success &&
      data) {
    if (format == 8 && (actual == atom("UTF8_STRING") || actual == XA_STRING))
      out = std::string(reinterpret_cast<const char*>(data), count);
    XFree(data);
  }
  return out;
}

Window message_box_window(const std::string& title) {
  for (Window w : find_windows_by_title(title))
    if (window_viewable(w) && window_text_property(w, kMessageTextProperty)) return w;
  return 0;
}

std::vector<std::string> shown_message_box_texts() {
  std::vector<std::string> out;
  for (Window w : stacking_order()) {
    // A managed box sits inside its frame: look one level down too.
    std::vector<Window> candidates{w};
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    if (dpy() && XQueryTree(dpy(), w, &root, &parent, &children, &n)) {
      candidates.insert(candidates.end(), children, children + n);
      if (children) XFree(children);
    }
    for (Window c : candidates)
      if (window_viewable(c))
        if (auto text = window_text_property(c, kMessageTextProperty)) out.push_back(*text);
  }
  return out;
}

std::optional<std::string> message_box_text(const std::string& title) {
  for (Window w : find_windows_by_title(title)) {
    if (!window_viewable(w)) continue;
    if (auto text = window_text_property(w, kMessageTextProperty)) return text;
  }
  return std::nullopt;
}

Window window_transient_for(Window w) {
  if (!dpy()) return 0;
  ::Window owner = 0;
  if (!XGetTransientForHint(dpy(), w, &owner)) return 0;
  return owner;
}

Window selection_owner(const std::string& selection) {
  if (!dpy()) return 0;
  return XGetSelectionOwner(dpy(), atom(selection.c_str()));
}

std::vector<long> window_longs(Window w, const std::string& property) {
  std::vector<long> out;
  if (!dpy()) return out;
  Atom actual = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(dpy(), w, atom(property.c_str()), 0, 64, False, AnyPropertyType, &actual, &format, &count,
                         &after, &data) == Success &&
      data) {
    // Xlib hands 32-bit items over as longs.
    if (format == 32) out.assign(reinterpret_cast<const long*>(data), reinterpret_cast<const long*>(data) + count);
    XFree(data);
  }
  return out;
}

std::vector<std::string> window_atom_list(Window w, const std::string& property) {
  std::vector<std::string> out;
  if (!dpy()) return out;
  Atom actual = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(dpy(), w, atom(property.c_str()), 0, 64, False, XA_ATOM, &actual, &format, &count, &after,
                         &data) == Success &&
      data) {
    const auto* atoms = reinterpret_cast<const Atom*>(data);
    for (unsigned long i = 0; i < count; ++i) {
      if (char* name = XGetAtomName(dpy(), atoms[i])) {
        out.emplace_back(name);
        XFree(name);
      }
    }
    XFree(data);
  }
  return out;
}

std::vector<std::string> window_net_wm_state(Window w) { return window_atom_list(w, "_NET_WM_STATE"); }

std::vector<Window> stacking_order() {
  std::vector<Window> out;
  if (!dpy()) return out;
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned n = 0;
  if (XQueryTree(dpy(), DefaultRootWindow(dpy()), &root, &parent, &children, &n)) {
    out.assign(children, children + n);
    if (children) XFree(children);
  }
  return out;
}

Window top_level_of(Window w) {
  if (!dpy()) return w;
  const Window root_window = DefaultRootWindow(dpy());
  Window current = w;
  while (true) {
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(dpy(), current, &root, &parent, &children, &n)) return current;
    if (children) XFree(children);
    if (parent == root_window || parent == 0) return current;
    current = parent;
  }
}

void move_window(Window w, int x, int y) {
  if (!dpy()) return;
  XMoveWindow(dpy(), w, x, y);
  XSync(dpy(), False);
}

Window create_window(const Rect& r, Rgb background, Window parent) {
  XSetWindowAttributes attrs{};
  attrs.background_pixel = (static_cast<unsigned long>(background.r) << 16) |
                           (static_cast<unsigned long>(background.g) << 8) | static_cast<unsigned long>(background.b);
  attrs.override_redirect = parent == 0 ? True : False;
  Window w = XCreateWindow(dpy(), parent ? parent : DefaultRootWindow(dpy()), r.x, r.y,
                           static_cast<unsigned>(std::max(1, r.width)), static_cast<unsigned>(std::max(1, r.height)), 0,
                           CopyFromParent, InputOutput, CopyFromParent, CWBackPixel | CWOverrideRedirect, &attrs);
  XMapWindow(dpy(), w);
  XSync(dpy(), False);
  return w;
}

void destroy_window(Window w) {
  XDestroyWindow(dpy(), w);
  XSync(dpy(), False);
}

void close_window(Window w) {
  if (!dpy()) return;
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = w;
  ev.xclient.message_type = atom("WM_PROTOCOLS");
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = static_cast<long>(atom("WM_DELETE_WINDOW"));
  ev.xclient.data.l[1] = CurrentTime;
  XSendEvent(dpy(), w, False, NoEventMask, &ev);
  XSync(dpy(), False);
}

void activate_window(Window w) {
  if (!dpy()) return;
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = w;
  ev.xclient.message_type = atom("_NET_ACTIVE_WINDOW");
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = 2;  // from a pager: always honoured
  ev.xclient.data.l[1] = CurrentTime;
  XSendEvent(dpy(), DefaultRootWindow(dpy()), False, SubstructureRedirectMask | SubstructureNotifyMask, &ev);
  XSetInputFocus(dpy(), w, RevertToParent, CurrentTime);
  XSync(dpy(), False);
}

int bounding_shape_rectangles(Window w) {
  if (!dpy()) return -1;
  int count = 0, ordering = 0;
  XRectangle* rects = XShapeGetRectangles(dpy(), w, ShapeBounding, &count, &ordering);
  if (rects) XFree(rects);
  return rects || count == 0 ? count : -1;
}

Rgb pixel_at(int x, int y) { return grab(x, y, 1, 1).at(0, 0); }

Image grab_screen() {
  const Rect s = screen_rect();
  return grab(0, 0, s.width, s.height);
}

Image grab_rect(const Rect& r) {
  const Rect s = screen_rect();
  const int x0 = std::max(r.x, 0), y0 = std::max(r.y, 0);
  const int x1 = std::min(r.x + r.width, s.width), y1 = std::min(r.y + r.height, s.height);
  return grab(x0, y0, x1 - x0, y1 - y0);
}

void mouse_move(int x, int y) {
  if (!dpy()) return;
  XTestFakeMotionEvent(dpy(), -1, x, y, CurrentTime);
  XSync(dpy(), False);
}

namespace {

// A window of the first 32-bit value of a WINDOW property, or 0.
Window window_property(Window w, Atom property) {
  Atom actual = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  Window out = 0;
  if (XGetWindowProperty(dpy(), w, property, 0, 1, False, XA_WINDOW, &actual, &format, &count, &after, &data) ==
          Success &&
      data && format == 32 && count == 1)
    out = *reinterpret_cast<unsigned long*>(data);
  if (data) XFree(data);
  return out;
}


// It answers a frame-extents request for a window of the kit's own (never
// mapped) in the order of its events.
void window_manager_round_trip() {
  static Window probe = 0;
  if (!dpy() || !window_manager_running()) return;
  if (!probe) {
    XSetWindowAttributes attrs{};
    probe = XCreateWindow(dpy(), DefaultRootWindow(dpy()), -10, -10, 1, 1, 0, CopyFromParent, InputOnly,
                          CopyFromParent, 0, &attrs);
  }
  const Atom extents = atom("_NET_FRAME_EXTENTS");
  XDeleteProperty(dpy(), probe, extents);
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = probe;
  ev.xclient.message_type = atom("_NET_REQUEST_FRAME_EXTENTS");
  ev.xclient.format = 32;
  XSendEvent(dpy(), DefaultRootWindow(dpy()), False, SubstructureRedirectMask | SubstructureNotifyMask, &ev);
  XSync(dpy(), False);
  wait_until([&] { return string_property(probe, extents, XA_CARDINAL).has_value(); }, 10000);
}

}  // namespace

void wait_for_window_manager() { window_manager_round_trip(); }

bool has_input_focus(Window w) {
  if (!dpy() || !w) return false;
  ::Window focus = 0;
  int revert = 0;
  XGetInputFocus(dpy(), &focus, &revert);
  if (focus == None || focus == PointerRoot) return false;
  return top_level_of(focus) == top_level_of(w);
}

bool focus_window(Window w, int deadline_ms) {
  if (has_input_focus(w)) return true;
  activate_window(w);
  return wait_until([&] { return has_input_focus(w); }, deadline_ms);
}

bool window_manager_running() {
  if (!dpy()) return false;
  const Atom check = atom("_NET_SUPPORTING_WM_CHECK");
  const Window w = window_property(DefaultRootWindow(dpy()), check);
  return w && window_property(w, check) == w;
}

void mouse_press(int button) {
  if (!dpy()) return;
  XTestFakeButtonEvent(dpy(), static_cast<unsigned>(button), True, CurrentTime);
  XSync(dpy(), False);
  // openbox takes a press on a client window first (click to focus) and
  // holds the pointer until it passes the press on; on a loaded machine an
  // event sent while it still holds it can be lost to the client (seen: the
  // release, then the next press).  Each press waits until it is through.
  window_manager_round_trip();
}

void mouse_release(int button) {
  if (!dpy()) return;
  XTestFakeButtonEvent(dpy(), static_cast<unsigned>(button), False, CurrentTime);
  XSync(dpy(), False);
}

bool button_down(int button) {
  if (!dpy()) return false;
  ::Window root = 0, child = 0;
  int rx = 0, ry = 0, wx = 0, wy = 0;
  unsigned mask = 0;
  XQueryPointer(dpy(), DefaultRootWindow(dpy()), &root, &child, &rx, &ry, &wx, &wy, &mask);
  return (mask & (Button1Mask << (button - 1))) != 0;
}

namespace {
std::chrono::steady_clock::time_point g_last_click{};
}  // namespace

void click(int x, int y, int button) {
  mouse_move(x, y);
  mouse_press(button);
  mouse_release(button);
  g_last_click = std::chrono::steady_clock::now();
  // A window manager's passive grab freezes the pointer until it has looked
  // at the press: the release waits in the server meanwhile, and a press
  // sent now would meet the frozen pointer.  The click is over once the
  // server holds the button up.
  wait_until([&] { return !button_down(button); }, 2000);
}

void wait_out_double_click_time(int double_click_ms) {
  const auto paired_until = g_last_click + std::chrono::milliseconds(double_click_ms + 50);
  wait_until([&] { return std::chrono::steady_clock::now() >= paired_until; }, double_click_ms + 50);
}

void double_click(int x, int y, int button) {
  // The two presses are paired by their server times, so the four events
  // go out at once, spaced by the server itself 30 ms apart as a hand
  // spaces them, whatever the window manager's pace (the server keeps what
  // arrives while it holds the pointer).  Done once the window manager has
  // passed all four on and the button is up.
  mouse_move(x, y);
  for (int i = 0; i < 2; ++i) {
    XTestFakeButtonEvent(dpy(), static_cast<unsigned>(button), True, i == 0 ? CurrentTime : 30);
    XTestFakeButtonEvent(dpy(), static_cast<unsigned>(button), False, 30);
  }
  XSync(dpy(), False);
  window_manager_round_trip();
  g_last_click = std::chrono::steady_clock::now();
  wait_until([&] { return !button_down(button); }, 2000);
}

bool key_press(const std::string& keysym_name) { return key_event(keysym_name, true); }
bool key_release(const std::string& keysym_name) { return key_event(keysym_name, false); }
void keycode_event(unsigned keycode, bool press) {
  if (!dpy()) return;
  XTestFakeKeyEvent(dpy(), keycode, press ? True : False, CurrentTime);
  XSync(dpy(), False);
}

bool key_tap(const std::string& keysym_name) {
  return key_event(keysym_name, true) && key_event(keysym_name, false);
}

namespace {

std::vector<std::uint32_t> code_points(const std::string& utf8) {
  std::vector<std::uint32_t> out;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    const int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : 4;
    std::uint32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
    for (int k = 1; k < len && i + k < utf8.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    out.push_back(cp);
    i += static_cast<std::size_t>(len);
  }
  return out;
}

KeySym keysym_of(std::uint32_t cp) {
  if ((cp >= 0x20 && cp <= 0x7E) || (cp >= 0xA0 && cp <= 0xFF)) return cp;
  return 0x01000000 | cp;
}

}  // namespace

TextTyping::TextTyping(const std::string& utf8) {
  if (!dpy()) return;
  int min_code = 0, max_code = 0;
  XDisplayKeycodes(dpy(), &min_code, &max_code);
  int per = 0;
  KeySym* map = XGetKeyboardMapping(dpy(), static_cast<KeyCode>(min_code), max_code - min_code + 1, &per);
  if (!map) return;
  auto sym_at = [&](int code, int level) { return map[(code - min_code) * per + level]; };
  std::vector<unsigned> spare;
  for (int code = min_code; code <= max_code; ++code) {
    bool empty = true;
    for (int level = 0; level < per && empty; ++level) empty = sym_at(code, level) == NoSymbol;
    if (empty) spare.push_back(static_cast<unsigned>(code));
  }
  std::map<KeySym, Stroke> known;
  std::vector<std::pair<unsigned, KeySym>> to_bind;
  ok_ = true;
  for (std::uint32_t cp : code_points(utf8)) {
    const KeySym sym = keysym_of(cp);
    auto it = known.find(sym);
    if (it == known.end()) {
      Stroke stroke{0, false};
      for (int code = min_code; code <= max_code && !stroke.keycode; ++code) {
        if (sym_at(code, 0) == sym) stroke = Stroke{static_cast<unsigned>(code), false};
        else if (per > 1 && sym_at(code, 1) == sym) stroke = Stroke{static_cast<unsigned>(code), true};
      }
      if (!stroke.keycode) {
        if (to_bind.size() >= spare.size()) {
          ok_ = false;
          break;
        }
        stroke = Stroke{spare[to_bind.size()], false};
        to_bind.emplace_back(stroke.keycode, sym);
      }
      it = known.emplace(sym, stroke).first;
    }
    strokes_.push_back(it->second);
  }
  XFree(map);
  for (const auto& [code, sym] : to_bind) {
    std::vector<KeySym> syms(static_cast<std::size_t>(per), sym);
    XChangeKeyboardMapping(dpy(), static_cast<int>(code), per, syms.data(), 1);
    bound_.push_back(code);
  }
  XSync(dpy(), False);
}

TextTyping::~TextTyping() {
  if (!dpy() || bound_.empty()) return;
  int min_code = 0, max_code = 0, per = 0;
  XDisplayKeycodes(dpy(), &min_code, &max_code);
  KeySym* map = XGetKeyboardMapping(dpy(), static_cast<KeyCode>(min_code), 1, &per);
  if (map) XFree(map);
  for (unsigned code : bound_) {
    std::vector<KeySym> none(static_cast<std::size_t>(per > 0 ? per : 1), NoSymbol);
    XChangeKeyboardMapping(dpy(), static_cast<int>(code), per > 0 ? per : 1, none.data(), 1);
  }
  XSync(dpy(), False);
}

void TextTyping::type() const {
  if (!ok_) return;
  const KeyCode shift = XKeysymToKeycode(dpy(), XStringToKeysym("Shift_L"));
  for (const Stroke& s : strokes_) {
    if (s.shift) XTestFakeKeyEvent(dpy(), shift, True, CurrentTime);
    XTestFakeKeyEvent(dpy(), s.keycode, True, CurrentTime);
    XTestFakeKeyEvent(dpy(), s.keycode, False, CurrentTime);
    if (s.shift) XTestFakeKeyEvent(dpy(), shift, False, CurrentTime);
    XSync(dpy(), False);
  }
}

std::string bin_dir() {
  if (const char* d = std::getenv("SUITE_BIN_DIR"); d && *d) return d;
  return "build/bin";
}

std::string copy_program_folder(const std::string& dir, const std::string& program) {
  namespace fs = std::filesystem;
  fs::create_directories(dir);
  for (const auto& entry : fs::directory_iterator(bin_dir())) {
    const std::string name = entry.path().filename().string();
    if (!entry.is_regular_file()) continue;
    const bool runs = (entry.status().permissions() & fs::perms::owner_exec) != fs::perms::none;
    if (runs && name != program) continue;
    fs::copy_file(entry.path(), fs::path(dir) / name, fs::copy_options::overwrite_existing);
  }
  return (fs::path(dir) / program).string();
}

namespace {

// Children of this process that have ended: pid -> exit status as
// wait_program reports it.  Kept so a status is read once, reported once, and
// no signal goes to a pid that has been reaped (and may be reused).
std::map<pid_t, int>& ended_children() {
  static std::map<pid_t, int> ended;
  return ended;
}
// Programs started with the unhandled-error variable on: pid -> path.
std::map<pid_t, std::string>& watched_programs() {
  static std::map<pid_t, std::string> watched;
  return watched;
}

// The child's exit status if it has ended (without waiting); a watched
// program that ended on an unhandled error fails the running test.
std::optional<int> collect(pid_t pid, bool* not_a_child = nullptr) {
  if (auto it = ended_children().find(pid); it != ended_children().end()) return it->second;
  int status = 0;
  const pid_t r = ::waitpid(pid, &status, WNOHANG);
  if (r != pid) {
    if (not_a_child) *not_a_child = r < 0;
    return std::nullopt;
  }
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  ended_children()[pid] = code;
  if (auto w = watched_programs().find(pid); w != watched_programs().end()) {
    if (WIFEXITED(status) && code == platform_qt::kUnhandledErrorExitCode) {
      ADD_FAILURE() << w->second << " (pid " << pid
                    << ") ended on an error no event procedure handled; its message is on standard error";
    }
    watched_programs().erase(w);
  }
  return code;
}

}  // namespace

pid_t run_program(const std::string& name, const std::vector<std::string>& args,
                  const std::map<std::string, std::string>& env, const std::vector<std::string>& unset) {
  const std::string path = name.find('/') == 0 ? name : bin_dir() + "/" + name;
  std::vector<std::string> argv_s{path};
  argv_s.insert(argv_s.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : argv_s) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::map<std::string, std::string> merged;
  for (char** e = environ; e && *e; ++e) {
    const std::string entry = *e;
    const auto eq = entry.find('=');
    if (eq != std::string::npos) merged[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  // A program of ours ends at once on an unhandled error, and the test that
  // started it fails (see collect); a test may still say otherwise in `env`.
  merged[platform_qt::kEndOnUnhandledErrorVariable] = "1";
  // Qt's warnings stand out in its standard error, which the kit reads.
  merged[detail::kQtMessagePatternVariable] = detail::kQtMessagePattern;
  for (const auto& [k, v] : env) merged[k] = v;
  for (const std::string& k : unset) merged.erase(k);
  std::vector<std::string> env_s;
  for (const auto& [k, v] : merged) env_s.push_back(k + "=" + v);
  std::vector<char*> envp;
  for (auto& e : env_s) envp.push_back(e.data());
  envp.push_back(nullptr);
  const std::string log = detail::new_program_log();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!log.empty()) posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_APPEND, 0);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  if (!log.empty()) detail::watch_program_log(pid, path.substr(path.rfind('/') + 1), log);
  ended_children().erase(pid);
  if (auto v = merged.find(platform_qt::kEndOnUnhandledErrorVariable); v != merged.end() && v->second == "1") {
    watched_programs()[pid] = path;
  }
  return pid;
}

void kill_program(pid_t pid, int signal_number) {
  if (pid > 0 && !collect(pid)) ::kill(pid, signal_number);
}

std::optional<int> wait_program(pid_t pid, int deadline_ms) {
  std::optional<int> result;
  wait_until(
      [&] {
        bool not_a_child = false;
        result = collect(pid, &not_a_child);
        return result.has_value() || not_a_child;
      },
      deadline_ms);
  // All it wrote is there now: its Qt warnings fail the test here.
  if (result) detail::read_program_logs(detail::Report::Now);
  return result;
}

long resident_kib(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string key;
  while (in >> key) {
    if (key == "VmRSS:") {
      long value = -1;
      in >> value;
      return value;
    }
    std::getline(in, key);
  }
  return -1;
}

double cpu_seconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(in, line)) return -1;
  // Fields after the parenthesised name: state is the first, utime the 12th.
  const auto close = line.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream rest(line.substr(close + 2));
  std::string field;
  double utime = 0, stime = 0;
  for (int i = 0; i < 13 && rest >> field; ++i) {
    if (i == 11) utime = std::stod(field);
    if (i == 12) stime = std::stod(field);
  }
  return (utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

std::vector<pid_t> children_of(pid_t parent, const std::string& comm, Zombies zombies) {
  std::vector<std::pair<unsigned long long, pid_t>> found;
  DIR* proc = ::opendir("/proc");
  if (!proc) return {};
  while (dirent* entry = ::readdir(proc)) {
    const std::string name = entry->d_name;
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream in("/proc/" + name + "/stat");
    std::string stat;
    if (!std::getline(in, stat)) continue;
    // The name is in parentheses and may hold blanks: the fields follow the last ')'.
    const auto open = stat.find('('), close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close + 2 >= stat.size()) continue;
    std::istringstream rest(stat.substr(close + 2));
    std::vector<std::string> f;
    for (std::string x; rest >> x;) f.push_back(x);
    // f[0] state, f[1] parent, f[19] start time
    if (f.size() <= 19 || std::stol(f[1]) != parent) continue;
    if (f[0] == "Z" && zombies == Zombies::Skip) continue;
    if (!comm.empty() && stat.compare(open + 1, close - open - 1, comm) != 0) continue;
    found.emplace_back(std::stoull(f[19]), static_cast<pid_t>(std::stol(name)));
  }
  ::closedir(proc);
  std::sort(found.begin(), found.end());
  std::vector<pid_t> out;
  for (const auto& [start, pid] : found) out.push_back(pid);
  return out;
}

}  // namespace x11_testkit
