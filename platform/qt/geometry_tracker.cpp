#include "platform/qt/geometry_tracker.h"

namespace platform_qt {

void GeometryTracker::asked(const platform::RectPx& outer) {
  drop_unanswered();
  pending_.push_back(Request{outer, now_ms_()});
  if (pending_.size() > kMaxPending) pending_.pop_front();
  recent_.push_back(pending_.back());
  if (recent_.size() > kMaxPending) recent_.pop_front();
  where_ = outer;
}

void GeometryTracker::drop_unanswered() {
  const std::int64_t now = now_ms_();
  while (!pending_.empty() && now - pending_.front().at_ms > kUnansweredMs) pending_.pop_front();
  while (!recent_.empty() && now - recent_.front().at_ms > kUnansweredMs) recent_.pop_front();
}

bool GeometryTracker::asked_lately(const platform::RectPx& outer) const {
  bool place = false, size = false;
  for (const Request& r : recent_) {
    place = place || (r.outer.x == outer.x && r.outer.y == outer.y);
    size = size || (r.outer.width == outer.width && r.outer.height == outer.height);
  }
  return place && size;
}

GeometryTracker::Verdict GeometryTracker::reported(const platform::RectPx& actual) {
  drop_unanswered();
  if (pending_.empty()) {
    if (actual == where_) return Verdict::Ours;
    if (asked_lately(actual)) return Verdict::Late;
    where_ = actual;
    return Verdict::Foreign;
  }
  if (actual == pending_.back().outer) {
    pending_.clear();
    where_ = actual;
    return Verdict::Ours;
  }
  for (auto it = pending_.begin(); it != pending_.end(); ++it) {
    if (it->outer == actual) {
      pending_.erase(pending_.begin(), it + 1);
      return Verdict::OnTheWay;
    }
  }
  if (asked_lately(actual)) return Verdict::Late;
  // Requests are answered in order: this answers the oldest one waiting.
  pending_.pop_front();
  if (pending_.empty()) where_ = actual;
  return Verdict::Placed;
}

void GeometryTracker::answered(const platform::RectPx& actual) {
  drop_unanswered();
  if (!pending_.empty() && actual == pending_.back().outer) {
    pending_.clear();
    where_ = actual;
  }
}

}  // namespace platform_qt
