#include "toolbar_fixture.h"

namespace {

using toolbar_test::ToolbarFixture;

TEST_F(ToolbarFixture, DesignValues) {
  start();
  toolbar::Form1& f = form();
  EXPECT_EQ(f.ScaleWidth(), 12450);
  EXPECT_EQ(f.ScaleHeight(), 1560);
  EXPECT_EQ(f.Timer1.Interval(), 500);
  EXPECT_EQ(f.Timer2.Interval(), 10);
  EXPECT_EQ(f.Timer3.Interval(), 100);
  EXPECT_TRUE(f.Timer3.Enabled());
  EXPECT_EQ(f.Label7.ForeColor(), 0xC00000u);
  EXPECT_EQ(f.Label7.Font().name, "宋体");
  EXPECT_TRUE(f.Label7.Font().bold);
  EXPECT_EQ(f.Label6.Caption(), "Chalkwise");
  EXPECT_EQ(f.Image8.Left(), 180 + 1700 * 6);
  EXPECT_EQ(f.Label9.Caption(), "退出程序");
  EXPECT_EQ(f.Label9.MousePointer(), 99);
  EXPECT_EQ(f.Image1.MouseIcon(), std::string(toolbar_test::kFolder) + "/hand.png");
}

TEST_F(ToolbarFixture, StartUpSlideInToTheTick) {
  start();
  toolbar::Form1& f = form();
  EXPECT_EQ(app.ScrMarkLoaded(), 0);
  EXPECT_EQ(f.Left(), (20490 - 12450) / 2);
  EXPECT_EQ(f.Top(), 1200);
  EXPECT_EQ(f.SlideStep, 20);
  EXPECT_TRUE(view->visible());
  EXPECT_EQ(sim.calls_of("topmost").size(), 1u);  // once at load
  EXPECT_EQ(f.Label7.Caption(), "本程序将贴边隐藏,程序正在载入，请稍候...");

  sim.advance(499);
  EXPECT_EQ(f.Top(), 1200);
  sim.advance(1);  // first Timer1 tick: the slide begins
  EXPECT_EQ(f.Label7.Caption(), "  本程序将贴边隐藏");
  EXPECT_EQ(f.StartTicks, 1);
  EXPECT_EQ(sim.calls_of("topmost").size(), 2u);

  std::vector<double> tops;
  for (int step = 1; step <= 60; ++step) {
    sim.advance(10);
    tops.push_back(f.Top());
    EXPECT_EQ(f.Top(), 1200 - 20 * step) << step;
    EXPECT_EQ(f.SlideTicks, step);
  }
  EXPECT_EQ(f.Top(), 0);
  EXPECT_EQ(f.Label7.Caption(), "  本程序将贴边隐藏");
  sim.advance(10);  // the 61st tick ends the slide
  EXPECT_EQ(f.Top(), 0);
  EXPECT_EQ(f.Label7.Caption(), "");
  EXPECT_EQ(f.Timer1.Interval(), 2500);
  EXPECT_FALSE(f.Timer2.Enabled());
  // From now on Timer1 only keeps the window on top, every 2.5 s.
  const auto before = sim.calls_of("topmost").size();
  sim.advance(2500 * 4);
  EXPECT_EQ(sim.calls_of("topmost").size(), before + 4);
  EXPECT_EQ(f.StartTicks, 6);
}

TEST_F(ToolbarFixture, AutoHideHitTestRowsAndEdges) {
  start_and_dock();
  toolbar::Form1& f = form();
  // The cursor was elsewhere when the slide ended: hidden within 100 ms.
  sim.advance(100);
  EXPECT_EQ(f.Top(), 30 - 1560);
  struct Case {
    int x, y;
    bool shown;
  };
  // Hidden toolbar: pixels x 268..1098, y -102..2 (all bounds inclusive).
  const Case cases[] = {{683, 2, true}, {683, 3, false}, {268, 0, true},    {1098, 0, true},
                        {267, 0, false}, {1099, 1, false}, {683, 0, true}};
  for (const Case& c : cases) {
    f.Top(30 - 1560);
    sim.set_cursor_px(c.x, c.y);
    sim.advance(100);
    EXPECT_EQ(f.Top(), c.shown ? 0 : -1530) << c.x << "," << c.y;
  }
  // Once shown it stays shown over all 104 rows (0..104 inclusive).
  f.Top(0);
  sim.set_cursor_px(683, 104);
  sim.advance(100);
  EXPECT_EQ(f.Top(), 0);
  sim.set_cursor_px(683, 105);
  sim.advance(100);
  EXPECT_EQ(f.Top(), -1530);
}

TEST_F(ToolbarFixture, CursorOverToolbarWhenSlideEndsKeepsItShown) {
  start();
  sim.set_cursor_px(683, 10);
  sim.advance(500 + 61 * 10 + 300);
  EXPECT_EQ(form().Top(), 0);
}

TEST_F(ToolbarFixture, NarrowScreenOverhangsBothSidesAndStillHitTestsFullWidth) {
  sim.set_screen_px(800, 600);  // 12000 twips: narrower than 12450
  start_and_dock();
  toolbar::Form1& f = form();
  EXPECT_EQ(f.Left(), -225);
  sim.set_cursor_px(0, 1);
  sim.advance(100);
  EXPECT_EQ(f.Top(), 0);
  sim.set_cursor_px(799, 200);
  sim.advance(100);
  EXPECT_EQ(f.Top(), -1530);
}

TEST_F(ToolbarFixture, AutoHideIsInertDuringTheSlide) {
  start();
  sim.set_cursor_px(5, 700);
  sim.advance(500 + 30 * 10);
  EXPECT_EQ(form().Top(), 600);
}

TEST_F(ToolbarFixture, ToolButtonDuringTheSlideHidesAtOnceAndTheSlideGoesOn) {
  sim.add_file(std::string(toolbar_test::kFolder) + "/Lumenpane", true);
  start();
  sim.advance(500 + 20 * 10);
  toolbar::Form1& f = form();
  EXPECT_EQ(f.Top(), 800);
  // Click where the button is now (the toolbar is 800 twips down).
  sim.click(*view, ToolbarFixture::picture_x(1), ToolbarFixture::kButtonY);
  EXPECT_EQ(f.Top(), -1530);
  sim.advance(10);
  EXPECT_EQ(f.Top(), -1550);  // remaining steps keep subtracting
  sim.advance(39 * 10);
  EXPECT_EQ(f.Top(), -1530 - 40 * 20);
  sim.set_cursor_px(683, 1);
  sim.advance(10 + 100);  // the slide ends, then the first auto-hide tick:
  EXPECT_EQ(f.Top(), -1530);  // the toolbar was far above the cursor
  sim.advance(100);
  EXPECT_EQ(f.Top(), 0);
}

TEST_F(ToolbarFixture, SecondCopyShowsTheNoticeAndEnds) {
  sim.set_previous_instance(true);
  app.start();
  ASSERT_EQ(sim.message_boxes.size(), 1u);
  EXPECT_EQ(sim.message_boxes[0].text, "      您好，Chalkwise已运行、贴边隐藏于屏幕顶端！   \r\n");
  EXPECT_EQ(sim.message_boxes[0].title, "Chalkwise提示：");
  EXPECT_EQ(sim.message_boxes[0].buttons, platform::MessageButtons::Ok);
  EXPECT_EQ(sim.message_boxes[0].modality, platform::Modality::System);
  EXPECT_TRUE(session.ended());
  EXPECT_FALSE(app.Form1.Loaded());
  EXPECT_TRUE(sim.calls_of("show").empty());  // never shown
  EXPECT_TRUE(sim.calls_of("topmost").empty());
}

}  // namespace
