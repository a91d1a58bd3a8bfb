#pragma once
// A hotkey that acts once per press instead of on every polling tick while
// its keys are held: a key that toggles or takes something away must not
// act again just because a normal press outlasts one tick.
namespace annotate {

class PressOnce {
 public:
  // Called on every polling tick with whether the hotkey's keys are down
  // (the platform reports a tap that fell between two ticks as down, once).
  // True on the first tick that sees them down after one that did not.
  // Keys still held after a modal box (no tick polled meanwhile) do not act
  // again.
  bool pressed(bool down) {
    const bool first = down && !held_;
    held_ = down;
    return first;
  }

 private:
  bool held_ = false;
};

}  // namespace annotate
