#include <gtest/gtest.h>

#include "platform/sim/sim_platform.h"
#include "runtime/form.h"
#include "runtime/session.h"
#include "test_forms.h"

using runtime::FormRef;
using runtime_test::ProbeForm;

namespace {

struct TimerTest : ::testing::Test {
  platform_sim::SimPlatform sim;
  runtime::Session session{sim};
  FormRef<ProbeForm> probe{[this] { return std::make_unique<ProbeForm>(session); }};
  std::vector<std::int64_t> ticks;
};

TEST_F(TimerTest, NeverEarlyAndStopsFromItsOwnCallback) {
  probe->Timer1.OnTimer = [this] {
    ticks.push_back(sim.now_ms());
    if (ticks.size() == 3) probe->Timer1.Enabled(false);
  };
  probe->Timer1.Enabled(true);
  sim.advance(99);
  EXPECT_TRUE(ticks.empty());
  sim.advance(1000);
  EXPECT_EQ(ticks, (std::vector<std::int64_t>{100, 200, 300}));
  EXPECT_EQ(sim.active_timers(), 0);
}

TEST_F(TimerTest, IntervalWriteRestartsTheCount) {
  probe->Timer1.OnTimer = [this] { ticks.push_back(sim.now_ms()); };
  probe->Timer1.Enabled(true);
  sim.advance(150);
  probe->Timer1.Interval(500);
  sim.advance(600);
  EXPECT_EQ(ticks, (std::vector<std::int64_t>{100, 650}));
  probe->Timer1.Interval(0);  // zero stops it
  sim.advance(2000);
  EXPECT_EQ(ticks.size(), 2u);
}

TEST_F(TimerTest, TimersRunOnlyWhileTheFormIsLoaded) {
  int n = 0;
  probe->Timer1.OnTimer = [&] { ++n; };
  probe->Timer1.Enabled(true);
  sim.advance(250);
  session.dispatch([&] { probe.Unload(); });
  sim.advance(1000);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(sim.active_timers(), 0);
}

TEST_F(TimerTest, TimersKeepTickingWhileAMessageBoxIsOpen) {
  int n = 0;
  probe->Timer1.OnTimer = [&] { ++n; };
  probe->Timer1.Enabled(true);
  sim.on_message_box = [&](const platform::MessageBoxRequest&) {
    sim.advance(1000);  // the teacher reads the box for a second
    return platform::MessageResult::Ok;
  };
  session.dispatch([&] { probe->MsgBox("x", runtime::kMsgSystemModal, "t"); });
  EXPECT_EQ(n, 10);
}

TEST_F(TimerTest, EndStopsEverythingAndSkipsTheRestOfTheProcedure) {
  bool after_end = false;
  probe->Timer1.OnTimer = [&] {
    probe->End();
    after_end = true;
  };
  probe->Timer1.Enabled(true);
  probe->Show();
  sim.advance(100);
  EXPECT_FALSE(after_end);
  EXPECT_TRUE(session.ended());
  EXPECT_TRUE(sim.quit_called());
}

TEST_F(TimerTest, EndInsideAModalBoxUnwindsTheOuterProcedure) {
  bool after_box = false;
  probe->Timer1.OnTimer = [&] { probe->End(); };
  probe->Timer1.Enabled(true);
  sim.on_message_box = [&](const platform::MessageBoxRequest&) {
    sim.advance(200);
    return platform::MessageResult::Ok;
  };
  session.dispatch([&] {
    probe->MsgBox("x", runtime::kMsgOkOnly, "t");
    after_box = true;
  });
  EXPECT_FALSE(after_box);
  EXPECT_TRUE(session.ended());
}

TEST_F(TimerTest, LastFormUnloadedEndsTheProgram) {
  session.start([&] { probe->Show(); });
  EXPECT_FALSE(sim.quit_called());
  session.dispatch([&] { probe.Unload(); });
  EXPECT_TRUE(sim.quit_called());
}

}  // namespace
