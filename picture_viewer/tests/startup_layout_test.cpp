// Start-up, the resize rule, keeping on top and exit of the viewer.
#include <gtest/gtest.h>

#include "viewer_harness.h"

namespace picture_viewer::testing {
namespace {

TEST(ViewerStartup, NoPathShowsTheSampleAtItsDesignSizeCentred) {
  Viewer v;
  v.start("   ");  // blanks only count as no path
  ASSERT_TRUE(v.loaded());
  FORM1& f = v.f();
  EXPECT_TRUE(v.view().visible());
  EXPECT_EQ(v.view().caption(), "Prismly");
  EXPECT_EQ(v.view().view_spec().border, platform::Border::Sizable);
  EXPECT_EQ(f.CmdPath, "");
  EXPECT_EQ(f.DesktopDir, v.sim.desktop_folder());
  // The sim frame is 8 + 8 px wide and 31 + 8 px high.
  EXPECT_EQ(f.ChromeWidth, 240);
  EXPECT_FLOAT_EQ(f.ChromeHeight, 585);
  EXPECT_DOUBLE_EQ(f.FitWidth, 6270);
  EXPECT_DOUBLE_EQ(f.FitHeight, 3900);
  EXPECT_DOUBLE_EQ(f.Image1.Width(), 6270);
  EXPECT_DOUBLE_EQ(f.Image1.Height(), 3900);
  EXPECT_DOUBLE_EQ(f.Frame2.Top(), 3900);
  EXPECT_DOUBLE_EQ(f.Width(), 6270 + 240);
  EXPECT_DOUBLE_EQ(f.Height(), 3900 + 585 + 420);
  EXPECT_DOUBLE_EQ(f.Frame2.Width(), f.Width());
  EXPECT_NEAR(f.Left(), (20490 - f.Width()) / 2, 1e-3);
  EXPECT_NEAR(f.Top(), (11520 - f.Height()) / 2, 1e-3);
  EXPECT_EQ(f.LayoutReady, 1);
  EXPECT_FALSE(f.Command4.Enabled());
  EXPECT_EQ(f.MarkMode, -1);
  EXPECT_EQ(f.DragBlocked, -1);
  EXPECT_EQ(f.ColourIndex, 1);
  EXPECT_EQ(f.FrameIndex, -1);
  for (int i = 0; i <= f.Shape1.UBound(); ++i) EXPECT_FALSE(f.Shape1(i).Visible()) << i;
  EXPECT_FALSE(v.f().Frame1.Visible());
  EXPECT_TRUE(v.sim.message_boxes.empty());
  // Laid out while hidden, shown once at the end.
  ASSERT_EQ(v.sim.calls_of("show").size(), 1u);
  EXPECT_EQ(v.sim.calls.back().op, "show");
}

TEST(ViewerStartup, StartsBelowTheToolbarWhenItRuns) {
  Viewer v;
  v.sim.add_process("Tutorbar");
  v.start();
  EXPECT_TRUE(v.f().toolbar_seen());
  EXPECT_DOUBLE_EQ(v.f().Top(), 600);
  EXPECT_NEAR(v.f().Left(), (20490 - v.f().Width()) / 2, 1e-3);
}

TEST(ViewerStartup, WithoutTheToolbarTheWindowStaysCentred) {
  Viewer v;
  v.sim.add_process("Pagewell");
  v.start();
  EXPECT_FALSE(v.f().toolbar_seen());
  EXPECT_NEAR(v.f().Top(), (11520 - v.f().Height()) / 2, 1e-3);
}

TEST(ViewerStartup, APathNamingNoFileShowsTheNoticeAndEnds) {
  for (const std::string cmd : {"/pictures/gone.jpg", "\"/pictures/here.jpg\""}) {
    Viewer v;
    v.sim.add_picture("/pictures/here.jpg", 800, 600);  // quotes are kept, so the quoted name is not found
    v.start(cmd);
    ASSERT_EQ(v.sim.message_boxes.size(), 1u) << cmd;
    EXPECT_EQ(v.sim.message_boxes[0].text, "对不起，文件不存在！");
    EXPECT_EQ(v.sim.message_boxes[0].buttons, platform::MessageButtons::Ok);
    EXPECT_EQ(v.sim.message_boxes[0].modality, platform::Modality::Application);
    EXPECT_EQ(v.sim.message_boxes[0].title, "Lumenpane");
    EXPECT_EQ(v.sim.message_boxes[0].owner, nullptr) << "the window is hidden";
    EXPECT_TRUE(v.sim.calls_of("show").empty()) << cmd;
    EXPECT_FALSE(v.loaded());
    EXPECT_TRUE(v.sim.quit_called());
  }
}

TEST(ViewerStartup, ASecondInstanceEndsSilently) {
  Viewer v;
  v.sim.set_previous_instance(true);
  v.start("/pictures/any.jpg");
  EXPECT_TRUE(v.sim.message_boxes.empty());
  EXPECT_TRUE(v.sim.calls_of("show").empty());
  EXPECT_TRUE(v.sim.quit_called());
}

TEST(ViewerStartup, AnUndecodableFileLeavesTheSampleAndSaysSoOverTheWindow) {
  Viewer v;
  v.sim.add_undecodable_picture("/pictures/broken.jpg");
  v.start("/pictures/broken.jpg");
  ASSERT_TRUE(v.loaded());
  ASSERT_EQ(v.sim.message_boxes.size(), 1u);
  EXPECT_EQ(v.sim.message_boxes[0].text, "对不起，无法打开该图像文件！");
  EXPECT_TRUE(v.view().visible());
  EXPECT_EQ(v.f().Image1.Picture().width_px(), 418);
  EXPECT_DOUBLE_EQ(v.f().FitWidth, 6270);
  EXPECT_DOUBLE_EQ(v.f().FitHeight, 3900);
  EXPECT_EQ(v.f().LayoutReady, 1);
}

TEST(ViewerStartup, TheChromeIsTheFrameTheWindowManagerGives) {
  Viewer v;
  v.sim.set_frame_for_framed_views({1, 18, 3, 5});
  v.start();
  EXPECT_EQ(v.f().ChromeWidth, 60);
  EXPECT_FLOAT_EQ(v.f().ChromeHeight, 345);
  EXPECT_DOUBLE_EQ(v.f().ScaleWidth(), v.f().Image1.Width());
  EXPECT_DOUBLE_EQ(v.f().ScaleHeight(), v.f().Image1.Height() + 420);
}

// ---------------------------------------------------------------- resize rule

TEST(ViewerResize, MinimumsAreKeptAndTheLayoutFollows) {
  struct Case {
    double w, h;         // what the user drags the border to
    double want_w, want_h;
  };
  for (const Case c : {Case{90, 495, 240, 1200}, Case{90, 3000, 240, 3000}, Case{3000, 495, 3000, 1200},
                       Case{7500, 6000, 7500, 6000}}) {
    Viewer v;
    v.use_worked_example_frame();
    v.start();
    FORM1& f = v.f();
    v.user_size(c.w, c.h);
    EXPECT_DOUBLE_EQ(f.Width(), c.want_w) << c.w << "x" << c.h;
    EXPECT_DOUBLE_EQ(f.Height(), c.want_h) << c.w << "x" << c.h;
    EXPECT_EQ(v.view().geometry().width * 15, c.want_w);
    EXPECT_EQ(v.view().geometry().height * 15, c.want_h);
    EXPECT_DOUBLE_EQ(f.Image1.Width(), c.want_w - 120);
    EXPECT_DOUBLE_EQ(f.Image1.Height(), c.want_h - 450 - 420);
    EXPECT_DOUBLE_EQ(f.Frame2.Top(), f.Image1.Height());
    EXPECT_DOUBLE_EQ(f.Frame2.Width(), c.want_w);
    EXPECT_TRUE(f.Image1.Stretch());
    EXPECT_TRUE(f.Command4.Enabled());
  }
}

TEST(ViewerResize, ATallWindowMovesToTheTopAndEveryResizeKeepsOnTop) {
  Viewer v;
  v.use_worked_example_frame();
  v.start();
  const int before = v.topmost_calls();
  v.user_size(6000, 11070);  // Screen.Height - ChromeHeight
  EXPECT_DOUBLE_EQ(v.f().Top(), 0);
  EXPECT_GT(v.topmost_calls(), before);
  const int after_first = v.topmost_calls();
  v.view().user_sets_geometry(platform::RectPx{100, 100, 400, 300});
  EXPECT_DOUBLE_EQ(v.f().Top(), 1500);  // shorter than the screen: stays
  EXPECT_GT(v.topmost_calls(), after_first);
}

TEST(ViewerResize, ResizingBeforeTheFirstLayoutLeavesRestoreDisabled) {
  Viewer v;
  v.use_worked_example_frame();
  v.start();
  FORM1& f = v.f();
  f.LayoutReady = 0;
  v.user_size(9000, 6000);
  EXPECT_FALSE(f.Command4.Enabled());
  f.LayoutReady = 1;
  v.user_size(9015, 6000);
  EXPECT_TRUE(f.Command4.Enabled());
}

TEST(ViewerTopmost, TimerReassertsOnTheSixtyFirstTickThenEverySixtyOne) {
  Viewer v;
  v.start();
  const int at_start = v.topmost_calls();
  EXPECT_GE(at_start, 1);
  v.sim.advance(100 * 60);
  EXPECT_EQ(v.topmost_calls(), at_start);
  v.sim.advance(100);
  EXPECT_EQ(v.topmost_calls(), at_start + 1);
  v.sim.advance(100 * 60);
  EXPECT_EQ(v.topmost_calls(), at_start + 1);
  v.sim.advance(100);
  EXPECT_EQ(v.topmost_calls(), at_start + 2);
}

TEST(ViewerTopmost, AClickOnThePictureKeepsOnTopWithoutMoving) {
  Viewer v;
  v.start();
  const int before = v.topmost_calls();
  const auto g = v.view().geometry();
  v.click(v.f().Image1);
  EXPECT_EQ(v.topmost_calls(), before + 1);
  EXPECT_EQ(v.view().geometry(), g);
}

TEST(ViewerExit, ExitEndsTheProgramAtOnce) {
  Viewer v;
  v.start();
  v.click(v.f().Command1);
  EXPECT_TRUE(v.sim.quit_called());
  EXPECT_FALSE(v.loaded());
  EXPECT_TRUE(v.sim.message_boxes.empty());
}

}  // namespace
}  // namespace picture_viewer::testing
