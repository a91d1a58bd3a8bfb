#include <gtest/gtest.h>

#include "platform/sim/sim_platform.h"
#include "runtime/datetime.h"
#include "runtime/random.h"
#include "runtime/session.h"
#include "runtime/skip.h"

namespace {

TEST(FormatTest, ClockPatterns) {
  runtime::DateTime t{2026, 12, 24, 9, 5, 7, 0};
  EXPECT_EQ(runtime::Format(t, "hh:mm"), "09:05");
  EXPECT_EQ(runtime::Format(t, "hh:mm:ss"), "09:05:07");
  EXPECT_EQ(runtime::Format(t, "yyyy-mm-dd"), "2026-12-24");
  EXPECT_EQ(runtime::Format(runtime::DateTime{2026, 1, 1, 0, 0, 0, 0}, "hh:mm:ss"), "00:00:00");
}

TEST(RandomTest, SingleInUnitIntervalAndReseedable) {
  runtime::RandomGenerator a, b;
  for (int i = 0; i < 100000; ++i) {
    const float v = a.next();
    ASSERT_GE(v, 0.0f);
    ASSERT_LT(v, 1.0f);
  }
  a.randomize(12345.5);
  b.randomize(12345.5);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(a.next(), b.next());
  b.randomize(777.25);
  EXPECT_NE(a.next(), b.next());
}

TEST(SkipTest, SwallowsOnlyTheRuntimesError) {
  runtime::SkipFailingSteps skip;
  std::vector<int> ran;
  skip([&] { throw base::Error(base::ErrorNumber::kFileNotFound, "x"); });
  skip([&] { ran.push_back(2); });
  EXPECT_EQ(skip.failures(), 1);
  EXPECT_EQ(ran, std::vector<int>{2});
  EXPECT_THROW(skip([] { throw runtime::EndProgram{}; }), runtime::EndProgram);
  EXPECT_THROW(skip([] { throw std::logic_error("bug"); }), std::logic_error);
}

TEST(SessionTest, ShellAndPicturesReportTheRuntimesError) {
  platform_sim::SimPlatform sim;
  runtime::Session s(sim);
  sim.add_file("/opt/chalkwise/Lumenpane", true);
  EXPECT_NO_THROW(s.Shell("/opt/chalkwise/Lumenpane"));
  EXPECT_THROW(s.Shell("/opt/chalkwise/missing"), base::Error);
  ASSERT_EQ(sim.started.size(), 1u);
  sim.add_picture("/p/a.bmp", 418, 260);
  EXPECT_EQ(s.LoadPicture("/p/a.bmp").width_px(), 418);
  sim.add_undecodable_picture("/p/bad.jpg");
  EXPECT_THROW(s.LoadPicture("/p/bad.jpg"), base::Error);
  EXPECT_THROW(s.LoadPicture("/p/none.jpg"), base::Error);
  EXPECT_TRUE(s.LoadPicture("").empty());
}

TEST(SessionTest, ScreenInTwipsAndOpenDialogCancel) {
  platform_sim::SimPlatform sim;
  runtime::Session s(sim);
  EXPECT_EQ(s.ScreenWidth(), 20490);
  EXPECT_EQ(s.ScreenHeight(), 11520);
  EXPECT_EQ(s.ShowOpen("t", "a|*.a", "/d"), "");
  sim.file_dialog_answers.push_back(std::string("/d/x.a"));
  EXPECT_EQ(s.ShowOpen("t", "a|*.a", "/d"), "/d/x.a");
  EXPECT_EQ(sim.file_dialogs.back().init_dir, "/d");
}

}  // namespace
