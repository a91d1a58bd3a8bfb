#pragma once
// A touch panel's contacts as the left mouse button, as a tap or a stroke
// on a touch screen works like a click or a drag: the button is down while
// any finger touches.  Touch ids are the server's; an end of a touch never
// begun (one that began before we listened) changes nothing.
#include <cstdint>
#include <set>

namespace platform_qt {

class TouchButton {
 public:
  // True when the left button goes down with this touch.
  bool begin(std::uint32_t touch_id) {
    const bool was_up = touches_.empty();
    touches_.insert(touch_id);
    return was_up;
  }
  // True when the left button comes up with this touch.
  bool end(std::uint32_t touch_id) { return touches_.erase(touch_id) == 1 && touches_.empty(); }
  bool down() const { return !touches_.empty(); }

 private:
  std::set<std::uint32_t> touches_;
};

}  // namespace platform_qt
