// Where our windows stand among the root's children, and text properties.
#include <xcb/xcb.h>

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

}  // namespace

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
