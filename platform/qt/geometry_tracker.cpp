#include "platform/qt/geometry_tracker.h"

namespace platform_qt {

void GeometryTracker::asked(const platform::RectPx& outer) {
  drop_unanswered();
  pending_.push_back(Request{outer, now_ms_()});
  if (pending_.size() > kMaxPending) pending_.pop_front();
  where_ = outer;
}

void GeometryTracker::drop_unanswered() {
  const std::int64_t now = now_ms_();
  while (!pending_.empty() && now - pending_.front().at_ms > kUnansweredMs) pending_.pop_front();
}

GeometryTracker::Verdict GeometryTracker::reported(const platform::RectPx& actual) {
  drop_unanswered();
  if (pending_.empty()) {
    if (actual == where_) return Verdict::Ours;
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
