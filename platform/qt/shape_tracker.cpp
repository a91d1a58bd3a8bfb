#include "platform/qt/shape_tracker.h"

namespace platform_qt {

void ShapeTracker::changed(const QRegion& area, Change change, const QRect& whole) {
  if (whole_ || area.isEmpty()) return;
  // (QRegion::contains(QRect) only says that the two overlap.)
  if ((QRegion(whole) - area).isEmpty()) {
    whole_ = true;
    adds_ = changes_ = QRegion();
  } else if (change == Change::OnlyAdds) {
    adds_ += area;
  } else {
    changes_ += area;
  }
}

void ShapeTracker::replace_whole() {
  whole_ = true;
  adds_ = changes_ = QRegion();
}

ShapeTracker::Plan ShapeTracker::take() {
  Plan plan;
  if (whole_) {
    plan.kind = Plan::Kind::Whole;
  } else if (!adds_.isEmpty() || !changes_.isEmpty()) {
    plan.kind = Plan::Kind::Update;
    plan.gone = changes_;
    plan.recheck = adds_ + changes_;
  }
  adds_ = changes_ = QRegion();
  whole_ = false;
  dirty_ = false;
  return plan;
}

}  // namespace platform_qt
