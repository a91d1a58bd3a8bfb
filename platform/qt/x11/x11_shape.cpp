// XShape bounding and input regions, sent on Qt's own connection so they stay
// in order with Qt's painting requests.
#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <algorithm>

#include "platform/qt/x11/x11_connection.h"

namespace platform_qt::x11 {

namespace {

void set_shape(WindowId window, xcb_shape_kind_t kind, const std::vector<Rect>& rects,
               xcb_shape_op_t op = XCB_SHAPE_SO_SET) {
  xcb_connection_t* c = connection();
  if (!c || !window) return;
  std::vector<xcb_rectangle_t> xr;
  xr.reserve(rects.size());
  for (const Rect& r : rects) {
    if (r.width <= 0 || r.height <= 0) continue;
    xr.push_back(xcb_rectangle_t{static_cast<int16_t>(r.x), static_cast<int16_t>(r.y),
                                 static_cast<uint16_t>(r.width), static_cast<uint16_t>(r.height)});
  }
  // Large regions go in chunks so no single request exceeds the server's
  // maximum request length; a replacing first chunk, the rest with the
  // same operation or added.
  const std::size_t chunk = 16000;
  std::size_t at = 0;
  if (op != XCB_SHAPE_SO_SET && xr.empty()) return;
  xcb_shape_op_t this_op = op;
  do {
    const std::size_t n = std::min(chunk, xr.size() - at);
    xcb_shape_rectangles(c, this_op, kind, XCB_CLIP_ORDERING_UNSORTED, window, 0, 0, static_cast<uint32_t>(n),
                         xr.data() + at);
    at += n;
    if (this_op == XCB_SHAPE_SO_SET) this_op = XCB_SHAPE_SO_UNION;
  } while (at < xr.size());
}

void clear_shape(WindowId window, xcb_shape_kind_t kind) {
  xcb_connection_t* c = connection();
  if (!c || !window) return;
  xcb_shape_mask(c, XCB_SHAPE_SO_SET, kind, window, 0, 0, XCB_NONE);
}

}  // namespace

void set_bounding_shape(WindowId window, const std::vector<Rect>& rects) {
  set_shape(window, XCB_SHAPE_SK_BOUNDING, rects);
}
void clear_bounding_shape(WindowId window) { clear_shape(window, XCB_SHAPE_SK_BOUNDING); }
void set_input_shape(WindowId window, const std::vector<Rect>& rects) { set_shape(window, XCB_SHAPE_SK_INPUT, rects); }
void clear_input_shape(WindowId window) { clear_shape(window, XCB_SHAPE_SK_INPUT); }
void add_to_bounding_shape(WindowId window, const std::vector<Rect>& rects) {
  set_shape(window, XCB_SHAPE_SK_BOUNDING, rects, XCB_SHAPE_SO_UNION);
}
void add_to_input_shape(WindowId window, const std::vector<Rect>& rects) {
  set_shape(window, XCB_SHAPE_SK_INPUT, rects, XCB_SHAPE_SO_UNION);
}
void remove_from_bounding_shape(WindowId window, const std::vector<Rect>& rects) {
  set_shape(window, XCB_SHAPE_SK_BOUNDING, rects, XCB_SHAPE_SO_SUBTRACT);
}
void remove_from_input_shape(WindowId window, const std::vector<Rect>& rects) {
  set_shape(window, XCB_SHAPE_SK_INPUT, rects, XCB_SHAPE_SO_SUBTRACT);
}

}  // namespace platform_qt::x11
