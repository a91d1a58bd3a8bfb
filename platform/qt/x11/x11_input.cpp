// Pointer, keyboard and cursors on Qt's connection.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/extensions/Xrender.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <map>
#include <optional>

#include "platform/qt/x11/x11_connection.h"

namespace platform_qt::x11 {

Pointer query_pointer() {
  Pointer p;
  Display* d = display();
  if (!d) return p;
  Window root_return = 0, child = 0;
  int wx = 0, wy = 0;
  unsigned mask = 0;
  if (XQueryPointer(d, DefaultRootWindow(d), &root_return, &child, &p.root_x, &p.root_y, &wx, &wy, &mask)) p.mask = mask;
  return p;
}

namespace {
// The server's keyboard mapping as last fetched: keysyms_per_keycode columns
// for each keycode from min_keycode on.  Fetched through xcb, so it is fresh
// whenever we ask (Xlib's own cache never sees Qt's events).
struct KeyboardMapping {
  int min_keycode = 0, max_keycode = -1, per_keycode = 0;
  std::vector<std::uint32_t> keysyms;
};
std::optional<KeyboardMapping> g_mapping;

const KeyboardMapping& mapping() {
  if (g_mapping) return *g_mapping;
  g_mapping.emplace();
  xcb_connection_t* c = connection();
  if (!c) return *g_mapping;
  const xcb_setup_t* setup = xcb_get_setup(c);
  const int count = setup->max_keycode - setup->min_keycode + 1;
  xcb_get_keyboard_mapping_reply_t* reply = xcb_get_keyboard_mapping_reply(
      c, xcb_get_keyboard_mapping(c, setup->min_keycode, static_cast<uint8_t>(count)), nullptr);
  if (!reply) return *g_mapping;
  const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply);
  const int n = xcb_get_keyboard_mapping_keysyms_length(reply);
  g_mapping->min_keycode = setup->min_keycode;
  g_mapping->max_keycode = setup->max_keycode;
  g_mapping->per_keycode = reply->keysyms_per_keycode;
  g_mapping->keysyms.assign(syms, syms + n);
  free(reply);
  return *g_mapping;
}
}  // namespace

void invalidate_keyboard_mapping() { g_mapping.reset(); }

unsigned keycode_for_keysym(unsigned long keysym) {
  const KeyboardMapping& m = mapping();
  if (m.per_keycode <= 0) return 0;
  // As XKeysymToKeycode: the first column that has it, lowest keycode first.
  const int codes = m.max_keycode - m.min_keycode + 1;
  for (int col = 0; col < m.per_keycode; ++col)
    for (int i = 0; i < codes; ++i) {
      const std::size_t at = static_cast<std::size_t>(i) * m.per_keycode + col;
      if (at < m.keysyms.size() && m.keysyms[at] == keysym) return static_cast<unsigned>(m.min_keycode + i);
    }
  return 0;
}

std::vector<unsigned char> query_keymap() {
  std::vector<unsigned char> keys(32, 0);
  Display* d = display();
  if (!d) return keys;
  char buf[32] = {};
  XQueryKeymap(d, buf);
  for (int i = 0; i < 32; ++i) keys[i] = static_cast<unsigned char>(buf[i]);
  return keys;
}

CursorId standard_cursor(StandardCursor shape) {
  static std::map<StandardCursor, CursorId> cache;
  auto it = cache.find(shape);
  if (it != cache.end()) return it->second;
  Display* d = display();
  if (!d) return 0;
  unsigned glyph = XC_left_ptr;
  switch (shape) {
    case StandardCursor::Arrow: glyph = XC_left_ptr; break;
    case StandardCursor::Cross: glyph = XC_crosshair; break;
    case StandardCursor::IBeam: glyph = XC_xterm; break;
    case StandardCursor::SizeAll: glyph = XC_fleur; break;
    case StandardCursor::Question: glyph = XC_question_arrow; break;
    case StandardCursor::Wait: glyph = XC_watch; break;
  }
  const CursorId id = static_cast<CursorId>(XCreateFontCursor(d, glyph));
  XFlush(d);
  cache[shape] = id;
  return id;
}

CursorId argb_cursor(const std::uint32_t* argb, int width, int height, int hot_x, int hot_y) {
  Display* d = display();
  if (!d || width <= 0 || height <= 0) return 0;
  XRenderPictFormat* format = XRenderFindStandardFormat(d, PictStandardARGB32);
  if (!format) return 0;
  const Window root = DefaultRootWindow(d);
  Pixmap pixmap = XCreatePixmap(d, root, width, height, 32);
  XImage* image = XCreateImage(d, nullptr, 32, ZPixmap, 0,
                               reinterpret_cast<char*>(const_cast<std::uint32_t*>(argb)), width, height, 32, width * 4);
  if (!image) {
    XFreePixmap(d, pixmap);
    return 0;
  }
  GC gc = XCreateGC(d, pixmap, 0, nullptr);
  XPutImage(d, pixmap, gc, image, 0, 0, 0, 0, width, height);
  image->data = nullptr;  // not ours
  XDestroyImage(image);
  XFreeGC(d, gc);
  Picture picture = XRenderCreatePicture(d, pixmap, format, 0, nullptr);
  const Cursor cursor = XRenderCreateCursor(d, picture, hot_x, hot_y);
  XRenderFreePicture(d, picture);
  XFreePixmap(d, pixmap);
  XFlush(d);
  return static_cast<CursorId>(cursor);
}

void free_cursor(CursorId cursor) {
  Display* d = display();
  if (!d || !cursor) return;
  XFreeCursor(d, cursor);
  XFlush(d);
}

}  // namespace platform_qt::x11
