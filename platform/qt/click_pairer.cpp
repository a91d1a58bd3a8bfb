#include "platform/qt/click_pairer.h"

#include <cstdlib>

namespace platform_qt {

bool ClickPairer::pairs(const Press& p) {
  bool paired = false;
  if (last_begins_pair_ && last_.window == p.window && last_.button == p.button) {
    // Unsigned difference: the server's stamps wrap after 49 days.
    const std::uint32_t server_gap = p.server_ms - last_.server_ms;
    const std::int64_t taken_gap = p.taken_ms - last_.taken_ms;
    const int distance = std::abs(p.x - last_.x) + std::abs(p.y - last_.y);
    const bool none_between =
        p.desktop_presses == 0 || last_.desktop_presses == 0 || p.desktop_presses == last_.desktop_presses + 1;
    paired = none_between && server_gap <= static_cast<std::uint32_t>(limits_.interval_ms) && taken_gap >= 0 &&
             taken_gap <= limits_.interval_ms + limits_.intake_lag_ms && distance <= limits_.distance_px;
  }
  last_ = p;
  last_begins_pair_ = !paired;
  return paired;
}

void ClickPairer::forget(const void* window) {
  if (last_.window == window) {
    last_ = Press{};
    last_begins_pair_ = false;
  }
}

}  // namespace platform_qt
