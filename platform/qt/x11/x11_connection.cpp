// The shared connection and the small helpers every x11/*.cpp file uses.
#include "platform/qt/x11/x11_connection.h"

#include <sys/socket.h>

#include <X11/Xlib.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

namespace platform_qt::x11 {

namespace {
Display* g_display = nullptr;
xcb_connection_t* g_xcb = nullptr;
xcb_window_t g_root = 0;
volatile int g_socket_fd = -1;
std::mutex g_atom_mutex;
std::unordered_map<std::string, xcb_atom_t> g_atoms;
}  // namespace

void attach(_XDisplay* display, xcb_connection_t* connection) {
  g_display = display;
  g_xcb = connection;
  if (g_xcb) {
    const xcb_setup_t* setup = xcb_get_setup(g_xcb);
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
    int screen = g_display ? DefaultScreen(g_display) : 0;
    for (int i = 0; i < screen && it.rem; ++i) xcb_screen_next(&it);
    g_root = it.data ? it.data->root : 0;
    g_socket_fd = xcb_get_file_descriptor(g_xcb);
  }
}

std::optional<Rect> screen_of_display() {
  int screen = 0;
  xcb_connection_t* c = xcb_connect(nullptr, &screen);
  std::optional<Rect> out;
  if (c && !xcb_connection_has_error(c)) {
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screen && it.rem; ++i) xcb_screen_next(&it);
    if (it.data) out = Rect{0, 0, it.data->width_in_pixels, it.data->height_in_pixels};
  }
  if (c) xcb_disconnect(c);
  return out;
}

bool attached() { return g_xcb != nullptr; }
Display* display() { return g_display; }
xcb_connection_t* connection() { return g_xcb; }
WindowId root_window() { return g_root; }

void flush() {
  if (g_xcb) xcb_flush(g_xcb);
}

void sync() {
  if (!g_xcb) return;
  free(xcb_get_input_focus_reply(g_xcb, xcb_get_input_focus(g_xcb), nullptr));
}

void shutdown_connection_now() {
  const int fd = g_socket_fd;
  if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
}

std::uint32_t atom(const char* name) {
  if (!g_xcb) return 0;
  {
    std::lock_guard lock(g_atom_mutex);
    auto it = g_atoms.find(name);
    if (it != g_atoms.end()) return it->second;
  }
  xcb_intern_atom_reply_t* reply =
      xcb_intern_atom_reply(g_xcb, xcb_intern_atom(g_xcb, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
  xcb_atom_t value = reply ? reply->atom : 0;
  free(reply);
  std::lock_guard lock(g_atom_mutex);
  g_atoms[name] = value;
  return value;
}

}  // namespace platform_qt::x11
