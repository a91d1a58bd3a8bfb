#include "office/libreoffice/x11_keyboard.h"

#include <X11/Xlib.h>

#include <memory>
#include <mutex>

namespace office::libreoffice {
namespace {

struct CloseDisplay {
  void operator()(Display* d) const { XCloseDisplay(d); }
};

// A connection of our own, opened at the first use: the program's toolkit
// has its own and shares nothing with this library.
Display* display() {
  static std::unique_ptr<Display, CloseDisplay> connection;
  static std::once_flag once;
  std::call_once(once, [] { connection.reset(XOpenDisplay(nullptr)); });
  return connection.get();
}

// A window that is gone or not viewable makes a request fail; the focus
// stays where it was, which is all a failure here means.
int ignore_errors(Display*, XErrorEvent*) { return 0; }

}  // namespace

bool give_keyboard_to_child_of(std::uintptr_t parent) {
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  Display* d = display();
  if (!d || parent == 0) return false;
  ::Window root = 0, up = 0, *children = nullptr;
  unsigned n = 0;
  auto previous = XSetErrorHandler(ignore_errors);
  bool ok = XQueryTree(d, static_cast<::Window>(parent), &root, &up, &children, &n) != 0 && n > 0;
  if (ok) XSetInputFocus(d, children[n - 1], RevertToParent, CurrentTime);
  if (children) XFree(children);
  XSync(d, False);
  XSetErrorHandler(previous);
  return ok;
}

}  // namespace office::libreoffice
