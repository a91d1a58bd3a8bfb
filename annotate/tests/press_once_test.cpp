// Once per press: what the polling ticks see, and when the hotkey acts.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "annotate/press_once.h"

namespace {

TEST(PressOnce, ActsOnTheFirstTickOfEachPress) {
  struct Case {
    const char* what;
    std::string down;     // the keys at each tick: down ('1') or up ('0')
    std::string presses;  // the letter's press count at each tick
    std::string acts;     // where the hotkey acts
  };
  const std::vector<Case> cases{
      {"a tap seen by one tick", "00100", "00111", "00100"},
      {"a press held over many ticks", "0111110", "0111111", "0100000"},
      {"two presses with a tick between", "0110110", "0111222", "0100100"},
      {"let go and pressed again between two ticks", "01110", "01222", "01100"},
      {"held from the first tick", "1110", "1111", "1000"},
      {"the letter held before Ctrl and Alt", "0011", "1111", "0010"},
      {"never pressed", "0000", "0000", "0000"},
  };
  for (const Case& c : cases) {
    annotate::PressOnce key;
    std::string acts;
    for (std::size_t i = 0; i < c.down.size(); ++i)
      acts += key.pressed(c.down[i] == '1', static_cast<std::uint64_t>(c.presses[i] - '0')) ? '1' : '0';
    EXPECT_EQ(acts, c.acts) << c.what;
  }
}

}  // namespace
