#include "office/libreoffice/x11_hosting.h"

#include <X11/Xlib.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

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

// A window that is gone or not viewable makes a request fail; it stays as
// it was, which is all a failure here means.
int ignore_errors(Display*, XErrorEvent*) { return 0; }

// Runs f(display, the topmost child of parent) with errors ignored; from
// any thread (the office calls us back from threads of its bridge).
template <class F>
bool with_child_of(std::uintptr_t parent, F&& f) {
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  Display* d = display();
  if (!d || parent == 0) return false;
  ::Window root = 0, up = 0, *children = nullptr;
  unsigned n = 0;
  auto previous = XSetErrorHandler(ignore_errors);
  bool ok = XQueryTree(d, static_cast<::Window>(parent), &root, &up, &children, &n) != 0 && n > 0;
  if (ok) ok = f(d, children[n - 1]);
  if (children) XFree(children);
  XSync(d, False);
  XSetErrorHandler(previous);
  return ok;
}

}  // namespace

namespace {

// Hands the focus over from a thread of its own, as soon as the window can
// take it: a window that is not on screen yet (the viewer shows its
// picture box when the page is ready, in its own time) refuses it.
class FocusHandover {
 public:
  ~FocusHandover() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
  }
  void request(std::uintptr_t parent) {
    {
      std::lock_guard lock(mutex_);
      parent_ = parent;
      until_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPatienceMs);
      if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
    }
    wake_.notify_all();
  }

 private:
  static constexpr int kPatienceMs = 3000;

  void run() {
    std::unique_lock lock(mutex_);
    while (!stop_) {
      if (parent_ == 0) {
        wake_.wait(lock);
        continue;
      }
      const std::uintptr_t parent = parent_;
      lock.unlock();
      bool viewable = false;
      with_child_of(parent, [&](Display* d, ::Window child) {
        XWindowAttributes a{};
        viewable = XGetWindowAttributes(d, child, &a) && a.map_state == IsViewable;
        if (viewable) XSetInputFocus(d, child, RevertToParent, CurrentTime);
        return viewable;
      });
      lock.lock();
      if (parent_ != parent) continue;  // asked again meanwhile
      if (viewable || std::chrono::steady_clock::now() >= until_) {
        parent_ = 0;
      } else {
        wake_.wait_for(lock, std::chrono::milliseconds(10));
      }
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::uintptr_t parent_ = 0;
  std::chrono::steady_clock::time_point until_{};
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace

bool give_keyboard_to_child_of(std::uintptr_t parent) {
  if (!display() || parent == 0) return false;
  static FocusHandover handover;
  handover.request(parent);
  return true;
}

std::uintptr_t steady_window_in(std::uintptr_t parent) {
  // Larger than any picture box the viewer shows a page in.
  constexpr unsigned kWidthPx = 2400, kHeightPx = 1600;
  static std::mutex mutex;
  static std::map<std::uintptr_t, ::Window> made;
  std::lock_guard lock(mutex);
  if (auto it = made.find(parent); it != made.end()) return it->second;
  Display* d = display();
  if (!d || parent == 0) return 0;
  auto previous = XSetErrorHandler(ignore_errors);
  XSetWindowAttributes a{};
  a.background_pixmap = None;  // never painted by us: the office paints it
  const ::Window w = XCreateWindow(d, static_cast<::Window>(parent), 0, 0, kWidthPx, kHeightPx, 0, CopyFromParent,
                                   InputOutput, CopyFromParent, CWBackPixmap, &a);
  if (w) XMapWindow(d, w);
  XSync(d, False);
  XSetErrorHandler(previous);
  if (!w) return 0;
  made[parent] = w;
  return w;
}

}  // namespace office::libreoffice
