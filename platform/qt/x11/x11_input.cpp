// Pointer, keyboard and cursors through Xlib on Qt's display.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/extensions/Xrender.h>

#include <map>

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

void invalidate_keyboard_mapping() {
  Display* d = display();
  if (!d) return;
  int min_code = 8, max_code = 255;
  XDisplayKeycodes(d, &min_code, &max_code);
  // Xlib caches the mapping and never sees Qt's events: tell it directly.
  XMappingEvent ev{};
  ev.type = MappingNotify;
  ev.display = d;
  ev.request = MappingKeyboard;
  ev.first_keycode = min_code;
  ev.count = max_code - min_code + 1;
  XRefreshKeyboardMapping(&ev);
  ev.request = MappingModifier;
  XRefreshKeyboardMapping(&ev);
}

unsigned keycode_for_keysym(unsigned long keysym) {
  Display* d = display();
  if (!d) return 0;
  return XKeysymToKeycode(d, static_cast<KeySym>(keysym));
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
