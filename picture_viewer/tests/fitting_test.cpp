// Opening a picture and fitting it to the screen.
#include <gtest/gtest.h>

#include "viewer_harness.h"

namespace picture_viewer::testing {
namespace {

// With ChromeWidth 120, ChromeHeight 450, the bar 420 high and a screen of
// 20490 x 11520 twips: A = 20370, B = 10650.
struct FitCase {
  const char* what;
  int w_px, h_px;
  double fit_w, fit_h;
  double win_w, win_h;
  double left, top;
};

const FitCase kFitCases[] = {
    {"wide, too wide, then too tall", 2000, 1500, 14200, 10650, 14320, 11520, 3085, 0},
    {"tall", 1000, 2000, 5325, 10650, 5445, 11520, (20490 - 5445) / 2.0, 0},
    {"square", 1000, 1000, 10650, 10650, 10770, 11520, (20490 - 10770) / 2.0, 0},
    {"wide, narrower than A, taller than B", 1200, 1000, 18000, 15000, 18120, 15870, 1185, -2175},
    {"smaller than the screen", 300, 200, 4500, 3000, 4620, 3870, 7935, 3825},
};

void expect_fitted(const FitCase& c, Viewer& v) {
  FORM1& f = v.f();
  EXPECT_NEAR(f.FitWidth, c.fit_w, 1e-9) << c.what;
  EXPECT_NEAR(f.FitHeight, c.fit_h, 1e-9) << c.what;
  EXPECT_NEAR(f.Width(), c.win_w, 1e-3) << c.what;
  EXPECT_NEAR(f.Height(), c.win_h, 1e-3) << c.what;
  EXPECT_NEAR(f.Left(), c.left, 1e-3) << c.what;
  EXPECT_NEAR(f.Top(), c.top, 1e-3) << c.what;
  EXPECT_TRUE(f.Image1.Stretch()) << c.what;
  EXPECT_DOUBLE_EQ(f.Image1.Width(), f.Width() - 120) << c.what;
  EXPECT_DOUBLE_EQ(f.Image1.Height(), f.Height() - 450 - 420) << c.what;
  EXPECT_DOUBLE_EQ(f.Frame2.Top(), f.Image1.Height()) << c.what;
  EXPECT_EQ(f.LayoutReady, 1) << c.what;
  EXPECT_FALSE(f.Command4.Enabled()) << c.what;
}

TEST(ViewerFitting, FromTheCommandLine) {
  for (const FitCase& c : kFitCases) {
    Viewer v;
    v.use_worked_example_frame();
    v.sim.add_picture("/pictures/p.jpg", c.w_px, c.h_px);
    v.start("  /pictures/p.jpg ");
    ASSERT_TRUE(v.loaded()) << c.what;
    EXPECT_EQ(v.f().CmdPath, "/pictures/p.jpg");
    expect_fitted(c, v);
    EXPECT_TRUE(v.view().visible());
  }
}

TEST(ViewerFitting, FromTheOpenButton) {
  for (const FitCase& c : kFitCases) {
    Viewer v;
    v.use_worked_example_frame();
    v.start();
    v.sim.add_picture("/pictures/p.gif", c.w_px, c.h_px);
    v.sim.file_dialog_answers.push_back("/pictures/p.gif");
    v.click(v.f().Command3);
    expect_fitted(c, v);
  }
}

TEST(ViewerFitting, TheFitHoldsTheExactQuotientsOfTheWorkedExample) {
  // 20370 / 30000 x 22500 = 15277.5 is not below B, so the height limits.
  Viewer v;
  v.use_worked_example_frame();
  v.sim.add_picture("/pictures/p.jpg", 2000, 1500);
  v.start("/pictures/p.jpg");
  EXPECT_DOUBLE_EQ(v.f().NewHeight, 10650);
  EXPECT_DOUBLE_EQ(v.f().NewWidth, 10650.0 / 22500.0 * 30000.0);
}

TEST(ViewerOpen, TheDialogHasTheFilterAndStartsOnTheDesktop) {
  Viewer v;
  v.start();
  v.click(v.f().Command3);  // no answer: cancelled
  ASSERT_EQ(v.sim.file_dialogs.size(), 1u);
  EXPECT_EQ(v.sim.file_dialogs[0].filter,
            "PictureFile(*.BMP;*.GIF;*.JPG;*.WMF;*.ICO)|*.BMP;*.GIF;*.JPG;*.WMF;*.ICO");
  EXPECT_EQ(v.sim.file_dialogs[0].init_dir, v.sim.desktop_folder());
  EXPECT_EQ(v.f().CommonDialog1.InitDir, v.sim.desktop_folder());
}

TEST(ViewerOpen, CancellingOnlyHidesTheHelp) {
  Viewer v;
  v.start();
  FORM1& f = v.f();
  v.user_size(9000, 6000);
  v.click(f.Command6);
  ASSERT_TRUE(f.Frame1.Visible());
  const auto g = v.view().geometry();
  v.click(f.Command3);
  EXPECT_FALSE(f.Frame1.Visible());
  EXPECT_FALSE(f.Label2.Visible());
  EXPECT_EQ(v.view().geometry(), g);
  EXPECT_TRUE(f.Command4.Enabled());
  EXPECT_EQ(f.LayoutReady, 1);
}

TEST(ViewerOpen, OpeningEndsMarkingAndClearsTheFrames) {
  Viewer v;
  v.start();
  FORM1& f = v.f();
  v.click(f.Command5);
  v.click(f.Label9);
  v.drag(600, 600, 1800, 1500);
  ASSERT_TRUE(f.Shape1(0).Visible());
  v.sim.add_picture("/pictures/next.bmp", 640, 480);
  v.sim.file_dialog_answers.push_back("/pictures/next.bmp");
  v.click(f.Command3);
  EXPECT_EQ(f.MarkMode, -1);
  EXPECT_EQ(f.DragBlocked, -1);
  EXPECT_EQ(f.Command5.Caption(), "画框");
  EXPECT_EQ(f.ColourIndex, 1);
  EXPECT_EQ(f.FrameIndex, -1);
  for (int i = 0; i <= f.Shape1.UBound(); ++i) EXPECT_FALSE(f.Shape1(i).Visible()) << i;
  EXPECT_FALSE(f.Label8.Visible());
  EXPECT_FALSE(f.Label3.Visible());
  EXPECT_EQ(f.Image1.MousePointer(), 0);
  EXPECT_EQ(f.Image1.Picture().width_px(), 640);
  EXPECT_FALSE(f.Command4.Enabled());
}

TEST(ViewerOpen, AFileTheLoaderCannotReadKeepsThePreviousPicture) {
  Viewer v;
  v.start();
  FORM1& f = v.f();
  v.user_size(9000, 6000);
  v.click(f.Command5);  // marking on: stays on
  const auto g = v.view().geometry();
  const double image_w = f.Image1.Width(), image_h = f.Image1.Height();
  v.sim.add_undecodable_picture("/pictures/broken.wmf");
  v.sim.file_dialog_answers.push_back("/pictures/broken.wmf");
  v.click(f.Command3);
  ASSERT_EQ(v.sim.message_boxes.size(), 1u);
  EXPECT_EQ(v.sim.message_boxes[0].text, "对不起，无法打开该图像文件！");
  EXPECT_EQ(v.sim.message_boxes[0].buttons, platform::MessageButtons::Ok);
  EXPECT_EQ(v.sim.message_boxes[0].modality, platform::Modality::Application);
  // The box and the dialog before it belong to the window; the box has the
  // program's title, having none of its own.
  EXPECT_EQ(v.sim.message_boxes[0].title, "Lumenpane");
  EXPECT_EQ(v.sim.message_boxes[0].owner, f.view());
  ASSERT_EQ(v.sim.file_dialogs.size(), 1u);
  EXPECT_EQ(v.sim.file_dialogs[0].owner, f.view());
  EXPECT_EQ(f.LayoutReady, 1);
  EXPECT_EQ(f.Image1.Picture().width_px(), 418);
  EXPECT_TRUE(f.Image1.Stretch());
  EXPECT_DOUBLE_EQ(f.Image1.Width(), image_w);
  EXPECT_DOUBLE_EQ(f.Image1.Height(), image_h);
  EXPECT_EQ(v.view().geometry(), g);
  EXPECT_EQ(f.MarkMode, 1);
  EXPECT_TRUE(f.Command4.Enabled());
  // The next resize still enables restore, as before.
  f.Command4.Enabled(false);
  v.user_size(9015, 6000);
  EXPECT_TRUE(f.Command4.Enabled());
}

}  // namespace
}  // namespace picture_viewer::testing
