// Which presses pair into double clicks: a press against the one before it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/qt/click_pairer.h"

namespace {

using platform_qt::ClickPairer;

int window_a = 0, window_b = 0;

ClickPairer::Limits limits() {
  ClickPairer::Limits l;
  l.interval_ms = 400;
  l.distance_px = 8;
  l.intake_lag_ms = 250;
  return l;
}

ClickPairer::Press first_press() {
  ClickPairer::Press p;
  p.window = &window_a;
  p.button = 1;
  p.server_ms = 10'000;
  p.taken_ms = 50'000;
  p.x = 200;
  p.y = 100;
  p.desktop_presses = 7;
  return p;
}

struct Case {
  std::string name;
  ClickPairer::Press second;  // the press after first_press()
  bool pairs;
};

Case with(std::string name, bool pairs, void (*change)(ClickPairer::Press&)) {
  ClickPairer::Press p = first_press();
  p.server_ms += 150;
  p.taken_ms += 150;
  p.desktop_presses += 1;
  change(p);
  return Case{std::move(name), p, pairs};
}

class ClickPairerTest : public ::testing::TestWithParam<Case> {};

TEST_P(ClickPairerTest, SecondPressAgainstTheFirst) {
  ClickPairer pairer(limits());
  EXPECT_FALSE(pairer.pairs(first_press()));
  EXPECT_EQ(pairer.pairs(GetParam().second), GetParam().pairs);
}

INSTANTIATE_TEST_SUITE_P(
    Presses, ClickPairerTest,
    ::testing::Values(
        with("SoonAtTheSameSpot", true, [](ClickPairer::Press&) {}),
        with("AtTheIntervalsEnd", true, [](ClickPairer::Press& p) { p.server_ms = 10'400; }),
        with("PastTheInterval", false, [](ClickPairer::Press& p) { p.server_ms = 10'401; }),
        with("WithinTheDistance", true, [](ClickPairer::Press& p) { p.x += 5, p.y -= 3; }),
        with("BeyondTheDistance", false, [](ClickPairer::Press& p) { p.x += 5, p.y -= 4; }),
        with("AnotherButton", false, [](ClickPairer::Press& p) { p.button = 2; }),
        with("AnotherWindow", false, [](ClickPairer::Press& p) { p.window = &window_b; }),
        // A click on another program's window came in between.
        with("APressElsewhereBetween", false, [](ClickPairer::Press& p) { p.desktop_presses += 1; }),
        with("DesktopPressesUnknown", true, [](ClickPairer::Press& p) { p.desktop_presses = 0; }),
        // Stamps of a server clock that hardly moved between presses far
        // apart (Xvfb between XTest presses).
        with("ServerClockStoodStill", false, [](ClickPairer::Press& p) { p.server_ms = 10'050, p.taken_ms += 1500; }),
        // The program was busy with the first click and took the second in late.
        with("TakenInSomewhatLate", true, [](ClickPairer::Press& p) { p.taken_ms = 50'000 + 600; }),
        with("TakenInFarTooLate", false, [](ClickPairer::Press& p) { p.taken_ms = 50'000 + 651; })),
    [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

TEST(ClickPairer, ServerStampsThatWrapStillPair) {
  ClickPairer pairer(limits());
  ClickPairer::Press a = first_press();
  a.server_ms = 0xFFFFFF00u;
  ClickPairer::Press b = a;
  b.server_ms = 0x40;  // 0x140 ms later, across the wrap
  b.taken_ms += 0x140;
  b.desktop_presses += 1;
  EXPECT_FALSE(pairer.pairs(a));
  EXPECT_TRUE(pairer.pairs(b));
}

TEST(ClickPairer, AThirdQuickPressBeginsAFreshPair) {
  ClickPairer pairer(limits());
  ClickPairer::Press p = first_press();
  std::vector<bool> got;
  for (int i = 0; i < 4; ++i) {
    got.push_back(pairer.pairs(p));
    p.server_ms += 100;
    p.taken_ms += 100;
    p.desktop_presses += 1;
  }
  EXPECT_EQ(got, (std::vector<bool>{false, true, false, true}));
}

TEST(ClickPairer, AWindowThatGoesPairsNothingAfterwards) {
  ClickPairer pairer(limits());
  ClickPairer::Press p = first_press();
  pairer.pairs(p);
  pairer.forget(&window_a);
  p.server_ms += 100;
  p.taken_ms += 100;
  p.desktop_presses += 1;
  EXPECT_FALSE(pairer.pairs(p));
}

}  // namespace
