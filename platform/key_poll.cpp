#include "platform/key_poll.h"

namespace platform {

void KeyPoll::press(std::size_t code, std::int64_t now_ms) {
  if (code >= keys_.size()) return;
  Key& k = keys_[code];
  // Autorepeat and a second keyboard holding the same key are not new
  // presses; the press of a key the system already reported down (read
  // just after it happened, its event still on the way) is.
  if (k.down && !k.down_unannounced) return;
  k.down = true;
  k.down_unannounced = false;
  ++k.presses;
  k.last_press_ms = now_ms;
}

void KeyPoll::release(std::size_t code) {
  if (code < keys_.size()) keys_[code].down = keys_[code].down_unannounced = false;
}

void KeyPoll::set_down(std::size_t code, bool down) {
  if (code >= keys_.size()) return;
  Key& k = keys_[code];
  if (down && !k.down) k.down_unannounced = true;
  if (!down) k.down_unannounced = false;
  k.down = down;
}

void KeyPoll::release_all() {
  for (Key& k : keys_) k.down = k.down_unannounced = false;
}

bool KeyPoll::ask(std::size_t code, std::int64_t now_ms) {
  if (poll_ == 0 || now_ms - poll_start_ms_ >= kPollGroupMs) {
    previous_poll_start_ms_ = poll_start_ms_;
    poll_start_ms_ = now_ms;
    ++poll_;
  }
  if (code >= keys_.size()) return false;
  Key& k = keys_[code];
  if (k.answered_in_poll == poll_) return k.answer;
  // A press counts once, and only if it came after the previous poll began:
  // a letter typed long ago that no poll asked about is not a tap now.
  const bool pressed_since = k.presses != k.presses_answered && k.last_press_ms >= previous_poll_start_ms_;
  k.presses_answered = k.presses;
  k.answer = k.down || pressed_since;
  k.answered_in_poll = poll_;
  return k.answer;
}

bool KeyPoll::at_rest() const {
  for (const Key& k : keys_) {
    if (k.down) return false;
    if (k.presses != k.presses_answered && k.last_press_ms >= poll_start_ms_) return false;
  }
  return true;
}

}  // namespace platform
