// Once per press: what the polling ticks see, and when the hotkey acts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "annotate/press_once.h"

namespace {

TEST(PressOnce, ActsOnTheFirstTickOfEachPress) {
  struct Case {
    const char* what;
    std::string ticks;  // keys down ('1') or up ('0') at each tick
    std::string acts;   // where the hotkey acts
  };
  const std::vector<Case> cases{
      {"a tap seen by one tick", "00100", "00100"},
      {"a press held over many ticks", "0111110", "0100000"},
      {"two presses with a tick between", "0110110", "0100100"},
      {"held from the first tick", "1110", "1000"},
      {"never pressed", "0000", "0000"},
  };
  for (const Case& c : cases) {
    annotate::PressOnce key;
    std::string acts;
    for (char t : c.ticks) acts += key.pressed(t == '1') ? '1' : '0';
    EXPECT_EQ(acts, c.acts) << c.what;
  }
}

}  // namespace
