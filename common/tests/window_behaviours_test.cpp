#include <gtest/gtest.h>

#include "common/window_behaviours.h"
#include "platform/sim/sim_platform.h"
#include "runtime/form.h"
#include "runtime/session.h"

namespace {

class GripForm : public runtime::Form {
 public:
  explicit GripForm(runtime::Session& s) : Form(s, "GripForm") {
    BorderStyle(0);
    Caption("grip");
    Move(3000, 3000, 2460, 1005);
    Label1.Move(0, 0, 2460, 1005);
    common::make_grip(Label1, drag, *this);
  }
  runtime::Label Label1{*this, "Label1"};
  common::DragState drag;
};

struct DragTest : ::testing::Test {
  platform_sim::SimPlatform sim;
  runtime::Session session{sim};
  runtime::FormRef<GripForm> form{[this] { return std::make_unique<GripForm>(session); }};
};

TEST_F(DragTest, EveryButtonDragsAndOnlyWhilePressed) {
  struct Case {
    const char* what;
    int button;  // 0: no press at all
    double dx, dy;
    double want_dx, want_dy;
  };
  const Case cases[] = {
      {"left, (+300, -150)", platform::kLeftButton, 300, -150, 300, -150},
      {"right button", platform::kRightButton, 300, -150, 300, -150},
      {"middle button", platform::kMiddleButton, -600, 450, -600, 450},
      {"no button held", 0, 300, -150, 0, 0},
  };
  for (const Case& c : cases) {
    form->Move(3000, 3000);
    form->Show();
    auto* v = sim.find_view("grip");
    ASSERT_NE(v, nullptr);
    const double x0 = 100.0 / 15, y0 = 30.0 / 15;  // pressed 100 twips into the grip
    if (c.button) sim.mouse_down(*v, c.button, x0, y0);
    // The grip moves with the window, so the pointer's position relative to
    // the grip is the press point plus the pointer's travel minus the window's.
    sim.mouse_move(*v, x0 + c.dx / 15, y0 + c.dy / 15);
    if (c.button) sim.mouse_up(*v, c.button, x0, y0);
    EXPECT_EQ(form->Left(), 3000 + c.want_dx) << c.what;
    EXPECT_EQ(form->Top(), 3000 + c.want_dy) << c.what;
    EXPECT_EQ(form->drag.Dragging, 0) << c.what;
  }
  // After the release a move does nothing.
  auto* v = sim.find_view("grip");
  sim.mouse_move(*v, 50, 50);
  EXPECT_EQ(form->Left(), 3000);
}

TEST_F(DragTest, LeftIsWrittenBeforeTopIsRead) {
  // Single precision: GrabX 0.1 does not survive exactly.
  common::DragState s;
  common::drag_mouse_down(s, 0.1f, 0.2f);
  form->Move(1500, 1500);
  common::drag_mouse_move(s, *form, 300.1f, 150.2f);
  EXPECT_EQ(form->Left(), 1800);
  EXPECT_EQ(form->Top(), 1650);
}

TEST(CursorCompare, AllFourBoundsInclusive) {
  struct Case {
    float x, y;
    bool over;
  };
  // A window at (268, -102) px, 830 x 104.
  for (const Case& c : {Case{268, 0, true}, Case{1098, 0, true}, Case{267, 0, false}, Case{1099, 0, false},
                        Case{500, 2, true}, Case{500, 3, false}, Case{500, -102, true}}) {
    EXPECT_EQ(common::point_in_inclusive(c.x, c.y, 268, -102, 830, 104), c.over) << c.x << "," << c.y;
  }
}

TEST(KeepOnTop, LogsTheCallsAndKeepsGeometry) {
  platform_sim::SimPlatform sim;
  runtime::Session session(sim);
  runtime::FormRef<GripForm> f{[&] { return std::make_unique<GripForm>(session); }};
  f->Move(-3000, -1530);
  const auto before = f->view()->geometry();
  common::keep_on_top(*f);
  common::not_topmost(*f);
  common::make_see_through(*f, 0xFF, 0, platform::kColourKey);
  EXPECT_EQ(f->view()->geometry(), before);
  const auto top = sim.calls_of("topmost");
  ASSERT_EQ(top.size(), 1u);
  EXPECT_EQ(sim.calls_of("not-topmost").size(), 1u);
  ASSERT_EQ(sim.calls_of("layered").size(), 1u);
  EXPECT_EQ(sim.calls_of("layered")[0].detail, "key=0000FF alpha=0 flags=1");
}

}  // namespace
