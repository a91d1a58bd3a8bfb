// Prints, with the real Tutorbar under a display, for the roll call (a form
// of the toolbar's own) and the picture viewer (a program it starts):
// - click to window: from the click on the toolbar's button to the window
//   being viewable, and where it lies (the client area's place);
// - window to first accepted click: the window's exit button is clicked
//   once, a given time after the window became viewable; a click counts as
//   taken when the window goes within 3 s.  Each delay is a fresh opening
//   and one click, never repeated; the table shows which delays lost their
//   click, and the first delay from which every later one was taken.
// Run under a display (scripts/bench.sh does); SUITE_BENCH_SHORT=1 tries
// one delay (100 ms) per window.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/common/bench_kit.h"
#include "platform/qt/testing/x11_testkit.h"
#include "toolbar/tests/toolbar_driver.h"

using namespace x11_testkit;
using Clock = std::chrono::steady_clock;

namespace {

double ms_between(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

std::optional<Window> viewable_titled(const std::string& title) {
  for (Window w : find_windows_by_title(title))
    if (window_viewable(w)) return w;
  return std::nullopt;
}

struct Case {
  const char* name;
  int toolbar_button;  // 0 文档查阅 ... 6 退出程序
  const char* title;
  const char* program;  // a program of its own the toolbar starts, or ""
  // The exit button's middle in the client area, pixels.
  int exit_x, exit_y;
};

struct Trial {
  double click_to_window_ms = -1;
  Rect client{};
  bool taken = false;
};

// Opens the window from the toolbar, waits `delay_ms` after it is viewable,
// clicks its exit button once and sees whether it goes.
Trial run_trial(pid_t bar, const Case& c, int delay_ms) {
  Trial t;
  // The last one has ended (a second start would end at once, as one copy
  // already runs).
  if (*c.program && !wait_until([&] { return children_of(bar, c.program).empty(); }, 10000)) {
    std::printf("%s: the last copy did not end\n", c.name);
    return t;
  }
  mouse_move(683, 1);
  if (!toolbar_driver::bar_at_y(0)) {
    std::printf("the toolbar did not come down\n");
    return t;
  }
  const int x = toolbar_driver::bar_left() + (270 + 180 + 1700 * c.toolbar_button + 180) / 15;
  const int y = (480 + 285 + 180) / 15;
  mouse_move(x, y);
  const auto t0 = Clock::now();
  click(x, y);

  std::optional<Window> w;
  if (!bench_kit::wait_closely([&] { return (w = viewable_titled(c.title)).has_value(); }, 20000)) {
    return t;
  }
  const auto shown = Clock::now();
  t.click_to_window_ms = ms_between(t0, shown);
  t.client = window_geometry(*w).value_or(Rect{});
  std::this_thread::sleep_until(shown + std::chrono::milliseconds(delay_ms));
  // Where the window is now, as a teacher sees it.
  const Rect now = window_geometry(*w).value_or(t.client);
  click(now.x + c.exit_x, now.y + c.exit_y);
  t.taken = wait_until([&] { return !viewable_titled(c.title).has_value(); }, 3000);
  if (!t.taken) {
    // Closed from outside, so the next trial starts from the same state.
    close_window(*w);
    wait_until([&] { return !viewable_titled(c.title).has_value(); }, 5000);
  }
  mouse_move(683, 600);
  wait_until([] { return toolbar_driver::bar_geometry() && toolbar_driver::bar_geometry()->y < 0; }, 5000);
  return t;
}

}  // namespace

int main() {
  if (!display_available()) {
    std::printf("no display: skipped\n");
    return 0;
  }
  const bool short_mode = bench_kit::short_mode();
  const std::vector<int> delays = short_mode ? std::vector<int>{100}
                                             : std::vector<int>{0, 50, 100, 150, 200, 300, 400, 500, 600, 700, 900};
  const pid_t bar = run_program("Tutorbar");
  if (bar <= 0 || !toolbar_driver::bar_at_y(2 - toolbar_driver::kBarHeight, 20000)) {
    std::printf("the toolbar did not dock\n");
    return 1;
  }
  // 退出点名 at (5250, 3030) 1155 x 360 twips; 退出 of the picture viewer in
  // its button bar below the 418 x 260 sample picture.
  const std::vector<Case> cases{{"roll call", 3, "随机点名程序", "", (5250 + 577) / 15, (3030 + 180) / 15},
                                {"picture viewer", 1, "Prismly", "Lumenpane", (2760 + 270) / 15, 260 + (45 + 165) / 15}};
  int status = 0;
  for (const Case& c : cases) {
    std::vector<double> opened;
    std::string table;
    int first_all_taken = -1;
    for (int d : delays) {
      const Trial t = run_trial(bar, c, d);
      if (t.click_to_window_ms < 0) {
        std::printf("%s: the window did not open\n", c.name);
        status = 1;
        break;
      }
      opened.push_back(t.click_to_window_ms);
      char cell[96];
      std::snprintf(cell, sizeof cell, " %d ms %s (client at %d,%d);", d, t.taken ? "taken" : "LOST", t.client.x,
                    t.client.y);
      table += cell;
      if (!t.taken) {
        first_all_taken = -1;
      } else if (first_all_taken < 0) {
        first_all_taken = d;
      }
    }
    std::printf("%s: click to window %s ms\n", c.name, bench_kit::describe(bench_kit::spread_of(opened), "%.1f").c_str());
    std::printf("%s: one click on its exit button, that long after the window showed:%s\n", c.name, table.c_str());
    if (first_all_taken >= 0) {
      std::printf("%s: window to first accepted click: %d ms (every click from then on taken)\n", c.name,
                  first_all_taken);
    } else {
      std::printf("%s: window to first accepted click: the last click was lost\n", c.name);
    }
  }
  kill_program(bar);
  wait_program(bar, 5000);
  return status;
}
