// XInput 2 raw events on Qt's connection: key, button, motion and touch
// events of the master devices, whichever client holds a grab.
#include <xcb/xcb.h>
#include <xcb/xinput.h>

#include <cstdlib>

#include "platform/qt/x11/x11_connection.h"

namespace platform_qt::x11 {

namespace {

int g_xi_opcode = -1;

}  // namespace

bool select_raw_input() {
  xcb_connection_t* c = connection();
  if (!c || !root_window()) return false;
  const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_input_id);
  if (!ext || !ext->present) return false;
  // Qt has already agreed on a version on this connection; asking for a
  // lower one later is refused, so ask for the highest we know.  Below 2.2
  // raw events stop during other clients' grabs and a grabbed key's release
  // is lost.
  xcb_generic_error_t* error = nullptr;
  xcb_input_xi_query_version_reply_t* version =
      xcb_input_xi_query_version_reply(c, xcb_input_xi_query_version(c, 2, 4), &error);
  free(error);
  if (!version) return false;
  const bool new_enough = version->major_version > 2 || (version->major_version == 2 && version->minor_version >= 2);
  free(version);
  if (!new_enough) return false;
  // For the master devices only: each event once.  (All devices would also
  // replace Qt's own root selection for device changes.)
  struct {
    xcb_input_event_mask_t head;
    std::uint32_t bits;
  } mask{{XCB_INPUT_DEVICE_ALL_MASTER, 1},
         XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_KEY_RELEASE |
             XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_RELEASE |
             XCB_INPUT_XI_EVENT_MASK_RAW_MOTION | XCB_INPUT_XI_EVENT_MASK_RAW_TOUCH_BEGIN |
             XCB_INPUT_XI_EVENT_MASK_RAW_TOUCH_UPDATE | XCB_INPUT_XI_EVENT_MASK_RAW_TOUCH_END};
  error = xcb_request_check(c, xcb_input_xi_select_events_checked(c, root_window(), 1, &mask.head));
  if (error) {
    free(error);
    return false;
  }
  g_xi_opcode = ext->major_opcode;
  return true;
}

bool decode_raw_input(const void* raw, Event& out) { return decode_raw_input_event(raw, g_xi_opcode, out); }

bool decode_raw_input_event(const void* raw, int xi_opcode, Event& out) {
  const auto* generic = static_cast<const xcb_ge_generic_event_t*>(raw);
  if ((generic->response_type & 0x7f) != XCB_GE_GENERIC || xi_opcode < 0 || generic->extension != xi_opcode)
    return false;
  switch (generic->event_type) {
    case XCB_INPUT_RAW_KEY_PRESS: out.kind = EventKind::RawKeyPress; break;
    case XCB_INPUT_RAW_KEY_RELEASE: out.kind = EventKind::RawKeyRelease; break;
    case XCB_INPUT_RAW_BUTTON_PRESS: out.kind = EventKind::RawButtonPress; break;
    case XCB_INPUT_RAW_BUTTON_RELEASE: out.kind = EventKind::RawButtonRelease; break;
    case XCB_INPUT_RAW_MOTION: out.kind = EventKind::RawMotion; break;
    case XCB_INPUT_RAW_TOUCH_BEGIN: out.kind = EventKind::RawTouchBegin; break;
    case XCB_INPUT_RAW_TOUCH_UPDATE: out.kind = EventKind::RawTouchUpdate; break;
    case XCB_INPUT_RAW_TOUCH_END: out.kind = EventKind::RawTouchEnd; break;
    case XCB_INPUT_MOTION:
    case XCB_INPUT_ENTER:
    case XCB_INPUT_LEAVE:
      // Qt's own pointer events on our windows: they stay Qt's.
      out.kind = EventKind::PointerOverUs;
      return true;
    default: return false;
  }
  // All raw events share this layout up to the detail.
  const auto* e = static_cast<const xcb_input_raw_key_press_event_t*>(raw);
  out.detail = static_cast<int>(e->detail);
  out.time_ms = e->time;
  out.swallow = true;  // selected by us alone
  return true;
}

}  // namespace platform_qt::x11
