#include "beneath_window.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <stdexcept>

namespace reminder_test {

struct BeneathWindow::Impl {
  Display* display = nullptr;
  ::Window window = 0;
  int presses = 0;
};

BeneathWindow::BeneathWindow(int x, int y, int width, int height, unsigned rgb, const std::string& title)
    : impl_(std::make_unique<Impl>()) {
  impl_->display = XOpenDisplay(nullptr);
  if (!impl_->display) throw std::runtime_error("no X display");
  Display* d = impl_->display;
  const int screen = DefaultScreen(d);
  XSetWindowAttributes attrs{};
  attrs.background_pixel = rgb;  // 24-bit TrueColor: 0xRRGGBB is the pixel value
  attrs.event_mask = ButtonPressMask | ExposureMask;
  impl_->window = XCreateWindow(d, RootWindow(d, screen), x, y, static_cast<unsigned>(width),
                                static_cast<unsigned>(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                                CWBackPixel | CWEventMask, &attrs);
  XSizeHints hints{};
  hints.flags = USPosition | USSize;
  hints.x = x;
  hints.y = y;
  hints.width = width;
  hints.height = height;
  XSetWMNormalHints(d, impl_->window, &hints);
  XStoreName(d, impl_->window, title.c_str());
  // No frame: the window manager's title bar would change colour with the
  // focus and lie under the clock's top rows.
  struct {
    unsigned long flags, functions, decorations;
    long input_mode;
    unsigned long status;
  } motif{2, 0, 0, 0, 0};
  const Atom motif_atom = XInternAtom(d, "_MOTIF_WM_HINTS", False);
  XChangeProperty(d, impl_->window, motif_atom, motif_atom, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&motif), 5);
  XMapWindow(d, impl_->window);
  XSync(d, False);
}

BeneathWindow::~BeneathWindow() {
  if (impl_->display) {
    XDestroyWindow(impl_->display, impl_->window);
    XCloseDisplay(impl_->display);
  }
}

unsigned long BeneathWindow::id() const { return impl_->window; }

int BeneathWindow::presses() {
  Display* d = impl_->display;
  XSync(d, False);
  XEvent e;
  while (XCheckWindowEvent(d, impl_->window, ButtonPressMask | ExposureMask, &e)) {
    if (e.type == ButtonPress) ++impl_->presses;
  }
  return impl_->presses;
}

}  // namespace reminder_test
