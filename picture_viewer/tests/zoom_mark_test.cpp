// Moving, zoom by the border, restore, frame marking and the help panel.
#include <gtest/gtest.h>

#include <algorithm>
#include <variant>

#include "viewer_harness.h"

namespace picture_viewer::testing {
namespace {

class ViewerWithPicture : public ::testing::Test {
 protected:
  void SetUp() override {
    v.use_worked_example_frame();
    v.sim.add_picture("/pictures/p.jpg", 2000, 1500);
    v.start("/pictures/p.jpg");
    ASSERT_TRUE(v.loaded());
  }
  FORM1& f() { return v.f(); }
  Viewer v;
};

// ---------------------------------------------------------------- moving

TEST_F(ViewerWithPicture, EveryGripMovesTheWindowByThePointersDelta) {
  struct Grip {
    const char* what;
    double x, y;  // client twips of the press
    int button;
  };
  for (const Grip g : {Grip{"picture, right button", 3000, 3000, platform::kRightButton},
                       Grip{"picture, left button", 1500, 900, platform::kLeftButton},
                       Grip{"bar", 6000, f().Frame2.Top() + 200, platform::kLeftButton},
                       Grip{"bar, middle button", 6000, f().Frame2.Top() + 200, platform::kMiddleButton}}) {
    const double left = f().Left(), top = f().Top();
    v.down(g.x, g.y, g.button);
    v.move(g.x + 300, g.y - 150);
    v.up(g.x + 300, g.y - 150, g.button);
    EXPECT_DOUBLE_EQ(f().Left(), left + 300) << g.what;
    EXPECT_DOUBLE_EQ(f().Top(), top - 150) << g.what;
    EXPECT_EQ(f().Drag.Dragging, 0) << g.what;
  }
}

TEST(ViewerDrag, AtAHalfPixelPlaceThePressedPointStaysUnderThePointer) {
  // An 800 x 600 picture, the window at Top 862.5 and Left 5437.5 twips
  // (half pixels); three drags of (-10, +5) pixels on the picture, the
  // pointer's client position measured from where the window stands, as the
  // real backend does.
  Viewer v;
  v.sim.add_picture("/pictures/p.bmp", 800, 600);
  v.start("/pictures/p.bmp");
  ASSERT_TRUE(v.loaded());
  v.session.dispatch([&] { v.f().Move(5437.5, 862.5); });
  const platform::FrameExtentsPx frame = v.view().frame_extents();
  auto origin = [&] {
    const auto g = v.view().geometry();
    return platform::PointPx{g.x + frame.left, g.y + frame.top};
  };
  const auto start = v.view().geometry();
  int sx = origin().x + 300, sy = origin().y + 200;  // the pointer, screen pixels
  for (int drag = 0; drag < 3; ++drag) {
    const platform::PointPx pressed{sx - origin().x, sy - origin().y};
    v.sim.mouse_down(v.view(), platform::kLeftButton, pressed.x, pressed.y);
    for (int step = 0; step < 5; ++step) {
      sx -= 2;
      sy += 1;
      v.sim.mouse_move(v.view(), sx - origin().x, sy - origin().y);
      EXPECT_EQ(sx - origin().x, pressed.x) << "drag " << drag << " step " << step;
      EXPECT_EQ(sy - origin().y, pressed.y) << "drag " << drag << " step " << step;
    }
    v.sim.mouse_up(v.view(), platform::kLeftButton, sx - origin().x, sy - origin().y);
  }
  EXPECT_EQ(v.view().geometry().x - start.x, -30);
  EXPECT_EQ(v.view().geometry().y - start.y, 15);
}

TEST_F(ViewerWithPicture, MovingWithNoButtonHeldDoesNothing) {
  const auto g = v.view().geometry();
  v.move(3000, 3000);
  v.move(3600, 2400);
  EXPECT_EQ(v.view().geometry(), g);
}

TEST_F(ViewerWithPicture, InMarkingModeThePictureDrawsAndTheBarStillMoves) {
  v.click(f().Command5);
  const auto g = v.view().geometry();
  v.drag(3000, 3000, 4500, 4000);
  EXPECT_EQ(v.view().geometry(), g);
  const double left = f().Left();
  v.drag(6000, f().Frame2.Top() + 200, 6300, f().Frame2.Top() + 200);
  EXPECT_DOUBLE_EQ(f().Left(), left + 300);
}

// ---------------------------------------------------------------- zoom and restore

TEST_F(ViewerWithPicture, ZoomStretchesAndRestoreReturnsToTheFittedSizeCentred) {
  v.user_size(9000, 9000);
  EXPECT_DOUBLE_EQ(f().Image1.Width(), 9000 - 120);
  EXPECT_DOUBLE_EQ(f().Image1.Height(), 9000 - 450 - 420);
  EXPECT_TRUE(f().Image1.Stretch());
  ASSERT_TRUE(f().Command4.Enabled());
  v.click(f().Command4);
  EXPECT_FALSE(f().Command4.Enabled());
  EXPECT_NEAR(f().Image1.Width(), 14200, 1e-3);
  EXPECT_DOUBLE_EQ(f().Image1.Height(), 10650);
  EXPECT_NEAR(f().Left(), 3085, 1e-3);
  EXPECT_DOUBLE_EQ(f().Top(), 0);
}

TEST_F(ViewerWithPicture, RestoreDisabledByItsOwnClickHandsTheFocusOn) {
  v.user_size(9000, 9000);
  v.click(f().Command4);
  ASSERT_FALSE(f().Command4.Enabled());
  // The click gave 复原 the focus, its handler disabled it: the focus (and
  // its rectangle) moves to the next button, 画框.
  EXPECT_FALSE(f().Command4.has_focus());
  EXPECT_TRUE(f().Command5.has_focus());
  for (const platform::DisplayItem& item : v.view().content())
    if (const auto* b = std::get_if<platform::ButtonItem>(&item.body))
      EXPECT_EQ(b->focused, b->caption == "画框") << b->caption;
}

TEST_F(ViewerWithPicture, RestoreDoesNotApplyTheToolbarRule) {
  Viewer w;
  w.sim.add_process("tutorbar");
  w.start();
  EXPECT_DOUBLE_EQ(w.f().Top(), 600);
  w.user_size(9000, 6000);
  w.click(w.f().Command4);
  EXPECT_NEAR(w.f().Top(), (11520 - w.f().Height()) / 2, 1e-3);
}

TEST_F(ViewerWithPicture, TheRestoreButtonFollowsItsTable) {
  Viewer w;  // the sample: a fitted size that is whole pixels
  w.use_worked_example_frame();
  w.start();
  FORM1& g = w.f();
  EXPECT_FALSE(g.Command4.Enabled()) << "design";
  w.user_size(9000, 6000);
  EXPECT_TRUE(g.Command4.Enabled()) << "resize";
  w.user_size(6270 + 120, 3900 + 450 + 420);
  EXPECT_TRUE(g.Command4.Enabled()) << "a resize back to the fitted size does not disable";
  w.click(g.Command4);
  EXPECT_FALSE(g.Command4.Enabled()) << "restore";
  w.click(g.Command5);
  w.down(1000, 1000);
  EXPECT_TRUE(g.Command4.Enabled()) << "a marking press at the fitted size";
  w.up(1000, 1000);
  w.click(g.Command5);
  EXPECT_FALSE(g.Command4.Enabled()) << "marking off at the fitted size";
  w.user_size(9000, 6000);
  w.click(g.Command5);
  w.click(g.Command5);
  EXPECT_TRUE(g.Command4.Enabled()) << "marking off at another size";
}

TEST_F(ViewerWithPicture, RestoreWhileMarkingEndsMarking) {
  v.click(f().Command5);
  v.drag(3000, 2000, 1000, 500);
  v.click(f().Command6);
  v.click(f().Command4);
  EXPECT_EQ(f().MarkMode, -1);
  EXPECT_EQ(f().DragBlocked, -1);
  EXPECT_EQ(f().Command5.Caption(), "画框");
  for (int i = 0; i <= f().Shape1.UBound(); ++i) EXPECT_FALSE(f().Shape1(i).Visible()) << i;
  EXPECT_FALSE(f().Label8.Visible());
  EXPECT_FALSE(f().Frame1.Visible());
}

// ---------------------------------------------------------------- marking

TEST_F(ViewerWithPicture, MarkingButtonTogglesCaptionPaletteAndPointer) {
  v.click(f().Command5);
  EXPECT_EQ(f().Command5.Caption(), "去框");
  EXPECT_EQ(f().MarkMode, 1);
  EXPECT_EQ(f().DragBlocked, 1);
  EXPECT_EQ(f().Image1.MousePointer(), 2);
  for (auto* l : {&f().Label8, &f().Label9, &f().Label10, &f().Label3}) EXPECT_TRUE(l->Visible());
  v.click(f().Command5);
  EXPECT_EQ(f().Command5.Caption(), "画框");
  EXPECT_EQ(f().MarkMode, -1);
  EXPECT_EQ(f().DragBlocked, -1);
  EXPECT_EQ(f().Image1.MousePointer(), 0);
  for (auto* l : {&f().Label8, &f().Label9, &f().Label10, &f().Label3}) EXPECT_FALSE(l->Visible());
  for (int i = 0; i <= f().Shape1.UBound(); ++i) EXPECT_FALSE(f().Shape1(i).Visible());
}

TEST_F(ViewerWithPicture, ADragDrawsAFrameBetweenTheStartAndThePointer) {
  v.click(f().Command5);
  v.down(3000, 2000);
  EXPECT_EQ(f().DrawStage, 1);
  EXPECT_EQ(f().Image1.MousePointer(), 5);
  EXPECT_TRUE(f().Shape2.Visible());
  EXPECT_DOUBLE_EQ(f().Shape2.Left(), 2997);
  EXPECT_DOUBLE_EQ(f().Shape2.Top(), 1997);
  v.move(1000, 500);
  v.up(1000, 500);
  const runtime::Shape& s = f().Shape1(0);
  EXPECT_TRUE(s.Visible());
  EXPECT_DOUBLE_EQ(s.Left(), 1000);
  EXPECT_DOUBLE_EQ(s.Top(), 500);
  EXPECT_DOUBLE_EQ(s.Width(), 2000);
  EXPECT_DOUBLE_EQ(s.Height(), 1500);
  EXPECT_EQ(s.BorderColor(), 0x000000FFu);
  EXPECT_FALSE(f().Shape2.Visible());
  EXPECT_EQ(f().DrawStage, 0);
  EXPECT_EQ(f().Image1.MousePointer(), 5) << "kept until marking ends";
}

TEST_F(ViewerWithPicture, TheFrameStopsAtTheBarAndAtTheTopButNotSideways) {
  v.click(f().Command5);
  const double bar = f().Frame2.Top();
  v.down(3000, 2000);
  v.move(-600, bar + 300);  // below the bar and left of the window
  // The press on the picture keeps the moves coming, wherever the pointer is.
  const runtime::Shape& s = f().Shape1(0);
  EXPECT_DOUBLE_EQ(s.Left(), -600);
  EXPECT_DOUBLE_EQ(s.Width(), 3600);
  EXPECT_DOUBLE_EQ(s.Top(), 2000);
  EXPECT_DOUBLE_EQ(s.Top() + s.Height(), bar);
  v.move(f().Width() + 900, -450);  // above the client area, right of it
  EXPECT_DOUBLE_EQ(s.Top(), 0);
  EXPECT_DOUBLE_EQ(s.Height(), 2000);
  EXPECT_DOUBLE_EQ(s.Left(), 3000);
  EXPECT_DOUBLE_EQ(s.Left() + s.Width(), f().Width() + 900);
  v.up(0, 0);
}

bool painted_beneath_picture(platform_sim::SimView& view, const runtime::Shape& s) {
  const auto& content = view.content();
  const platform::RectPx want{static_cast<int>(s.Left() / 15), static_cast<int>(s.Top() / 15),
                              static_cast<int>(s.Width() / 15), static_cast<int>(s.Height() / 15)};
  std::ptrdiff_t shape_at = -1, picture_at = -1;
  for (std::size_t i = 0; i < content.size(); ++i) {
    if (const auto* sh = std::get_if<platform::ShapeItem>(&content[i].body); sh && sh->rect == want) shape_at = i;
    if (std::holds_alternative<platform::PictureItem>(content[i].body) && picture_at < 0) picture_at = i;
  }
  EXPECT_GE(shape_at, 0);
  EXPECT_GE(picture_at, 0);
  return shape_at < picture_at;
}

TEST_F(ViewerWithPicture, SeventeenthFrameGoesBeneathThePictureAndLaterOnesReuseIt) {
  v.click(f().Command5);
  for (int i = 0; i < 16; ++i) v.drag(150 + 300 * i, 150, 300 + 300 * i, 600);
  for (int i = 0; i < 16; ++i) {
    EXPECT_TRUE(f().Shape1(i).Visible()) << i;
    EXPECT_DOUBLE_EQ(f().Shape1(i).Left(), 150 + 300 * i) << i;
  }
  EXPECT_FALSE(f().Shape1(16).Visible());
  v.drag(1500, 3000, 3000, 4500);
  EXPECT_EQ(f().FrameIndex, 16);
  EXPECT_TRUE(f().Shape1(16).Visible());
  EXPECT_DOUBLE_EQ(f().Shape1(16).Left(), 1500);
  v.sim.advance(1);
  EXPECT_TRUE(painted_beneath_picture(v.view(), f().Shape1(16)));
  EXPECT_FALSE(painted_beneath_picture(v.view(), f().Shape1(15)));
  v.drag(4500, 6000, 6000, 7500);
  EXPECT_EQ(f().FrameIndex, 16);
  EXPECT_DOUBLE_EQ(f().Shape1(16).Left(), 4500);
  EXPECT_DOUBLE_EQ(f().Shape1(16).Top(), 6000);
  EXPECT_DOUBLE_EQ(f().Shape1(15).Left(), 150 + 300 * 15);
}

TEST_F(ViewerWithPicture, ColoursApplyToLaterFramesAndResetWhenMarkingEnds) {
  v.click(f().Command5);
  v.drag(300, 300, 900, 900);
  v.click(f().Label9);
  v.drag(1500, 300, 2100, 900);
  v.click(f().Label10);
  v.drag(2700, 300, 3300, 900);
  EXPECT_EQ(f().Shape1(0).BorderColor(), 0x000000FFu);
  EXPECT_EQ(f().Shape1(1).BorderColor(), 0x00FF0000u);
  EXPECT_EQ(f().Shape1(2).BorderColor(), 0x00FF00FFu);
  v.click(f().Command5);
  v.click(f().Command5);
  EXPECT_EQ(f().ColourIndex, 1);
  v.drag(300, 1500, 900, 2100);
  EXPECT_EQ(f().Shape1(0).BorderColor(), 0x000000FFu);
  EXPECT_EQ(f().Shape1(0).BorderWidth(), 2);
}

TEST_F(ViewerWithPicture, TheRightButtonDrawsNothingAndDoesNotMove) {
  v.click(f().Command5);
  f().Command4.Enabled(false);
  const auto g = v.view().geometry();
  v.drag(3000, 2000, 1000, 500, platform::kRightButton);
  EXPECT_EQ(f().FrameIndex, -1);
  for (int i = 0; i <= f().Shape1.UBound(); ++i) EXPECT_FALSE(f().Shape1(i).Visible());
  EXPECT_FALSE(f().Shape2.Visible());
  EXPECT_FALSE(f().Command4.Enabled());
  EXPECT_EQ(v.view().geometry(), g);
}

TEST_F(ViewerWithPicture, FramesStayPutWhenTheWindowIsResized) {
  v.click(f().Command5);
  v.drag(3000, 2000, 1000, 500);
  v.user_size(6000, 5000);
  EXPECT_DOUBLE_EQ(f().Shape1(0).Left(), 1000);
  EXPECT_DOUBLE_EQ(f().Shape1(0).Width(), 2000);
  EXPECT_TRUE(f().Shape1(0).Visible());
}

// ---------------------------------------------------------------- help

TEST_F(ViewerWithPicture, HelpSitsAboveTheBarTakesTheFocusAndCloses) {
  v.user_size(9000, 6000);
  v.click(f().Command6);
  EXPECT_DOUBLE_EQ(f().Label2.Left(), 210);
  EXPECT_DOUBLE_EQ(f().Label2.Top(), f().Frame2.Top() - 2610 - 210);
  EXPECT_DOUBLE_EQ(f().Frame1.Left(), 300);
  EXPECT_DOUBLE_EQ(f().Frame1.Top(), f().Label2.Top() + 30);
  EXPECT_TRUE(f().Label2.Visible());
  EXPECT_TRUE(f().Frame1.Visible());
  EXPECT_TRUE(f().Command2.Visible());
  EXPECT_TRUE(f().Command2.has_focus());
  const auto texts = v.view().texts();
  EXPECT_NE(std::find(texts.begin(), texts.end(), "简要说明"), texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), "5. 点击“退出”按钮退出程序。"), texts.end());
  EXPECT_EQ(f().MarkMode, -1) << "help changes no marking state";
  v.click(f().Command2);
  EXPECT_FALSE(f().Label2.Visible());
  EXPECT_FALSE(f().Frame1.Visible());
  EXPECT_FALSE(f().Command2.Visible());
  // The marking button hides it too.
  v.click(f().Command6);
  v.click(f().Command5);
  EXPECT_FALSE(f().Frame1.Visible());
}

}  // namespace
}  // namespace picture_viewer::testing
