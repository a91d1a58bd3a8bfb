// The capture window: a full-screen InputOnly override-redirect window that
// sits above everything while a view catches all mouse input.
#include <xcb/xcb.h>

#include <cstdlib>

#include "platform/qt/x11/x11_connection.h"

namespace platform_qt::x11 {

namespace {
bool g_watching_root = false;
}

WindowId create_capture_window() {
  xcb_connection_t* c = connection();
  if (!c) return 0;
  const xcb_setup_t* setup = xcb_get_setup(c);
  xcb_screen_t* screen = nullptr;
  for (xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup); it.rem; xcb_screen_next(&it)) {
    if (it.data->root == root_window()) screen = it.data;
  }
  if (!screen) return 0;
  const xcb_window_t id = xcb_generate_id(c);
  const uint32_t values[] = {1u, XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
                                     XCB_EVENT_MASK_POINTER_MOTION};
  xcb_create_window(c, 0, id, screen->root, 0, 0, screen->width_in_pixels, screen->height_in_pixels, 0,
                    XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK,
                    values);
  xcb_flush(c);
  return id;
}

void raise_window(WindowId window) {
  xcb_connection_t* c = connection();
  if (!c || !window) return;
  const uint32_t above = XCB_STACK_MODE_ABOVE;
  xcb_configure_window(c, window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
  xcb_flush(c);
}

void show_capture_window(WindowId window) {
  xcb_connection_t* c = connection();
  if (!c || !window) return;
  const uint32_t above = XCB_STACK_MODE_ABOVE;
  xcb_configure_window(c, window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
  xcb_map_window(c, window);
  xcb_flush(c);
}

void hide_capture_window(WindowId window) {
  xcb_connection_t* c = connection();
  if (!c || !window) return;
  xcb_unmap_window(c, window);
  xcb_flush(c);
}

void destroy_window(WindowId window) {
  xcb_connection_t* c = connection();
  if (!c || !window) return;
  xcb_destroy_window(c, window);
  xcb_flush(c);
}

void set_window_cursor(WindowId window, CursorId cursor) {
  xcb_connection_t* c = connection();
  if (!c || !window) return;
  const uint32_t value = cursor;
  xcb_change_window_attributes(c, window, XCB_CW_CURSOR, &value);
  xcb_flush(c);
}

void watch_root_stacking() {
  xcb_connection_t* c = connection();
  if (!c || g_watching_root) return;
  // Keep whatever Qt selected on the root window and add ours.
  xcb_get_window_attributes_reply_t* attrs =
      xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, root_window()), nullptr);
  if (!attrs) return;
  const uint32_t mask = attrs->your_event_mask | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  const bool had_it = (attrs->your_event_mask & XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY) != 0;
  free(attrs);
  if (!had_it) xcb_change_window_attributes(c, root_window(), XCB_CW_EVENT_MASK, &mask);
  xcb_flush(c);
  g_watching_root = true;
  g_swallow_root_substructure = !had_it;
}

}  // namespace platform_qt::x11
