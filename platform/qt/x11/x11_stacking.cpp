// Where our windows stand among the root's children, and text properties.
#include <xcb/xcb.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/qt/x11/x11_connection.h"

namespace platform_qt::x11 {

namespace {

// The root's children, bottom first.
std::vector<xcb_window_t> root_children(xcb_connection_t* c) {
  std::vector<xcb_window_t> out;
  xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, root_window()), nullptr);
  if (!tree) return out;
  const xcb_window_t* kids = xcb_query_tree_children(tree);
  out.assign(kids, kids + xcb_query_tree_children_length(tree));
  free(tree);
  return out;
}

// The 32-bit values of a window property (empty when unset).
std::vector<std::uint32_t> longs(xcb_connection_t* c, xcb_window_t window, const char* name, xcb_atom_t type) {
  std::vector<std::uint32_t> out;
  xcb_get_property_reply_t* reply =
      xcb_get_property_reply(c, xcb_get_property(c, 0, window, atom(name), type, 0, 1024), nullptr);
  if (reply && reply->format == 32) {
    const auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
    out.assign(v, v + xcb_get_property_value_length(reply) / 4);
  }
  free(reply);
  return out;
}

constexpr const char* kSuiteWindow = "_CHALKWISE_WINDOW";

struct Box {
  int x = 0, y = 0, w = 0, h = 0;
  bool overlaps(const Box& o) const { return x < o.x + o.w && o.x < x + w && y < o.y + o.h && o.y < y + h; }
};

// A root child's place and size.
Box box_of(xcb_connection_t* c, xcb_window_t window) {
  Box b;
  if (xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr)) {
    b = Box{g->x, g->y, g->width, g->height};
    free(g);
  }
  return b;
}

}  // namespace

void mark_suite_window(WindowId window) {
  xcb_connection_t* c = connection();
  if (!c || !window) return;
  const std::uint32_t one = 1;
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, atom(kSuiteWindow), XCB_ATOM_CARDINAL, 32, 1, &one);
}

std::vector<WindowId> suite_bypass_windows() {
  std::vector<WindowId> out;
  xcb_connection_t* c = connection();
  if (!c) return out;
  // Every question of a round at once, then the answers: three round trips
  // however many windows the desktop has.
  const std::vector<xcb_window_t> children = root_children(c);
  std::vector<xcb_get_window_attributes_cookie_t> attributes;
  attributes.reserve(children.size());
  for (xcb_window_t w : children) attributes.push_back(xcb_get_window_attributes(c, w));
  std::vector<xcb_window_t> candidates;
  for (std::size_t i = 0; i < children.size(); ++i) {
    xcb_get_window_attributes_reply_t* a = xcb_get_window_attributes_reply(c, attributes[i], nullptr);
    if (a && a->override_redirect && a->map_state == XCB_MAP_STATE_VIEWABLE) candidates.push_back(children[i]);
    free(a);
  }
  const xcb_atom_t mark = atom(kSuiteWindow);
  std::vector<xcb_get_property_cookie_t> marks;
  marks.reserve(candidates.size());
  for (xcb_window_t w : candidates) marks.push_back(xcb_get_property(c, 0, w, mark, XCB_ATOM_CARDINAL, 0, 1));
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    xcb_get_property_reply_t* reply = xcb_get_property_reply(c, marks[i], nullptr);
    if (reply && reply->format == 32 && xcb_get_property_value_length(reply) >= 4) out.push_back(candidates[i]);
    free(reply);
  }
  return out;
}

bool covered_by_foreign_full_screen(WindowId client) {
  xcb_connection_t* c = connection();
  if (!c || !client) return false;
  const std::vector<std::uint32_t> stacking = longs(c, root_window(), "_NET_CLIENT_LIST_STACKING", XCB_ATOM_WINDOW);
  const auto at = std::find(stacking.begin(), stacking.end(), client);
  if (at == stacking.end()) return false;
  const xcb_atom_t full_screen = atom("_NET_WM_STATE_FULLSCREEN");
  // The states of every client above ours at once: one round trip.
  const xcb_atom_t state_atom = atom("_NET_WM_STATE");
  std::vector<xcb_get_property_cookie_t> states;
  for (auto it = at + 1; it != stacking.end(); ++it)
    states.push_back(xcb_get_property(c, 0, *it, state_atom, XCB_ATOM_ATOM, 0, 1024));
  std::vector<xcb_window_t> full_screen_above;
  for (std::size_t i = 0; i < states.size(); ++i) {
    xcb_get_property_reply_t* reply = xcb_get_property_reply(c, states[i], nullptr);
    if (reply && reply->format == 32) {
      const auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
      const auto* end = v + xcb_get_property_value_length(reply) / 4;
      if (std::find(v, end, full_screen) != end) full_screen_above.push_back(*(at + 1 + static_cast<std::ptrdiff_t>(i)));
    }
    free(reply);
  }
  if (full_screen_above.empty()) return false;
  const Box ours = box_of(c, top_level_of(client));
  const auto self = static_cast<std::uint32_t>(::getpid());
  for (auto it = full_screen_above.begin(); it != full_screen_above.end(); ++it) {
    if (!longs(c, *it, kSuiteWindow, XCB_ATOM_CARDINAL).empty()) continue;
    const std::vector<std::uint32_t> pid = longs(c, *it, "_NET_WM_PID", XCB_ATOM_CARDINAL);
    if (!pid.empty() && pid[0] == self) continue;
    if (box_of(c, top_level_of(*it)).overlaps(ours)) return true;
  }
  return false;
}

void request_activation(WindowId client) {
  xcb_connection_t* c = connection();
  if (!c || !client) return;
  xcb_client_message_event_t ev{};
  ev.response_type = XCB_CLIENT_MESSAGE;
  ev.format = 32;
  ev.window = client;
  ev.type = atom("_NET_ACTIVE_WINDOW");
  ev.data.data32[0] = 2;  // from a pager: honoured whatever the window manager's focus-stealing rules say
  ev.data.data32[1] = XCB_CURRENT_TIME;
  xcb_send_event(c, 0, root_window(), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&ev));
  xcb_flush(c);
}

WindowId top_level_of(WindowId window) {
  xcb_connection_t* c = connection();
  if (!c || !window) return window;
  xcb_window_t w = window;
  for (int depth = 0; depth < 16; ++depth) {
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr);
    if (!tree) return window;
    const xcb_window_t parent = tree->parent, root = tree->root;
    free(tree);
    if (parent == root || parent == XCB_NONE) return w;
    w = parent;
  }
  return w;
}

void stack_directly_below(const std::vector<WindowId>& windows, WindowId sibling) {
  xcb_connection_t* c = connection();
  if (!c || !sibling || windows.empty()) return;
  const std::vector<xcb_window_t> order = root_children(c);
  if (std::find(order.begin(), order.end(), sibling) == order.end()) return;
  // Bottom first: each lands directly below the sibling, above the one
  // placed before it, so their order among themselves stays as it was.
  for (xcb_window_t w : order) {
    if (w == sibling || std::find(windows.begin(), windows.end(), w) == windows.end()) continue;
    const uint32_t values[] = {sibling, XCB_STACK_MODE_BELOW};
    xcb_configure_window(c, w, XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, values);
  }
  xcb_flush(c);
}

void stack_below(WindowId window, WindowId sibling) {
  xcb_connection_t* c = connection();
  if (!c || !window || !sibling) return;
  const uint32_t values[] = {sibling, XCB_STACK_MODE_BELOW};
  xcb_configure_window(c, window, XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, values);
}

void raise_in_order(const std::vector<WindowId>& windows) {
  xcb_connection_t* c = connection();
  if (!c || windows.empty()) return;
  for (xcb_window_t w : root_children(c)) {
    if (std::find(windows.begin(), windows.end(), w) == windows.end()) continue;
    const uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(c, w, XCB_CONFIG_WINDOW_STACK_MODE, &above);
  }
  xcb_flush(c);
}

bool others_above(WindowId top_level, const std::vector<WindowId>& ignored) {
  xcb_connection_t* c = connection();
  if (!c || !top_level) return true;
  const std::vector<xcb_window_t> order = root_children(c);
  const auto ours = std::find(order.begin(), order.end(), top_level);
  if (ours == order.end()) return true;
  std::vector<xcb_window_t> above;
  for (auto it = ours + 1; it != order.end(); ++it)
    if (std::find(ignored.begin(), ignored.end(), *it) == ignored.end()) above.push_back(*it);
  // Ask for everything at once, then read the answers.
  const xcb_get_geometry_cookie_t own_geometry = xcb_get_geometry(c, top_level);
  std::vector<xcb_get_window_attributes_cookie_t> attributes;
  std::vector<xcb_get_geometry_cookie_t> geometries;
  for (xcb_window_t w : above) {
    attributes.push_back(xcb_get_window_attributes(c, w));
    geometries.push_back(xcb_get_geometry(c, w));
  }
  bool covered = false;
  xcb_get_geometry_reply_t* own = xcb_get_geometry_reply(c, own_geometry, nullptr);
  if (!own) covered = true;
  for (std::size_t i = 0; i < above.size(); ++i) {
    xcb_get_window_attributes_reply_t* a = xcb_get_window_attributes_reply(c, attributes[i], nullptr);
    xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, geometries[i], nullptr);
    if (!covered && own && a && g && a->map_state == XCB_MAP_STATE_VIEWABLE && a->_class != XCB_WINDOW_CLASS_INPUT_ONLY) {
      const int ox = own->x, oy = own->y, ow = own->width + 2 * own->border_width,
                oh = own->height + 2 * own->border_width;
      const int gx = g->x, gy = g->y, gw = g->width + 2 * g->border_width, gh = g->height + 2 * g->border_width;
      covered = gx < ox + ow && ox < gx + gw && gy < oy + oh && oy < gy + gh;
    }
    free(a);
    free(g);
  }
  free(own);
  return covered;
}

void set_window_types(WindowId window, const std::vector<const char*>& type_atom_names) {
  xcb_connection_t* c = connection();
  if (!c || !window) return;
  std::vector<xcb_atom_t> atoms;
  for (const char* name : type_atom_names) atoms.push_back(atom(name));
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32,
                      static_cast<uint32_t>(atoms.size()), atoms.data());
  xcb_flush(c);
}

void set_text_property(WindowId window, const char* name, const std::string& utf8) {
  xcb_connection_t* c = connection();
  if (!c || !window) return;
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, atom(name), atom("UTF8_STRING"), 8,
                      static_cast<uint32_t>(utf8.size()), utf8.data());
  xcb_flush(c);
}

}  // namespace platform_qt::x11
