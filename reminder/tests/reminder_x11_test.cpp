// The clock of the real Tutorbar under Xvfb + openbox: opened from the
// toolbar's 时间提醒 button, checked on screen and driven through XTest.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "beneath_window.h"
#include "platform/qt/testing/x11_testkit.h"
#include "toolbar/tests/toolbar_driver.h"

using namespace x11_testkit;
using reminder_test::BeneathWindow;

namespace {

constexpr int kScreenW = 1366;
constexpr int kBarH = 104;
// The clock: 2460 x 1005 twips, resting 150 twips from the top and right edges.
constexpr int kClockW = 164, kClockH = 67;
const Rect kRest{kScreenW - kClockW - 10, 10, kClockW, kClockH};
const Rgb kMagenta{255, 0, 255};
const Rgb kRed{255, 0, 0};
constexpr unsigned kBeneathRgb = 0x2080C0;

void save_ppm(const Image& img, const std::string& path) {
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << img.width << " " << img.height << "\n255\n";
  for (std::uint32_t p : img.pixels) {
    const char rgb[3] = {static_cast<char>((p >> 16) & 0xFF), static_cast<char>((p >> 8) & 0xFF),
                         static_cast<char>(p & 0xFF)};
    out.write(rgb, 3);
  }
}

struct ReminderX11 : ::testing::Test {
  void SetUp() override {
    ASSERT_TRUE(display_available());
    mouse_move(683, 600);
  }
  void TearDown() override {
    mouse_release(1);
    if (bar > 0) {
      kill_program(bar);
      wait_program(bar, 3000);
    }
    mouse_move(683, 600);
  }

  bool bar_at_y(int y) { return toolbar_driver::bar_at_y(y); }
  // Shows the docked toolbar by touching its strip, then clicks 时间提醒.
  void click_reminder_button() {
    ASSERT_TRUE(toolbar_driver::click_button(4));
    mouse_move(683, 600);
  }
  // The clock window of our toolbar, when it is on screen.
  std::optional<Window> clock_window() {
    for (Window w : find_windows_by_title("时间提醒")) {
      const auto owned = find_windows_by_pid(bar);
      if (std::find(owned.begin(), owned.end(), w) != owned.end() && window_viewable(w)) return w;
    }
    return std::nullopt;
  }
  std::optional<Rect> clock_geometry() {
    auto w = clock_window();
    return w ? window_geometry(*w) : std::nullopt;
  }
  bool clock_at(const Rect& r, int deadline_ms = 10000) {
    return wait_until([&] { return clock_geometry() == r; }, deadline_ms);
  }
  // The clock is at `r` and has not moved for `quiet_ms` (a few clock ticks).
  bool stays_at(const Rect& r, int quiet_ms) {
    auto since = std::chrono::steady_clock::now();
    return wait_until([&] {
      const auto now = std::chrono::steady_clock::now();
      if (clock_geometry() != r) since = now;
      return now - since >= std::chrono::milliseconds(quiet_ms);
    }, 5000);
  }
  // A digit pixel well inside a stroke (its 3 x 3 neighbourhood all magenta).
  std::optional<std::pair<int, int>> digit_point(const Rect& g) {
    const Image img = grab_rect(g);
    for (int y = 1; y + 1 < img.height; ++y) {
      for (int x = 1; x + 1 < img.width; ++x) {
        bool all = true;
        for (int dy = -1; dy <= 1 && all; ++dy) {
          for (int dx = -1; dx <= 1 && all; ++dx) all = img.at(x + dx, y + dy) == kMagenta;
        }
        if (all) return std::make_pair(g.x + x, g.y + y);
      }
    }
    return std::nullopt;
  }

  pid_t bar = -1;
};

TEST_F(ReminderX11, SeeThroughClockFromTheToolbar) {
  BeneathWindow beneath(700, 0, 666, 500, kBeneathRgb, "beneath the clock");
  // The window manager maps it; with many test programs sharing the display
  // on a loaded machine that has taken more than 5 s.
  ASSERT_TRUE(wait_until([&] { return window_viewable(beneath.id()); }, 20000))
      << "the window beneath was never shown; window manager running: " << window_manager_running();
  const Rect under_area = *window_geometry(beneath.id());
  std::printf("window beneath: %d,%d %dx%d\n", under_area.x, under_area.y, under_area.width, under_area.height);

  bar = run_program("Tutorbar");
  ASSERT_GT(bar, 0);
  ASSERT_TRUE(bar_at_y(2 - kBarH));
  const Image before = grab_rect(kRest);

  const auto clicked = std::chrono::steady_clock::now();
  click_reminder_button();
  // It flies in from the centre and comes to rest 10 px from the corner.
  int min_x = kScreenW;
  ASSERT_TRUE(wait_until([&] {
    auto g = clock_geometry();
    if (g) min_x = std::min(min_x, g->x);
    return g == kRest;
  }, 10000));
  const auto rested = std::chrono::steady_clock::now();
  std::printf("fly-in: first x seen %d, at rest after %lld ms from the click\n", min_x,
              static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(rested - clicked).count()));
  EXPECT_LT(min_x, kRest.x - 100);  // seen on the way
  const Window clock = *clock_window();
  const auto state = window_net_wm_state(clock);
  EXPECT_NE(std::find(state.begin(), state.end(), "_NET_WM_STATE_ABOVE"), state.end());

  // On screen: magenta digits; everything else is what lies beneath.
  Image shot;
  auto settled = [&] {
    shot = grab_rect(kRest);
    int magenta = 0;
    for (int y = 0; y < shot.height; ++y) {
      for (int x = 0; x < shot.width; ++x) {
        const Rgb p = shot.at(x, y);
        if (p == kMagenta) {
          ++magenta;
        } else if (p != before.at(x, y)) {
          return false;
        }
      }
    }
    return magenta > 100;
  };
  const bool clean = wait_until(settled, 5000);
  if (const char* dir = std::getenv("SUITE_BUILD_DIR")) {
    save_ppm(grab_rect(Rect{kRest.x - 100, 0, kClockW + 100 + 10, 120}), std::string(dir) + "/reminder_x11_clock.ppm");
  }
  ASSERT_TRUE(clean) << "the clock's area shows pixels that are neither digits nor the window beneath";
  // Digits only inside the label (client (2, 18), 89 x 33), and no key red at all.
  int columns_with_ink = 0, groups = 0;
  bool in_group = false;
  for (int x = 0; x < shot.width; ++x) {
    bool ink = false;
    for (int y = 0; y < shot.height; ++y) {
      const Rgb p = shot.at(x, y);
      ASSERT_NE(p, kRed) << x << "," << y;
      if (p == kMagenta) {
        ink = true;
        EXPECT_TRUE(x >= 2 && x < 91 && y >= 18 && y < 51) << x << "," << y;
      }
    }
    columns_with_ink += ink;
    if (ink && !in_group) ++groups;
    in_group = ink;
  }
  std::printf("digits: %d columns with ink in %d groups\n", columns_with_ink, groups);
  EXPECT_EQ(groups, 5);  // h h : m m

  // A click on the see-through part reaches the window beneath.
  const int through_x = kRest.x + 130, through_y = std::max(kRest.y + 40, under_area.y + 5);
  ASSERT_TRUE(under_area.x <= through_x && under_area.y <= through_y);
  const int presses = beneath.presses();
  click(through_x, through_y);
  EXPECT_TRUE(wait_until([&] { return beneath.presses() > presses; }, 3000));
  EXPECT_EQ(clock_geometry(), kRest);

  // Dragged past the left limit, it is pulled back to 30 twips (2 px).
  auto grip = digit_point(kRest);
  ASSERT_TRUE(grip);
  mouse_move(grip->first, grip->second);
  mouse_press(1);
  mouse_move(grip->first - 40, grip->second + 100);
  ASSERT_TRUE(clock_at(Rect{kRest.x - 40, kRest.y + 100, kClockW, kClockH}, 3000));
  int seen_left = kScreenW;
  mouse_move(5, grip->second + 100);
  const Rect pulled{2, kRest.y + 100, kClockW, kClockH};
  EXPECT_TRUE(wait_until([&] {
    auto g = clock_geometry();
    if (g) seen_left = std::min(seen_left, g->x);
    return g == pulled;
  }, 3000));
  mouse_release(1);
  std::printf("drag to the left: leftmost x seen %d, then %d\n", seen_left, clock_geometry() ? clock_geometry()->x : -999);

  // A double-click on the digits closes it; the toolbar keeps running.
  ASSERT_TRUE(stays_at(pulled, 600));
  grip = digit_point(pulled);
  ASSERT_TRUE(grip);
  // One double-click (each press waits until the window manager has passed
  // it on): the clock must close.
  double_click(grip->first, grip->second);
  EXPECT_TRUE(wait_until([&] { return !clock_window().has_value(); }, 10000))
      << "the double-click at " << grip->first << "," << grip->second << " did not close the clock";
  EXPECT_FALSE(wait_program(bar, 0).has_value());
}

TEST_F(ReminderX11, TheButtonReopensAnOpenClockAtTheCentre) {
  bar = run_program("Tutorbar");
  ASSERT_GT(bar, 0);
  ASSERT_TRUE(bar_at_y(2 - kBarH));
  click_reminder_button();
  ASSERT_TRUE(clock_at(kRest));
  const Window first = *clock_window();
  click_reminder_button();
  // The next clock starts from the centre and flies to the corner again.
  int min_x = kScreenW;
  ASSERT_TRUE(wait_until([&] {
    auto w = clock_window();
    if (!w || *w == first) return false;
    if (auto g = window_geometry(*w)) min_x = std::min(min_x, g->x);
    return window_geometry(*w) == kRest;
  }, 10000));
  std::printf("reopened: leftmost x seen %d\n", min_x);
  EXPECT_LT(min_x, kRest.x - 100);
  EXPECT_EQ(find_windows_by_title("时间提醒").size(), 1u);
}

}  // namespace
