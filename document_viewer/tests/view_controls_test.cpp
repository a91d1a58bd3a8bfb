// The view controls: sliding the page, the two window sizes, the text size,
// parking and dragging.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "viewer_harness.h"

namespace document_viewer::testing {
namespace {

TEST(ViewerSlide, LeftAndRightStopAtTheirLimits) {
  Viewer v;
  v.start_with_document();
  Form1& f = v.f();
  ASSERT_DOUBLE_EQ(f.Picture1.Left(), -3600);
  v.word.clear_calls();
  // 左移 while Left > -10000: -3600 - 27 x 240 = -10080, then ignored.
  for (int i = 0; i < 27; ++i) v.click(f.Command2);
  EXPECT_DOUBLE_EQ(f.Picture1.Left(), -10080);
  v.click(f.Command2);
  EXPECT_DOUBLE_EQ(f.Picture1.Left(), -10080);
  // 右移 while Left < -600: back up to -480, then ignored.
  for (int i = 0; i < 40; ++i) v.click(f.Command3);
  EXPECT_DOUBLE_EQ(f.Picture1.Left(), -480);
  EXPECT_TRUE(v.word.calls().empty());
}

TEST(ViewerSlide, OnAnEightHundredPixelScreenRightDoesNothingAtFirst) {
  Viewer v;
  v.sim.set_screen_px(800, 600);
  v.start_with_document();
  ASSERT_DOUBLE_EQ(v.f().Picture1.Left(), 1800);
  v.click(v.f().Command3);
  EXPECT_DOUBLE_EQ(v.f().Picture1.Left(), 1800);
  v.click(v.f().Command2);
  EXPECT_DOUBLE_EQ(v.f().Picture1.Left(), 1560);
}

// Every value the size switch writes, in one row per size.
struct Layout {
  double width, height, frame_w, frame_h, picture_h;
  double line1_y, line1_x2, line2_y2, line3_x, line3_y2, line5_x, line6_y;
  double label1_top, label3_top, button_top, label4_left;
  double c4, c2, c3, c1, c5, c7, c8;
  const char* caption;
};
constexpr Layout kNormal{10740, 5655, 10500, 4945, 8105, 5190, 10620, 5190, 10620, 5190, 10725, 5640,
                         5310,  5190, 5250,  2880, 3480, 4300, 5120, 5940, 6760, 8000, 9240, "放大窗口"};
constexpr Layout kEnlarged{12240, 6450, 12000, 5740, 8985, 5990, 12120, 5990, 12120, 5990, 12225, 6435,
                           6105,  5985, 6045,  3680, 3960, 4920, 5880, 6840, 7800, 9180, 10560, "缩小窗口"};

void expect_layout(Form1& f, const Layout& l) {
  EXPECT_DOUBLE_EQ(f.Width(), l.width);
  EXPECT_DOUBLE_EQ(f.Height(), l.height);
  EXPECT_DOUBLE_EQ(f.Left(), (20490 - l.width) / 2);
  EXPECT_DOUBLE_EQ(f.Top(), (11520 - l.height) / 2);
  EXPECT_DOUBLE_EQ(f.Frame2.Width(), l.frame_w);
  EXPECT_DOUBLE_EQ(f.Frame2.Height(), l.frame_h);
  EXPECT_DOUBLE_EQ(f.Frame2.Left(), 120);
  EXPECT_DOUBLE_EQ(f.Picture1.Height(), l.picture_h);
  EXPECT_DOUBLE_EQ(f.Line1.X1(), 120);
  EXPECT_DOUBLE_EQ(f.Line1.Y1(), l.line1_y);
  EXPECT_DOUBLE_EQ(f.Line1.X2(), l.line1_x2);
  EXPECT_DOUBLE_EQ(f.Line1.Y2(), l.line1_y);
  EXPECT_DOUBLE_EQ(f.Line2.Y1(), 420);
  EXPECT_DOUBLE_EQ(f.Line2.Y2(), l.line2_y2);
  EXPECT_DOUBLE_EQ(f.Line3.X1(), l.line3_x);
  EXPECT_DOUBLE_EQ(f.Line3.X2(), l.line3_x);
  EXPECT_DOUBLE_EQ(f.Line3.Y1(), 420);
  EXPECT_DOUBLE_EQ(f.Line3.Y2(), l.line3_y2);
  EXPECT_DOUBLE_EQ(f.Line5.X1(), l.line5_x);
  EXPECT_DOUBLE_EQ(f.Line5.X2(), l.line5_x);
  EXPECT_DOUBLE_EQ(f.Line6.Y1(), l.line6_y);
  EXPECT_DOUBLE_EQ(f.Line6.Y2(), l.line6_y);
  EXPECT_DOUBLE_EQ(f.Line6.X2(), 12240);
  EXPECT_DOUBLE_EQ(f.Line4.Y2(), 7000);
  EXPECT_DOUBLE_EQ(f.Label1.Top(), l.label1_top);
  EXPECT_DOUBLE_EQ(f.Label3.Top(), l.label3_top);
  EXPECT_DOUBLE_EQ(f.Label3.Width(), 12600);
  EXPECT_DOUBLE_EQ(f.Label4.Top(), 2580);
  EXPECT_DOUBLE_EQ(f.Label4.Left(), l.label4_left);
  EXPECT_DOUBLE_EQ(f.Picture2.Width(), 12240);
  const double lefts[] = {l.c4, l.c2, l.c3, l.c1, l.c5, l.c7, l.c8};
  runtime::CommandButton* buttons[] = {&f.Command4, &f.Command2, &f.Command3, &f.Command1,
                                       &f.Command5, &f.Command7, &f.Command8};
  for (int i = 0; i < 7; ++i) {
    EXPECT_DOUBLE_EQ(buttons[i]->Top(), l.button_top) << buttons[i]->Name();
    EXPECT_DOUBLE_EQ(buttons[i]->Left(), lefts[i]) << buttons[i]->Name();
  }
  EXPECT_EQ(f.Command5.Caption(), l.caption);
}

TEST(ViewerSizeSwitch, EnlargesAndShrinksBackValueByValue) {
  Viewer v;
  v.start_with_document();
  Form1& f = v.f();
  const double page_left = f.Picture1.Left();
  v.word.clear_calls();
  v.sim.clear_calls();

  v.click(f.Command5);
  EXPECT_EQ(f.SizeState, 1);
  expect_layout(f, kEnlarged);
  EXPECT_DOUBLE_EQ(f.Picture1.Left(), page_left + 600);
  EXPECT_EQ(f.ZoomPct, 116);
  // The page's top-left corner stays at the frame's: the frame area told
  // anew, wider and higher, and where the shifted picture box puts it.
  EXPECT_EQ(v.word.call_texts(), (std::vector<std::string>{"set_zoom_percent(116)",
                                                           "set_frame_area(3000,3280,12000,5560)"}));
  EXPECT_EQ(v.enabled(), "1111111");
  EXPECT_TRUE(f.Timer1.Enabled());
  EXPECT_EQ(v.topmost_calls(), 1);
  // The native window follows: 816 x 430 pixels, centred.
  EXPECT_EQ(v.view().geometry(), (platform::RectPx{275, 169, 816, 430}));

  v.click(f.Command5);
  EXPECT_EQ(f.SizeState, -1);
  expect_layout(f, kNormal);
  EXPECT_DOUBLE_EQ(f.Picture1.Left(), page_left);
  EXPECT_EQ(f.ZoomPct, 102);
  EXPECT_EQ(v.word.call_texts(),
            (std::vector<std::string>{"set_zoom_percent(116)", "set_frame_area(3000,3280,12000,5560)",
                                      "set_zoom_percent(102)", "set_frame_area(3600,3280,10500,4765)"}));
  EXPECT_EQ(v.view().geometry(), (platform::RectPx{325, 196, 716, 377}));
}

TEST(ViewerSizeSwitch, CompletesWithoutAWordProcessorOrWhenTheZoomFails) {
  for (bool with_document : {false, true}) {
    SCOPED_TRACE(with_document);
    Viewer v;
    // Without a document the button is off; its handler is run directly.
    auto click = [&] {
      if (with_document) {
        v.click(v.f().Command5);
      } else {
        v.session.dispatch([&] { v.f().Command5_Click(); });
      }
    };
    if (with_document) {
      v.word.fail("set_zoom_percent");
      v.start_with_document();
      ASSERT_EQ(v.enabled(), "1111111");
    } else {
      v.start();
    }
    click();
    expect_layout(v.f(), kEnlarged);
    EXPECT_EQ(v.f().ZoomPct, 116);
    click();
    expect_layout(v.f(), kNormal);
    EXPECT_FALSE(v.session.ended());
  }
}

TEST(ViewerSizeSwitch, ADocumentParkedAwayIsCorrectedAfterCentring) {
  Viewer v;
  v.start_with_document();
  const double page_left = v.f().Picture1.Left();
  v.double_click_at(300, 5450);  // park by the hint
  ASSERT_EQ(v.f().ParkState, 1);
  v.click(v.f().Command5);
  // The switch centres the window first, so the correction term is 0.
  EXPECT_DOUBLE_EQ(v.f().Picture1.Left(), page_left + 600);
}

TEST(ViewerTextSize, StepsOfTwoBetweenSixtyAndOneHundredFifty) {
  Viewer v;
  v.start_with_document();
  Form1& f = v.f();
  v.word.clear_calls();
  for (int i = 0; i < 10; ++i) v.click(f.Command7);
  EXPECT_EQ(f.ZoomPct, 82);
  EXPECT_EQ(v.word.instance(1).zoom_percent, 82);
  for (int i = 0; i < 20; ++i) v.click(f.Command7);
  EXPECT_EQ(f.ZoomPct, 60);
  // At the limit the value holds and is still applied.
  v.word.clear_calls();
  v.click(f.Command7);
  EXPECT_EQ(f.ZoomPct, 60);
  EXPECT_EQ(v.word.call_texts(), (std::vector<std::string>{"set_zoom_percent(60)"}));
  for (int i = 0; i < 50; ++i) v.click(f.Command8);
  EXPECT_EQ(f.ZoomPct, 150);
  v.word.clear_calls();
  v.click(f.Command8);
  EXPECT_EQ(v.word.call_texts(), (std::vector<std::string>{"set_zoom_percent(150)"}));
}

TEST(ViewerTextSize, WithoutAWordProcessorTheValueChangesAndTheViewerRuns) {
  Viewer v;
  // No instance (the buttons are off then: their handlers are run directly).
  v.start();
  v.session.dispatch([&] { v.f().Command7_Click(); });
  v.session.dispatch([&] { v.f().Command7_Click(); });
  EXPECT_EQ(v.f().ZoomPct, 96);
  v.session.dispatch([&] { v.f().Command8_Click(); });
  EXPECT_EQ(v.f().ZoomPct, 98);
  EXPECT_FALSE(v.session.ended());
  EXPECT_TRUE(v.word.calls().empty());
}

TEST(ViewerParking, DoubleClickOnTheHintOrTheBandParksAndReturns) {
  struct Spot {
    const char* name;
    double x, y;  // twips in the client area
  } spots[] = {{"hint", 300, 5450}, {"grey band", 10450, 5400}};
  for (const Spot& first : spots) {
    for (const Spot& second : spots) {
      SCOPED_TRACE(std::string(first.name) + " then " + second.name);
      Viewer v;
      v.start();
      Form1& f = v.f();
      const double top = f.Top();
      v.double_click_at(first.x, first.y);
      EXPECT_EQ(f.ParkState, 1);
      EXPECT_DOUBLE_EQ(f.Left(), 20490 - 270);
      EXPECT_DOUBLE_EQ(f.Top(), top);
      // Housekeeping leaves the 270-twip strip where it is.
      v.ticks1(100);
      EXPECT_DOUBLE_EQ(f.Left(), 20490 - 270);
      // Dragged in between: still counts as parked; the next double-click
      // centres at the current height.
      v.sim.mouse_down(v.view(), platform::kLeftButton, 2, 2);
      v.sim.mouse_move(v.view(), 2, -38);
      v.sim.mouse_up(v.view(), platform::kLeftButton, 2, -38);
      const double dragged_top = f.Top();
      EXPECT_DOUBLE_EQ(dragged_top, top - 600);
      v.double_click_at(second.x, second.y);
      EXPECT_EQ(f.ParkState, -1);
      EXPECT_DOUBLE_EQ(f.Left(), (20490 - 10740) / 2.0);
      EXPECT_DOUBLE_EQ(f.Top(), dragged_top);
    }
  }
}

TEST(ViewerDrag, TheFormAndItsSixGripsMoveTheWindowByThePointersDelta) {
  Viewer v;
  v.start();
  Form1& f = v.f();
  struct Grip {
    const char* name;
    double x, y;  // a point of the grip, twips in the client area
  } grips[] = {
      {"form", 3000, 1000},     {"Picture2", 9000, 200}, {"Image2", 200, 150}, {"Label6", 1500, 200},
      {"Label1", 300, 5450},    {"Label3", 10450, 5400}, {"Label7", 60, 3000}, {"Label8", 10680, 3000},
  };
  for (const Grip& g : grips) {
    for (int button : {platform::kLeftButton, platform::kRightButton}) {
      SCOPED_TRACE(std::string(g.name) + " button " + std::to_string(button));
      const double left = f.Left(), top = f.Top();
      v.sim.mouse_down(v.view(), button, g.x / 15, g.y / 15);
      // +300, -150 twips
      v.sim.mouse_move(v.view(), g.x / 15 + 20, g.y / 15 - 10);
      EXPECT_DOUBLE_EQ(f.Left(), left + 300);
      EXPECT_DOUBLE_EQ(f.Top(), top - 150);
      v.sim.mouse_up(v.view(), button, g.x / 15 + 20, g.y / 15 - 10);
      // After the release the pointer moves alone.
      v.sim.mouse_move(v.view(), g.x / 15 + 60, g.y / 15);
      EXPECT_DOUBLE_EQ(f.Left(), left + 300);
      EXPECT_EQ(f.Drag.Dragging, 0);
    }
  }
}

TEST(ViewerButtons, NeverDisabledAgainOnceEnabled) {
  Viewer v;
  v.start();
  EXPECT_EQ(v.enabled(), "1001000");
  v.open_with_button("/docs/a.docx");
  EXPECT_EQ(v.enabled(), "1111111");
  v.click(v.f().Command5);
  EXPECT_EQ(v.enabled(), "1111111");
  v.open_with_button("");
  v.open_with_button("/docs/b.docx");
  v.click(v.f().Command5);
  v.ticks1(200);
  EXPECT_EQ(v.enabled(), "1111111");
  EXPECT_EQ(v.f().Command5.Caption(), "放大窗口");
}

}  // namespace
}  // namespace document_viewer::testing
