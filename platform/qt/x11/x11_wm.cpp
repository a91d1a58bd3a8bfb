// Questions to the window manager and the X resource database.
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "platform/qt/x11/x11_connection.h"

namespace platform_qt::x11 {

namespace {

// First 32-bit value of a window property, if any.
std::optional<std::uint32_t> cardinal_property(xcb_window_t window, const char* name, xcb_atom_t type) {
  xcb_connection_t* c = connection();
  xcb_get_property_reply_t* reply =
      xcb_get_property_reply(c, xcb_get_property(c, 0, window, atom(name), type, 0, 1), nullptr);
  std::optional<std::uint32_t> value;
  if (reply && reply->format == 32 && xcb_get_property_value_length(reply) >= 4)
    value = *static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
  free(reply);
  return value;
}

}  // namespace

bool window_manager_running() {
  if (!connection()) return false;
  // A killed window manager leaves the root property behind: the check
  // window must still exist and point at itself.
  const auto check = cardinal_property(root_window(), "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW);
  if (!check || !*check) return false;
  const auto self = cardinal_property(*check, "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW);
  return self && *self == *check;
}

std::string window_manager_name() {
  if (!window_manager_running()) return {};
  const auto check = cardinal_property(root_window(), "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW);
  xcb_connection_t* c = connection();
  xcb_get_property_reply_t* reply = xcb_get_property_reply(
      c, xcb_get_property(c, 0, *check, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 0, 256), nullptr);
  std::string name;
  if (reply && reply->format == 8)
    name.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                static_cast<std::size_t>(xcb_get_property_value_length(reply)));
  free(reply);
  return name;
}

std::optional<Extents> read_frame_extents(WindowId window) {
  xcb_connection_t* c = connection();
  if (!c || !window) return std::nullopt;
  xcb_get_property_reply_t* reply = xcb_get_property_reply(
      c, xcb_get_property(c, 0, window, atom("_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL, 0, 4), nullptr);
  std::optional<Extents> out;
  if (reply && reply->format == 32 && xcb_get_property_value_length(reply) >= 16) {
    const auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
    out = Extents{static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[2]), static_cast<int>(v[3])};
  }
  free(reply);
  return out;
}

std::optional<Extents> request_frame_extents(WindowId window, int timeout_ms) {
  xcb_connection_t* c = connection();
  if (!c || !window) return std::nullopt;
  if (auto known = read_frame_extents(window)) return known;
  xcb_client_message_event_t ev{};
  ev.response_type = XCB_CLIENT_MESSAGE;
  ev.format = 32;
  ev.window = window;
  ev.type = atom("_NET_REQUEST_FRAME_EXTENTS");
  xcb_send_event(c, 0, root_window(),
                 XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&ev));
  xcb_flush(c);
  // The answer is a property change; polling it keeps this independent of
  // Qt's event queue.  Usually there after one or two rounds.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (true) {
    if (auto got = read_frame_extents(window)) return got;
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

void change_net_wm_state(WindowId window, bool add, const char* state_atom_name) {
  xcb_connection_t* c = connection();
  if (!c || !window) return;
  xcb_client_message_event_t ev{};
  ev.response_type = XCB_CLIENT_MESSAGE;
  ev.format = 32;
  ev.window = window;
  ev.type = atom("_NET_WM_STATE");
  ev.data.data32[0] = add ? 1 : 0;
  ev.data.data32[1] = atom(state_atom_name);
  ev.data.data32[2] = 0;
  ev.data.data32[3] = 1;  // from a normal application
  xcb_send_event(c, 0, root_window(),
                 XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&ev));
  xcb_flush(c);
}

double xft_dpi() {
  xcb_connection_t* c = connection();
  if (!c) return 0;
  xcb_get_property_reply_t* reply = xcb_get_property_reply(
      c, xcb_get_property(c, 0, root_window(), XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING, 0, 1 << 16), nullptr);
  double dpi = 0;
  if (reply) {
    const std::string db(static_cast<const char*>(xcb_get_property_value(reply)),
                         static_cast<std::size_t>(xcb_get_property_value_length(reply)));
    std::size_t at = 0;
    while (at < db.size()) {
      std::size_t end = db.find('\n', at);
      if (end == std::string::npos) end = db.size();
      const std::string line = db.substr(at, end - at);
      if (line.rfind("Xft.dpi:", 0) == 0) dpi = std::atof(line.c_str() + 8);
      at = end + 1;
    }
  }
  free(reply);
  return dpi;
}

}  // namespace platform_qt::x11
