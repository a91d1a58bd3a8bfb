// What of a key-colour window's shape is sent again: changes noted since
// the last send, and the plan they make.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/qt/shape_tracker.h"

namespace {

using platform_qt::ShapeTracker;
using Change = ShapeTracker::Change;
using Kind = ShapeTracker::Plan::Kind;

const QRect kWhole(0, 0, 100, 80);

struct Note {
  QRect area;  // empty: replace the whole shape
  Change change = Change::Any;
};

struct Case {
  std::string name;
  bool sent_before;  // a first plan was taken before the notes
  std::vector<Note> notes;
  Kind kind;
  QRegion gone, recheck;
};

class ShapeTrackerTest : public ::testing::TestWithParam<Case> {};

TEST_P(ShapeTrackerTest, PlanFollowsWhatChanged) {
  ShapeTracker shapes;
  if (GetParam().sent_before) shapes.take();
  for (const Note& n : GetParam().notes) {
    if (n.area.isEmpty()) {
      shapes.replace_whole();
    } else {
      shapes.changed(QRegion(n.area), n.change, kWhole);
    }
  }
  const ShapeTracker::Plan plan = shapes.take();
  EXPECT_EQ(plan.kind, GetParam().kind);
  if (plan.kind == Kind::Update) {
    EXPECT_EQ(plan.gone, GetParam().gone);
    EXPECT_EQ(plan.recheck, GetParam().recheck);
  }
  // Once taken, nothing is left to send.
  EXPECT_EQ(shapes.take().kind, Kind::Nothing);
}

const QRect kStroke(10, 10, 5, 5), kErased(40, 20, 10, 10);

INSTANTIATE_TEST_SUITE_P(
    Sequences, ShapeTrackerTest,
    ::testing::Values(
        Case{"NeverSentGoesWhole", false, {{kStroke, Change::OnlyAdds}}, Kind::Whole, {}, {}},
        Case{"NothingChanged", true, {}, Kind::Nothing, {}, {}},
        Case{"InkOnlyAdds", true, {{kStroke, Change::OnlyAdds}}, Kind::Update, QRegion(), QRegion(kStroke)},
        Case{"ErasingTakesOutThenRechecks", true, {{kErased, Change::Any}}, Kind::Update, QRegion(kErased), QRegion(kErased)},
        Case{"BothTogether", true, {{kStroke, Change::OnlyAdds}, {kErased, Change::Any}}, Kind::Update, QRegion(kErased),
             QRegion(kStroke) + QRegion(kErased)},
        Case{"AChangeOverTheWholeCanvasGoesWhole", true, {{kStroke, Change::OnlyAdds}, {kWhole, Change::Any}}, Kind::Whole,
             {}, {}},
        Case{"ANewCanvasGoesWhole", true, {{kStroke, Change::OnlyAdds}, {QRect(), Change::Any}}, Kind::Whole, {}, {}}),
    [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

TEST(ShapeTracker, DirtyOnlyWhenTheViewSaysSoAndCleanAfterTheSend) {
  ShapeTracker shapes;
  shapes.take();
  shapes.changed(QRegion(kStroke), Change::OnlyAdds, kWhole);
  EXPECT_FALSE(shapes.dirty());
  shapes.mark_dirty();
  EXPECT_TRUE(shapes.dirty());
  shapes.take();
  EXPECT_FALSE(shapes.dirty());
}

}  // namespace
