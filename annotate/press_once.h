#pragma once
// A hotkey that acts once per press instead of on every polling tick while
// its keys are held: a key that toggles or takes something away must not
// act again just because a normal press outlasts one tick.
#include <cstdint>

namespace annotate {

class PressOnce {
 public:
  // Called on every polling tick with whether the hotkey's keys are down
  // (the platform reports a tap that fell between two ticks as down, once)
  // and how many times its letter has gone down so far (the platform's
  // count).  True on the first tick that sees the keys down after one that
  // did not, and on a tick that finds the letter pressed anew though the
  // keys looked held at both ticks (let go and pressed again in between).
  // Keys still held after a modal box (no tick polled meanwhile) do not act
  // again.  Two presses between the same two ticks act once.
  bool pressed(bool down, std::uint64_t letter_presses) {
    const bool again = letter_presses != presses_seen_;
    const bool first = down && (!held_ || again);
    held_ = down;
    presses_seen_ = letter_presses;
    return first;
  }
  // A tick that finds the keys up and the letter's count at
  // `letter_presses` changes nothing here.
  bool settled(std::uint64_t letter_presses) const { return !held_ && letter_presses == presses_seen_; }

 private:
  bool held_ = false;
  std::uint64_t presses_seen_ = 0;
};

}  // namespace annotate
