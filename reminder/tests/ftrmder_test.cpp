#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <variant>

#include "reminder_fixture.h"

namespace reminder_test {
namespace {

using platform::RectPx;

std::ptrdiff_t index_of(const std::vector<platform_sim::NativeCall>& calls, const std::string& op) {
  auto it = std::find_if(calls.begin(), calls.end(), [&](const auto& c) { return c.op == op; });
  return it == calls.end() ? -1 : it - calls.begin();
}

TEST(ReminderStartUp, DesignAndStartUpOrder) {
  Rig r;  // 1366 x 768
  r.open_at(9, 15, 0);
  auto& f = *r.clock;
  ASSERT_NE(r.view(), nullptr);
  EXPECT_TRUE(r.view()->visible());
  EXPECT_EQ(r.view()->view_spec().border, platform::Border::None);
  // Client 2460 x 1005 twips, top-left corner at the screen centre.
  EXPECT_EQ(r.geometry(), (RectPx{683, 384, 164, 67}));
  EXPECT_EQ(f.Left(), 10245);
  EXPECT_EQ(f.Top(), 5760);

  // Shown first, then layered with the red key, then put on top.
  const auto& calls = r.sim.calls;
  const auto show = index_of(calls, "show"), layered = index_of(calls, "layered"), top = index_of(calls, "topmost");
  ASSERT_GE(show, 0);
  EXPECT_LT(show, layered);
  EXPECT_LT(layered, top);
  EXPECT_EQ(r.sim.calls_of("topmost").size(), 1u);
  EXPECT_EQ(r.view()->layered().key_colour, 0x0000FFu);
  EXPECT_EQ(r.view()->layered().alpha, 0);
  EXPECT_EQ(r.view()->layered().flags, platform::kColourKey);

  // State after the load.
  EXPECT_EQ(f.TopmostTicks, 1);
  EXPECT_EQ(f.FlyTicks, 0);
  EXPECT_EQ(f.drag.Dragging, 0);
  EXPECT_EQ(f.NowHM, "00:00");
  EXPECT_EQ(f.NowHMS, "00:00:00");
  EXPECT_EQ(f.Label1.Caption(), "09:15");

  // Controls and timers as designed.
  EXPECT_EQ(f.BackColor(), 0x0000FFu);
  EXPECT_EQ(f.Label1.Font(), (platform::FontSpec{"楷体", 24, true}));
  EXPECT_EQ(f.Label1.ForeColor(), 0xFF00FFu);
  EXPECT_EQ(f.Label1.BackColor(), 0x0000FFu);
  EXPECT_EQ((std::vector<double>{f.Label1.Left(), f.Label1.Top(), f.Label1.Width(), f.Label1.Height()}),
            (std::vector<double>{30, 270, 1335, 495}));
  EXPECT_EQ((std::vector<double>{f.Image1.Left(), f.Image1.Top(), f.Image1.Width(), f.Image1.Height()}),
            (std::vector<double>{1440, 0, 1020, 1005}));
  EXPECT_EQ(f.Image1.Picture().width_px(), 68);
  EXPECT_TRUE(f.Image1.Visible());
  EXPECT_EQ(f.Timer1.Interval(), 206);
  EXPECT_TRUE(f.Timer1.Enabled());
  EXPECT_EQ(f.Timer2.Interval(), 10);
  EXPECT_TRUE(f.Timer2.Enabled());

  // What reaches the screen: a red background, magenta digits, the picture.
  const auto& content = r.view()->content();
  ASSERT_FALSE(content.empty());
  const auto* back = std::get_if<platform::FillRectItem>(&content.front().body);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->colour, 0x0000FFu);
  bool digits = false, picture = false;
  for (const auto& item : content) {
    if (const auto* t = std::get_if<platform::TextItem>(&item.body)) {
      digits = t->text == "09:15" && t->colour == 0xFF00FFu && t->rect == (RectPx{2, 18, 89, 33});
    }
    if (const auto* p = std::get_if<platform::PictureItem>(&item.body)) picture = p->rect == (RectPx{96, 0, 68, 67});
  }
  EXPECT_TRUE(digits);
  EXPECT_TRUE(picture);
}

TEST(ReminderFlyIn, NinetyNineEqualStepsThenTheCorner) {
  // Positions are kept in twips as written; the native window sits on the
  // nearest whole pixels.
  struct Case {
    int w, h;
    float step_x, step_y;  // twips per step
    RectPx after_99;       // the window after the 99th step
    RectPx rest;           // after the 100th tick
  };
  const Case cases[] = {
      // 7680 + 99 x 50.7 = 12699.3, 5760 - 99 x 56.1 = 206.1 twips.
      {1024, 768, 50.7f, 56.1f, {847, 14, 164, 67}, {1024 - 164 - 10, 10, 164, 67}},
      // 10245 + 99 x 76.35 = 17803.65 twips.
      {1366, 768, 76.35f, 56.1f, {1187, 14, 164, 67}, {1366 - 164 - 10, 10, 164, 67}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    Rig r(c.w, c.h);
    r.open_at(9, 15, 0);
    auto& f = *r.clock;
    EXPECT_FLOAT_EQ(f.FlyStepX, c.step_x);
    EXPECT_FLOAT_EQ(f.FlyStepY, c.step_y);
    const double x0 = c.w * 15 / 2.0, y0 = c.h * 15 / 2.0;
    EXPECT_EQ(f.Left(), x0);
    EXPECT_EQ(f.Top(), y0);
    for (int step = 1; step <= 99; ++step) {
      r.sim.advance(10);
      ASSERT_EQ(f.FlyTicks, step);
      ASSERT_NEAR(f.Left(), x0 + step * c.step_x, 0.1) << "step " << step;
      ASSERT_NEAR(f.Top(), y0 - step * c.step_y, 0.1) << "step " << step;
      ASSERT_EQ(r.geometry().x, static_cast<int>(std::nearbyint(f.Left() / 15))) << "step " << step;
      ASSERT_EQ(r.geometry().y, static_cast<int>(std::nearbyint(f.Top() / 15))) << "step " << step;
      ASSERT_TRUE(f.Image1.Visible());
    }
    EXPECT_EQ(r.geometry(), c.after_99);
    r.sim.advance(10);
    // 150 twips from the top and the right edge, picture hidden, fly-in over.
    EXPECT_EQ(f.Top(), 150);
    EXPECT_EQ(f.Left(), c.w * 15 - 2460 - 150);
    EXPECT_EQ(r.geometry(), c.rest);
    EXPECT_FALSE(f.Image1.Visible());
    EXPECT_TRUE(f.Label1.Visible());
    EXPECT_EQ(f.FlyTicks, 0);
    EXPECT_FALSE(f.Timer2.Enabled());
    r.sim.advance(1000);
    EXPECT_EQ(r.geometry(), c.rest);
  }
}

TEST(ReminderFlash, FirstTwentyOneSecondsOfEveryHour) {
  Rig r;
  r.open_at(13, 59, 58);
  ASSERT_TRUE(r.finish_fly_in());
  ASSERT_EQ(r.look(), "-D");
  std::string before = r.look();
  int flash_ticks = 0;
  bool restored_at_21 = false;
  // One tick at a time through the whole hour and into the next one.
  while (r.wall_hms() < "15:00:05") {
    r.tick();
    const std::string t = r.clock->NowHMS;
    const std::string now = r.look();
    const std::string minute = t.substr(3, 2), second = t.substr(6, 2);
    ASSERT_EQ(r.clock->Label1.Caption(), r.clock->NowHM) << t;
    if (minute == "00" && second <= "20") {
      // Picture and digits blink together on every tick.
      ASSERT_EQ(now, before == "PD" ? "--" : "PD") << t;
      ++flash_ticks;
    } else if (minute == "00" && second == "21") {
      ASSERT_EQ(now, "-D") << t;
      restored_at_21 = true;
    } else {
      ASSERT_EQ(now, before) << t;
    }
    if (t == "14:30:05") {
      ASSERT_EQ(now, "-D");
    }
    before = now;
  }
  EXPECT_TRUE(restored_at_21);
  // Seconds 0 to 20 of 14:00 and 0 to 4 of 15:00, five ticks a second or so.
  EXPECT_GT(flash_ticks, 100);
  EXPECT_TRUE(r.sim.unhandled_errors().empty());
}

TEST(ReminderFlash, OnlyMinuteZeroOfAnyHourCounts) {
  struct Case {
    int h, m, s;
    bool flashes;
  };
  const Case cases[] = {{14, 30, 5, false}, {0, 0, 0, true},  {23, 0, 10, true},
                        {23, 59, 59, false}, {9, 1, 5, false}, {12, 0, 20, true}};
  Rig r;
  r.open_at(8, 30, 0);
  ASSERT_TRUE(r.finish_fly_in());
  for (const Case& c : cases) {
    r.sim.set_wall_clock(c.h, c.m, c.s, 500);
    r.tick();
    const std::string first = r.look();
    r.tick();
    const std::string second = r.look();
    EXPECT_EQ(first != second, c.flashes) << c.h << ":" << c.m << ":" << c.s;
    // Back to the normal look before the next case.
    r.sim.set_wall_clock(c.h, 0, 21);
    r.tick();
    r.sim.set_wall_clock(c.h, 5, 0);
    r.tick();
  }
}

TEST(ReminderFlash, OpenedDuringTheFlashFliesInFlashing) {
  Rig r;
  r.open_at(10, 0, 5);
  // Timer1 at 206, 412, 618, 824 ms toggles picture and digits while the
  // window is still flying in.
  std::vector<std::string> looks;
  std::vector<int> ys;
  for (int i = 0; i < 4; ++i) {
    r.tick();
    looks.push_back(r.look());
    ys.push_back(r.geometry().y);
  }
  EXPECT_EQ(looks, (std::vector<std::string>{"--", "PD", "--", "PD"}));
  EXPECT_TRUE(r.clock->Timer2.Enabled());
  EXPECT_GT(ys[0], ys[3]);  // moving up meanwhile
  // The end of the fly-in (1000 ms) hides the picture whatever the flash did.
  r.sim.advance(1000 - 824);
  EXPECT_FALSE(r.clock->Timer2.Enabled());
  EXPECT_EQ(r.look(), "-D");
  // The next flash tick (1030 ms) shows it again.
  r.sim.advance(30);
  EXPECT_EQ(r.look(), "PD");
  // Flashing goes on until second 21 restores the normal look.
  while (r.wall_hms() < "10:00:21") {
    const std::string before = r.look();
    r.tick();
    if (r.clock->NowHMS < "10:00:21") {
      ASSERT_NE(r.look(), before) << r.clock->NowHMS;
    }
  }
  EXPECT_EQ(r.clock->NowHMS, "10:00:21");
  EXPECT_EQ(r.look(), "-D");
}

TEST(ReminderPosition, EachLimitPullsADragBackOnTheNextTick) {
  // 1366 x 768 = 20490 x 11520 twips; the window is 2460 twips wide.
  struct Case {
    const char* what;
    int to_x_px, to_y_px;    // where the drag leaves the window
    double want_left, want_top;
  };
  const Case cases[] = {
      {"left of 30 twips", 1, 300, 30, 4500},
      {"far left", -40, 300, 30, 4500},
      {"above -150 twips", 600, -30, 9000, -150},
      {"below Screen.Height - 510", 600, 760, 9000, 11520 - 510},
      {"right of Screen.Width - Width + 900", 1300, 300, 20490 - 2460 + 900, 4500},
      {"inside all limits", 600, 300, 9000, 4500},
      {"a corner: above and right", 1340, -50, 20490 - 2460 + 900, -150},
  };
  Rig r;
  r.open_at(9, 15, 0);
  ASSERT_TRUE(r.finish_fly_in());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto& v = *r.view();
    const RectPx g = r.geometry();
    // Press on the digits and move the pointer; the grip follows it.
    const double px = 20, py = 30;
    r.sim.mouse_down(v, platform::kLeftButton, px, py);
    r.sim.mouse_move(v, px + (c.to_x_px - g.x), py + (c.to_y_px - g.y));
    r.sim.mouse_up(v, platform::kLeftButton, px + (c.to_x_px - g.x), py + (c.to_y_px - g.y));
    // The drag itself is not limited...
    EXPECT_EQ(r.clock->Left(), c.to_x_px * 15.0);
    EXPECT_EQ(r.clock->Top(), c.to_y_px * 15.0);
    // ...the next tick pulls it back.
    r.tick();
    EXPECT_EQ(r.clock->Left(), c.want_left);
    EXPECT_EQ(r.clock->Top(), c.want_top);
    EXPECT_EQ(r.geometry().x * 15.0, c.want_left);
    EXPECT_EQ(r.geometry().y * 15.0, c.want_top);
  }
}

TEST(ReminderClose, DoubleClickOnTheDigitsClosesPressOnTheBackgroundDoesNothing) {
  Rig r;
  r.open_at(9, 15, 0);
  ASSERT_TRUE(r.finish_fly_in());
  auto& v = *r.view();
  const RectPx g = r.geometry();
  // Above the digits and left of the picture: the key red background.
  r.sim.mouse_down(v, platform::kLeftButton, 50, 5);
  r.sim.mouse_move(v, 80, 40);
  r.sim.mouse_up(v, platform::kLeftButton, 80, 40);
  r.sim.double_click(v, 60, 8);
  EXPECT_EQ(r.geometry(), g);
  EXPECT_TRUE(r.clock.Loaded());

  r.sim.double_click(v, 30, 30);
  EXPECT_FALSE(r.clock.Loaded());
  EXPECT_EQ(r.view(), nullptr);
  EXPECT_EQ(r.sim.active_timers(), 0);
  EXPECT_TRUE(r.sim.message_boxes.empty());
}

TEST(ReminderReopen, TheToolbarButtonRestartsAtTheCentre) {
  Rig r;
  r.open_at(9, 15, 0);
  ASSERT_TRUE(r.finish_fly_in());
  auto& v = *r.view();
  r.sim.mouse_down(v, platform::kLeftButton, 20, 30);
  r.sim.mouse_move(v, -300, 200);
  r.sim.mouse_up(v, platform::kLeftButton, -300, 200);
  r.tick();
  const auto* first = &*r.clock;

  r.sim.set_wall_clock(9, 16, 0);
  r.reopen();
  EXPECT_TRUE(r.sim.unhandled_errors().empty());
  ASSERT_EQ(std::count_if(r.sim.views().begin(), r.sim.views().end(),
                          [](auto* w) { return w->caption() == "时间提醒"; }),
            1);
  EXPECT_NE(&*r.clock, first);
  EXPECT_EQ(r.geometry(), (RectPx{683, 384, 164, 67}));
  EXPECT_EQ(r.clock->Label1.Caption(), "09:16");
  EXPECT_TRUE(r.clock->Timer2.Enabled());
  EXPECT_TRUE(r.clock->Image1.Visible());
  EXPECT_EQ(r.clock->FlyTicks, 0);
  EXPECT_EQ(r.sim.running_intervals(), (std::vector<int>{206, 10}));
  ASSERT_TRUE(r.finish_fly_in());
  EXPECT_EQ(r.geometry(), (RectPx{1366 - 164 - 10, 10, 164, 67}));

  // Reopening a clock that was closed opens it again too.
  r.sim.double_click(*r.view(), 30, 30);
  ASSERT_FALSE(r.clock.Loaded());
  r.reopen();
  ASSERT_TRUE(r.clock.Loaded());
  EXPECT_EQ(r.geometry(), (RectPx{683, 384, 164, 67}));
}

TEST(ReminderTopmost, EveryHundredthTickOfTimer1) {
  Rig r;
  r.open_at(9, 15, 0);
  EXPECT_EQ(r.sim.calls_of("topmost").size(), 1u);
  for (int i = 0; i < 99; ++i) r.tick();
  EXPECT_EQ(r.sim.calls_of("topmost").size(), 1u);
  EXPECT_EQ(r.clock->TopmostTicks, 100);
  r.tick();
  EXPECT_EQ(r.sim.calls_of("topmost").size(), 2u);
  EXPECT_EQ(r.clock->TopmostTicks, 1);
  for (int i = 0; i < 100; ++i) r.tick();
  EXPECT_EQ(r.sim.calls_of("topmost").size(), 3u);
  EXPECT_TRUE(r.sim.calls_of("not-topmost").empty());
}

TEST(ReminderPicture, MissingPictureLeavesAWorkingClock) {
  Rig r;
  r.sim.remove_file(r.sim.program_folder() + "/alarm.png");
  r.open_at(14, 0, 0);
  EXPECT_TRUE(r.clock->Image1.Picture().empty());
  ASSERT_TRUE(r.finish_fly_in());
  r.tick();
  EXPECT_EQ(r.clock->Label1.Caption(), "14:00");
  EXPECT_TRUE(r.sim.message_boxes.empty());
  EXPECT_TRUE(r.sim.unhandled_errors().empty());
}

}  // namespace
}  // namespace reminder_test
