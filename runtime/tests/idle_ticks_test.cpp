// Idle ticks: a timer whose ticks would change nothing rests, and every
// tick that does run comes at the time it would have come without resting.
#include <gtest/gtest.h>

#include <vector>

#include "platform/sim/sim_platform.h"
#include "runtime/form.h"
#include "runtime/session.h"
#include "test_forms.h"

using runtime::FormRef;
using runtime::Timer;
using runtime_test::ProbeForm;

namespace {

struct IdleTicks : ::testing::Test {
  platform_sim::SimPlatform sim;
  runtime::Session session{sim};
  FormRef<ProbeForm> probe{[this] { return std::make_unique<ProbeForm>(session); }};
  std::vector<std::int64_t> ran;      // times OnTimer ran
  int idle = 0;                       // what idle_ticks answers
  int passed_over = 0;                // what pass_over was given, summed

  void SetUp() override {
    sim.tell_activity(true);
    probe->Timer1.OnTimer = [this] { ran.push_back(sim.now_ms()); };
    probe->Timer1.PassOverIdleTicks([this] { return idle; }, [this](int n) { passed_over += n; });
    probe->Timer1.Enabled(true);
  }
};

TEST_F(IdleTicks, ARestingTimerWakesNobodyAndResumesOnItsBeat) {
  idle = Timer::kIdleUntilWoken;
  sim.advance(1000);
  EXPECT_TRUE(ran.empty());
  // One tick looked at the question; none since.
  EXPECT_EQ(sim.ticks_fired(), 1u);
  idle = 0;
  sim.set_cursor_px(5, 5);  // activity at 1000: the next tick is at 1100
  sim.advance(250);
  EXPECT_EQ(ran, (std::vector<std::int64_t>{1100, 1200}));
  EXPECT_EQ(passed_over, 10);  // 100 ... 1000
}

TEST_F(IdleTicks, ACountedRestEndsAtTheTickThatMatters) {
  // Table: ticks idle from the first one on -> when the first tick runs.
  const struct {
    int idle;
    std::int64_t first_run_ms;
    std::uint64_t fired_before_it;
  } cases[] = {{0, 100, 0}, {1, 200, 1}, {3, 400, 1}, {7, 800, 1}};
  for (const auto& c : cases) {
    platform_sim::SimPlatform s;
    s.tell_activity(true);
    runtime::Session sess{s};
    FormRef<ProbeForm> p{[&] { return std::make_unique<ProbeForm>(sess); }};
    std::vector<std::int64_t> runs;
    int left = c.idle, over = 0;
    p->Timer1.OnTimer = [&] { runs.push_back(s.now_ms()); };
    // Idle for c.idle ticks, then every tick matters.
    p->Timer1.PassOverIdleTicks([&] { return std::exchange(left, 0); }, [&](int n) { over += n; });
    p->Timer1.Enabled(true);
    s.advance(c.first_run_ms - 1);
    EXPECT_TRUE(runs.empty()) << c.idle;
    EXPECT_EQ(s.ticks_fired(), c.fired_before_it) << c.idle;
    s.advance(1);
    EXPECT_EQ(runs, (std::vector<std::int64_t>{c.first_run_ms})) << c.idle;
    EXPECT_EQ(over, c.idle) << c.idle;
  }
}

TEST_F(IdleTicks, AnyHandledEventEndsTheRest) {
  idle = Timer::kIdleUntilWoken;
  sim.advance(450);
  idle = 0;
  session.dispatch([] {});  // a click, say, at 450
  sim.advance(100);
  EXPECT_EQ(ran, (std::vector<std::int64_t>{500}));
}

TEST_F(IdleTicks, WithoutActivityFromThePlatformEveryTickRuns) {
  sim.tell_activity(false);
  idle = Timer::kIdleUntilWoken;
  sim.advance(300);
  EXPECT_EQ(ran, (std::vector<std::int64_t>{100, 200, 300}));
  EXPECT_EQ(passed_over, 0);
}

TEST_F(IdleTicks, ARestingTimerStillStopsAndRestarts) {
  idle = Timer::kIdleUntilWoken;
  sim.advance(150);
  probe->Timer1.Enabled(false);
  EXPECT_EQ(sim.active_timers(), 0);
  idle = 0;
  probe->Timer1.Enabled(true);  // at 150: counts afresh
  sim.advance(100);
  EXPECT_EQ(ran, (std::vector<std::int64_t>{250}));
}

}  // namespace
