// Decoding of the raw xcb events the backend looks at.
#include <X11/Xlib.h>
#include <xcb/xcb.h>

#include "platform/qt/x11/x11_connection.h"

namespace platform_qt::x11 {

bool g_swallow_root_substructure = false;

namespace {
int xkb_event_base() {
  static int base = [] {
    int opcode = 0, event = -1, error = 0;
    if (!display() || !XQueryExtension(display(), "XKEYBOARD", &opcode, &event, &error)) return -1;
    return event;
  }();
  return base;
}
}  // namespace

Event decode_event(const void* raw) {
  Event out;
  const auto* generic = static_cast<const xcb_generic_event_t*>(raw);
  const int type = generic->response_type & 0x7f;
  if (type == XCB_GE_GENERIC) {
    decode_raw_input(raw, out);
    return out;
  }
  switch (type) {
    case XCB_BUTTON_PRESS:
    case XCB_BUTTON_RELEASE: {
      const auto* e = static_cast<const xcb_button_press_event_t*>(raw);
      out.kind = type == XCB_BUTTON_PRESS ? EventKind::Press : EventKind::Release;
      out.window = e->event;
      out.root_x = e->root_x;
      out.root_y = e->root_y;
      out.detail = e->detail;
      out.state = e->state;
      out.time_ms = e->time;
      return out;
    }
    case XCB_MOTION_NOTIFY: {
      const auto* e = static_cast<const xcb_motion_notify_event_t*>(raw);
      out.kind = EventKind::Motion;
      out.window = e->event;
      out.root_x = e->root_x;
      out.root_y = e->root_y;
      out.state = e->state;
      out.time_ms = e->time;
      return out;
    }
    case XCB_ENTER_NOTIFY:
    case XCB_LEAVE_NOTIFY:
      out.kind = EventKind::PointerOverUs;
      return out;
    case XCB_MAPPING_NOTIFY: {
      const auto* e = static_cast<const xcb_mapping_notify_event_t*>(raw);
      if (e->request == XCB_MAPPING_KEYBOARD || e->request == XCB_MAPPING_MODIFIER) out.kind = EventKind::KeyboardMapping;
      return out;
    }
    case XCB_MAP_NOTIFY:
    case XCB_CONFIGURE_NOTIFY:
    case XCB_CIRCULATE_NOTIFY:
    case XCB_CREATE_NOTIFY:
    case XCB_DESTROY_NOTIFY:
    case XCB_UNMAP_NOTIFY:
    case XCB_REPARENT_NOTIFY:
    case XCB_GRAVITY_NOTIFY: {
      // All of these carry (event or parent window, window) in the same place.
      const auto* e = static_cast<const xcb_map_notify_event_t*>(raw);
      if (e->event == e->window && e->window != root_window()) {
        out.window = e->window;
        out.synthetic = (generic->response_type & 0x80) != 0;
        if (type == XCB_MAP_NOTIFY) out.kind = EventKind::Mapped;
        if (type == XCB_UNMAP_NOTIFY) out.kind = EventKind::Unmapped;
        if (type == XCB_CONFIGURE_NOTIFY) out.kind = EventKind::Configured;
        return out;
      }
      if (e->event == root_window() && e->window != root_window()) {
        out.window = e->window;
        out.kind = (type == XCB_MAP_NOTIFY || type == XCB_CONFIGURE_NOTIFY || type == XCB_CIRCULATE_NOTIFY)
                       ? EventKind::RootStacking
                   : (type == XCB_UNMAP_NOTIFY || type == XCB_DESTROY_NOTIFY || type == XCB_REPARENT_NOTIFY)
                       ? EventKind::RootUnmapped
                       : EventKind::Other;
        out.swallow = g_swallow_root_substructure;
      }
      return out;
    }
    case XCB_CLIENT_MESSAGE: {
      // Messages to the root that the window manager acts on (frame extents
      // asked by us) or sends about a client (openbox's _KDE_WM_CHANGE_STATE
      // at each WM_STATE change) reach this connection only because the
      // backend watches the root's substructure; Qt knows neither and would
      // log each one as unhandled.
      const auto* e = static_cast<const xcb_client_message_event_t*>(raw);
      if (g_swallow_root_substructure &&
          (e->type == atom("_KDE_WM_CHANGE_STATE") || e->type == atom("_NET_REQUEST_FRAME_EXTENTS")))
        out.swallow = true;
      return out;
    }
    default:
      break;
  }
  const int xkb = xkb_event_base();
  if (xkb >= 0 && type == xkb) {
    // byte 1 is the XKB event type: 0 new keyboard, 1 map notify
    const int xkb_type = reinterpret_cast<const unsigned char*>(raw)[1];
    if (xkb_type == 0 || xkb_type == 1) out.kind = EventKind::KeyboardMapping;
  }
  return out;
}

int buttons_from_state(unsigned state) {
  int b = 0;
  if (state & XCB_BUTTON_MASK_1) b |= 1;
  if (state & XCB_BUTTON_MASK_3) b |= 2;
  if (state & XCB_BUTTON_MASK_2) b |= 4;
  return b;
}

int shift_from_state(unsigned state) {
  int s = 0;
  if (state & XCB_MOD_MASK_SHIFT) s |= 1;
  if (state & XCB_MOD_MASK_CONTROL) s |= 2;
  if (state & XCB_MOD_MASK_1) s |= 4;
  return s;
}

int button_bit(int x_button) {
  switch (x_button) {
    case 1: return 1;
    case 3: return 2;
    case 2: return 4;
    default: return 0;
  }
}

}  // namespace platform_qt::x11
