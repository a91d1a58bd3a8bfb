#pragma once
// Key state as a poller sees it, kept from press and release events: a key
// counts as down at a poll when it is down then or was pressed since the
// previous poll, so a tap shorter than the polling interval is seen, once.
// Both backends keep their keys (and mouse buttons) in one of these.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

namespace platform {

class KeyPoll {
 public:
  // Asks closer together than this to the first ask of a poll belong to that
  // poll and get its answers (a hotkey tick asks for many keys in a row);
  // well below any polling interval.
  static constexpr std::int64_t kPollGroupMs = 20;

  explicit KeyPoll(std::size_t codes) : keys_(codes) {}

  // From the key's events; times in monotonic milliseconds.  Releases of
  // keys that are not down do nothing (servers send stray ones).
  void press(std::size_t code, std::int64_t now_ms);
  void release(std::size_t code);
  // The state read from the system (at start, after a mapping change): no
  // press is counted.
  void set_down(std::size_t code, bool down);
  void release_all();

  // The poller's answer for the key at `now_ms`.
  bool ask(std::size_t code, std::int64_t now_ms);
  // Presses seen so far (autorepeat and set_down not counted).
  std::uint64_t presses(std::size_t code) const { return code < keys_.size() ? keys_[code].presses : 0; }
  // A poll begun now would find every key up: none is down, none was
  // pressed since the latest poll began.  Asks nothing (no poll begins).
  bool at_rest() const;

 private:
  static constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::min();
  struct Key {
    bool down = false;
    bool down_unannounced = false;  // down by set_down, no press event seen yet
    std::uint64_t presses = 0;
    std::uint64_t presses_answered = 0;  // presses already reported to a poll
    std::int64_t last_press_ms = kNever;
    std::uint64_t answered_in_poll = 0;  // 0: never
    bool answer = false;
  };
  std::vector<Key> keys_;
  std::uint64_t poll_ = 0;  // polls begun so far
  std::int64_t poll_start_ms_ = kNever;
  std::int64_t previous_poll_start_ms_ = kNever;
};

}  // namespace platform
