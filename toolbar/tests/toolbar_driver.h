#pragma once
// Drives the real toolbar in real-window tests: where it is, and clicking
// one of its seven buttons the way a teacher does (touch the strip at the
// top edge, wait until it has come down, click).
#include <optional>

#include "platform/qt/testing/x11_testkit.h"

namespace toolbar_driver {

constexpr int kBarWidth = 830, kBarHeight = 104;

// The toolbar's left edge on a screen of the given width (it is centred).
inline int bar_left(int screen_width = 1366) { return (screen_width - kBarWidth) / 2; }

// The shown toolbar window's geometry, if there is one.
inline std::optional<x11_testkit::Rect> bar_geometry() {
  for (x11_testkit::Window w : x11_testkit::find_windows_by_title("Chalkwise")) {
    if (x11_testkit::window_viewable(w)) return x11_testkit::window_geometry(w);
  }
  return std::nullopt;
}

// Waits until the toolbar's top edge is at `y`.
inline bool bar_at_y(int y, int deadline_ms = 10000) {
  return x11_testkit::wait_until([&] {
    auto g = bar_geometry();
    return g && g->y == y;
  }, deadline_ms);
}

// Shows the docked toolbar and clicks button i's picture (0 文档查阅 ... 6 退出程序);
// false if the toolbar did not come down.
inline bool click_button(int i) {
  x11_testkit::mouse_move(683, 1);
  if (!bar_at_y(0)) return false;
  x11_testkit::click(bar_left() + (270 + 180 + 1700 * i + 180) / 15, (480 + 285 + 180) / 15);
  return true;
}

}  // namespace toolbar_driver
