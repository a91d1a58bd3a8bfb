// Idle ticks of the clock: the ticks its Timer1 says would change nothing
// do change nothing but the count and the clock's readings, over a table of
// times of day, positions and covering.
#include <gtest/gtest.h>

#include "reminder_fixture.h"

namespace {

using reminder_test::Rig;

struct Seen {
  std::string caption;
  bool digits = false, picture = false;
  platform::RectPx where{};
  std::size_t calls = 0;
  std::size_t sounds = 0;
  bool operator==(const Seen&) const = default;
};

Seen seen(Rig& r) {
  return Seen{r.clock->Label1.Caption(), r.clock->Label1.Visible(), r.clock->Image1.Visible(), r.geometry(),
              r.sim.calls.size(), r.sim.sound_log.size()};
}

TEST(ReminderIdleTicks, ATickLeftOutChangesNothingButTheCount) {
  const struct {
    int h, m, s, ms;
    double top;  // where the window is (twips)
    bool covered;
    std::int16_t topmost_ticks;
    int idle;  // ticks from the coming one on that change nothing
  } cases[] = {
      {14, 5, 30, 0, 150, false, 5, 146},    // 29.9 s to the next minute: 146 ticks of 206 ms
      {14, 5, 59, 900, 150, false, 5, 1},    // the next tick shows 14:06
      {14, 0, 10, 0, 150, false, 5, 0},      // the hourly flash
      {14, 0, 21, 0, 150, false, 5, 0},      // its end
      {14, 0, 40, 0, 150, false, 5, 98},     // after it: quiet to 14:01
      {14, 5, 30, 0, -300, false, 5, 0},     // above the top limit: pulled back
      {14, 5, 30, 0, 150, true, 5, 95},      // covered: until the 101st tick's keep-on-top
      {14, 5, 30, 0, 150, true, 100, 0},     // ... which is the coming one
  };
  for (const auto& c : cases) {
    Rig r;
    r.sim.tell_activity(true);
    r.open_at(c.h, c.m, c.s);
    ASSERT_TRUE(r.finish_fly_in());
    r.sim.set_wall_clock(c.h, c.m, c.s, c.ms);
    r.session.dispatch([&] {
      r.clock->Top(c.top);
      r.clock->TopmostTicks = c.topmost_ticks;
      r.clock->Label1.Caption(runtime::Format(r.session.Now(), "hh:mm"));
    });
    r.sim.set_covered(*r.view(), c.covered);
    const int idle = r.clock->Timer1.IdleTicks();
    EXPECT_EQ(idle, c.idle) << c.h << ":" << c.m << ":" << c.s << " top " << c.top << " covered " << c.covered;
    if (idle == 0) continue;
    // The handler itself, run for that tick: nothing seen changes, and the
    // count moves as passing it over moves it.
    const Seen before = seen(r);
    const std::int16_t count = r.clock->TopmostTicks;
    r.session.dispatch([&] { r.clock->Timer1_Timer(); });
    EXPECT_EQ(seen(r), before) << c.h << ":" << c.m << ":" << c.s;
    EXPECT_EQ(r.clock->TopmostTicks, count % 100 + 1);
  }
}

TEST(ReminderIdleTicks, ARestingClockShowsTheNewMinuteAtItsTick) {
  Rig every, resting;
  resting.sim.tell_activity(true);
  every.open_at(9, 58, 50);
  resting.open_at(9, 58, 50);
  // Both through two minute changes and the hourly flash, side by side.
  for (int t = 0; t < 100000; ++t) {
    every.sim.advance(1);
    resting.sim.advance(1);
    ASSERT_EQ(seen(every), seen(resting)) << t << " ms after 09:58:50";
  }
  EXPECT_EQ(resting.clock->Label1.Caption(), "10:00");
  // Between the minute changes and outside the flash it hardly wakes.
  EXPECT_LT(resting.sim.ticks_fired() * 2, every.sim.ticks_fired());
}

}  // namespace
