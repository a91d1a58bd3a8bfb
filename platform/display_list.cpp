#include "platform/display_list.h"

#include <algorithm>

namespace platform {

RectPx RectPx::intersected(const RectPx& o) const {
  const int l = std::max(x, o.x), t = std::max(y, o.y);
  const int r = std::min(x + width, o.x + o.width), b = std::min(y + height, o.y + o.height);
  if (r <= l || b <= t) return RectPx{l, t, 0, 0};
  return RectPx{l, t, r - l, b - t};
}

RectPx RectPx::united(const RectPx& o) const {
  if (empty()) return o;
  if (o.empty()) return *this;
  const int l = std::min(x, o.x), t = std::min(y, o.y);
  const int r = std::max(x + width, o.x + o.width), b = std::max(y + height, o.y + o.height);
  return RectPx{l, t, r - l, b - t};
}

}  // namespace platform
