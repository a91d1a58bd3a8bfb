// The annotation's logic on the simulated platform: start-up, hotkeys,
// drawing, clearing, hiding and exit.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "annotate/help_text.h"
#include "annotation_fixture.h"

namespace {

using annotate_test::Annotation;
using annotate_test::kTw;
using platform_sim::SimView;

// ------------------------------------------------------------------ start-up

TEST_F(Annotation, StartUpShowsHelpAndWaitsInvisiblyForAHotkey) {
  ASSERT_EQ(sim.message_boxes.size(), 1u);
  EXPECT_EQ(sim.message_boxes[0].text, annotate::help_text(annotate::HelpWording::Caption));
  EXPECT_EQ(sim.message_boxes[0].title, "屏幕标注程序");
  EXPECT_EQ(sim.message_boxes[0].buttons, platform::MessageButtons::Ok);
  EXPECT_EQ(sim.message_boxes[0].modality, platform::Modality::System);

  const platform::RectPx screen{0, 0, 1366, 768};
  EXPECT_EQ(overlay().geometry(), screen);
  EXPECT_EQ(surface().geometry(), screen);
  EXPECT_EQ(overlay().view_spec().management, platform::WindowManagement::Bypass);
  EXPECT_EQ(surface().view_spec().management, platform::WindowManagement::Bypass);
  EXPECT_FALSE(overlay().visible());
  EXPECT_FALSE(surface().visible());
  EXPECT_EQ(overlay().top_band(), platform::TopBand::Topmost);
  for (SimView* v : {&overlay(), &surface()}) {
    EXPECT_EQ(v->layered().flags, platform::kColourKey);
    EXPECT_EQ(v->layered().key_colour, 0xFFFFFFu);
  }
  EXPECT_EQ(m1().ExStyle & 0x80000, 0x80000);
  EXPECT_TRUE(visible_shapes().empty());
  EXPECT_TRUE(visible_lines().empty());
  EXPECT_FALSE(m2().Image1.Visible());
  EXPECT_EQ(m2().Image1.Left(), 1366 * kTw - 188 * kTw);
  EXPECT_EQ(m2().Image1.Top(), 1800);
  EXPECT_TRUE(m1().Timer1.Enabled());
  EXPECT_TRUE(toolbar->Timer1.Enabled());
  EXPECT_EQ(toolbar->ScrMarkLoaded(), 1);
  EXPECT_EQ(m1().RectIndex, 0);
  EXPECT_EQ(m1().ShownState, -1);
}

TEST_F(Annotation, BoxesStopBothTimersWhileOpen) {
  struct Seen {
    bool overlay_timer, toolbar_timer;
  };
  std::vector<Seen> seen;
  sim.on_message_box = [&](const platform::MessageBoxRequest& r) {
    seen.push_back({m1().Timer1.Enabled(), toolbar->Timer1.Enabled()});
    return r.buttons == platform::MessageButtons::YesNo ? platform::MessageResult::No : platform::MessageResult::Ok;
  };
  hotkey({annotate::kVkHelp});
  hotkey({annotate::kVkExit});
  ASSERT_EQ(seen.size(), 2u);
  for (const Seen& s : seen) {
    EXPECT_FALSE(s.overlay_timer);
    EXPECT_FALSE(s.toolbar_timer);
  }
  EXPECT_TRUE(m1().Timer1.Enabled());
  EXPECT_TRUE(toolbar->Timer1.Enabled());
}

// ------------------------------------------------------------------ hotkeys

struct ModeCase {
  int key;
  std::int16_t rect, line, free;
  int pointer;
  platform::Cursor cursor;
};

TEST_F(Annotation, EachDrawingHotkeyCapturesTheMouseWithItsPointer) {
  const ModeCase cases[] = {
      {annotate::kVkRect, 1, 0, 0, 5, platform::Cursor::SizeAll},
      {annotate::kVkLine, 0, 1, 0, 2, platform::Cursor::Cross},
      {annotate::kVkFree, 0, 0, 1, 14, platform::Cursor::ArrowQuestion},
  };
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(c.key);
    hotkey({annotate::kVkClear});
    EXPECT_EQ(overlay().layered().flags, platform::kColourKey);
    hotkey({c.key});
    EXPECT_EQ(m1().RectMode, c.rect);
    EXPECT_EQ(m1().LineMode, c.line);
    EXPECT_EQ(m1().FreeMode, c.free);
    EXPECT_EQ(m1().PenArmed, 0);
    EXPECT_EQ(m1().MousePointer(), c.pointer);
    EXPECT_EQ(overlay().cursor(), c.cursor);
    EXPECT_EQ(overlay().layered().flags, platform::kAlpha);
    EXPECT_EQ(overlay().layered().alpha, 1);
    EXPECT_TRUE(overlay().visible());
    EXPECT_TRUE(surface().visible());
  }
}

TEST_F(Annotation, KAndXInOneTickLeaveLineMode) {
  hotkey({annotate::kVkRect, annotate::kVkLine});
  EXPECT_EQ(m1().LineMode, 1);
  EXPECT_EQ(m1().RectMode, 0);
  EXPECT_EQ(m1().MousePointer(), 2);
}

TEST_F(Annotation, RightHandCtrlOrAltTriggersNothing) {
  constexpr int kRightCtrl = 0xA3, kRightAlt = 0xA5;
  const std::vector<std::vector<int>> chords{
      {kRightCtrl, annotate::kVkLeftAlt}, {annotate::kVkLeftCtrl, kRightAlt}, {kRightCtrl, kRightAlt}};
  for (const auto& chord : chords) {
    for (int k : chord) sim.set_key(k, true);
    sim.set_key(annotate::kVkRect, true);
    sim.set_key(annotate::kVkHide, true);
    sim.advance(300);
    sim.release_all_keys();
  }
  EXPECT_EQ(m1().RectMode, 0);
  EXPECT_EQ(m1().ShownState, -1);
  EXPECT_FALSE(overlay().visible());
  EXPECT_EQ(overlay().layered().flags, platform::kColourKey);
}

// Y toggles once per press however long a normal press lasts (a second
// toggle on the next tick would undo it); a tap between two ticks counts.
TEST_F(Annotation, YTogglesTheDrawingOncePerPress) {
  hotkey({annotate::kVkRect});
  std::vector<bool> shown;
  for (int hold_ms : {30, 120, 300, 80}) {
    sim.set_key(annotate::kVkLeftCtrl, true);
    sim.set_key(annotate::kVkLeftAlt, true);
    sim.set_key(annotate::kVkHide, true);
    sim.advance(hold_ms);
    sim.release_all_keys();
    sim.advance(300);
    shown.push_back(overlay().visible() && surface().visible());
    EXPECT_EQ(overlay().visible(), surface().visible());
  }
  EXPECT_EQ(shown, (std::vector<bool>{false, true, false, true}));
  EXPECT_EQ(m1().RectMode, 1);  // modes and layering untouched
  EXPECT_EQ(overlay().layered().flags, platform::kAlpha);
}

TEST_F(Annotation, YBeforeAnyModeShowsBothFormsSeeThrough) {
  hotkey({annotate::kVkHide});
  EXPECT_FALSE(overlay().visible());
  sim.advance(100);  // a tick sees the keys up: the next press is a new one
  hotkey({annotate::kVkHide});
  EXPECT_TRUE(overlay().visible());
  EXPECT_TRUE(surface().visible());
  EXPECT_EQ(overlay().layered().flags, platform::kColourKey);
}

TEST_F(Annotation, HelpShowsTheTextAndLeavesBothFormsShown) {
  sim.message_boxes.clear();
  sim.clear_calls();
  hotkey({annotate::kVkHelp});
  ASSERT_EQ(sim.message_boxes.size(), 1u);
  EXPECT_EQ(sim.message_boxes[0].text, annotate::help_text(annotate::HelpWording::Caption));
  EXPECT_EQ(sim.message_boxes[0].buttons, platform::MessageButtons::Ok);
  EXPECT_EQ(sim.message_boxes[0].modality, platform::Modality::System);
  EXPECT_TRUE(overlay().visible());
  EXPECT_TRUE(surface().visible());
  int activations = 0;
  for (const auto& c : sim.calls_of("activate")) activations += c.view == "SCRMARKQVN2";
  EXPECT_EQ(activations, 2);
}

TEST_F(Annotation, NoToTheExitQuestionKeepsEverything) {
  hotkey({annotate::kVkRect});
  drag(100, 100, 200, 150);
  sim.message_boxes.clear();
  sim.on_message_box = [](const platform::MessageBoxRequest&) { return platform::MessageResult::No; };
  hotkey({annotate::kVkExit});
  ASSERT_EQ(sim.message_boxes.size(), 1u);
  EXPECT_EQ(sim.message_boxes[0].text, "   点击“确认”按钮后将退出屏幕标注功能，确认退出吗？     ");
  EXPECT_EQ(sim.message_boxes[0].title, "屏幕标注程序");
  EXPECT_EQ(sim.message_boxes[0].buttons, platform::MessageButtons::YesNo);
  EXPECT_EQ(sim.message_boxes[0].icon, platform::MessageIcon::Information);
  EXPECT_EQ(sim.message_boxes[0].default_answer, platform::MessageResult::Yes);
  EXPECT_EQ(sim.message_boxes[0].modality, platform::Modality::System);
  ASSERT_TRUE(forms->FScrM1.Loaded());
  ASSERT_TRUE(forms->FScrM2.Loaded());
  EXPECT_EQ(visible_shapes(), std::vector<int>{1});
  EXPECT_EQ(m1().RectMode, 1);
  EXPECT_EQ(toolbar->ScrMarkLoaded(), 1);
  EXPECT_TRUE(m1().Timer1.Enabled());
  EXPECT_TRUE(toolbar->Timer1.Enabled());
  hotkey({annotate::kVkLine});  // hotkeys still work
  EXPECT_EQ(m1().LineMode, 1);
}

TEST_F(Annotation, YesToTheExitQuestionEndsTheToolAndItCanStartAgain) {
  hotkey({annotate::kVkRect});
  hotkey({annotate::kVkExit});
  EXPECT_FALSE(forms->FScrM1.Loaded());
  EXPECT_FALSE(forms->FScrM2.Loaded());
  EXPECT_EQ(sim.find_view("SCRMARKQVN1"), nullptr);
  EXPECT_EQ(sim.find_view("SCRMARKQVN2"), nullptr);
  EXPECT_EQ(toolbar->ScrMarkLoaded(), 0);
  EXPECT_TRUE(toolbar->Timer1.Enabled());
  EXPECT_FALSE(sim.quit_called());  // the toolbar program goes on

  sim.message_boxes.clear();
  session.dispatch([this] { launch(); });
  EXPECT_EQ(sim.message_boxes.size(), 1u);  // the help again
  hotkey({annotate::kVkRect});
  drag(10, 10, 40, 40);
  EXPECT_EQ(visible_shapes(), std::vector<int>{1});
}

TEST_F(Annotation, EndingTheProgramWhileCapturingGivesTheMouseBack) {
  hotkey({annotate::kVkFree});
  ASSERT_EQ(overlay().layered().flags, platform::kAlpha);
  toolbar->Timer1.OnTimer = [this] { toolbar->End(); };
  sim.advance(3000);
  ASSERT_TRUE(sim.quit_called());
  EXPECT_FALSE(overlay().visible());
  EXPECT_NE(overlay().layered().alpha, 1);
}

// ------------------------------------------------------------------ rectangles

TEST_F(Annotation, FirstRectangleUsesMemberOneAfterStartUpAndZeroAfterClear) {
  hotkey({annotate::kVkRect});
  drag(10, 10, 50, 50);
  EXPECT_EQ(visible_shapes(), std::vector<int>{1});
  hotkey({annotate::kVkClear});
  EXPECT_TRUE(visible_shapes().empty());
  EXPECT_EQ(m1().RectIndex, -1);
  hotkey({annotate::kVkRect});
  drag(10, 10, 50, 50);
  EXPECT_EQ(visible_shapes(), std::vector<int>{0});
}

struct RectCase {
  const char* name;
  double x0, y0, x1, y1;  // pixels
  double left, top, width, height;  // twips
};

TEST_F(Annotation, RectangleOffsetsDependOnTheDragDirection) {
  const RectCase cases[] = {
      {"down-right", 100, 100, 300, 200, 100 * kTw + 30, 100 * kTw + 30, 200 * kTw, 100 * kTw},
      {"up-left", 300, 200, 100, 100, 100 * kTw + 45, 100 * kTw + 45, 200 * kTw, 100 * kTw},
      {"down-left", 300, 100, 100, 200, 100 * kTw + 45, 100 * kTw + 30, 200 * kTw, 100 * kTw},
      {"level", 100, 100, 100, 100, 100 * kTw + 45, 100 * kTw + 45, 0, 0},
  };
  hotkey({annotate::kVkRect});
  int member = 1;
  for (const RectCase& c : cases) {
    SCOPED_TRACE(c.name);
    sim.mouse_down(overlay(), platform::kLeftButton, c.x0, c.y0);
    EXPECT_TRUE(m2().Shape2.Visible());
    EXPECT_EQ(m2().Shape2.Left(), c.x0 * kTw);
    EXPECT_EQ(m2().Shape2.Top(), c.y0 * kTw);
    sim.mouse_move(overlay(), c.x1, c.y1);
    sim.mouse_up(overlay(), platform::kLeftButton, c.x1, c.y1);
    const runtime::Shape& m = m2().Shape1(member++);
    EXPECT_TRUE(m.Visible());
    EXPECT_EQ(m.Left(), c.left);
    EXPECT_EQ(m.Top(), c.top);
    EXPECT_EQ(m.Width(), c.width);
    EXPECT_EQ(m.Height(), c.height);
    EXPECT_FALSE(m2().Shape2.Visible());
  }
}

TEST_F(Annotation, RectanglesBeyondTheLastMemberReuseIt) {
  hotkey({annotate::kVkRect});
  for (int i = 0; i < 18; ++i) drag(10 + i * 20, 10, 25 + i * 20, 40);
  EXPECT_EQ(visible_shapes().size(), 16u);  // members 1..16
  EXPECT_EQ(m1().RectIndex, 16);
  EXPECT_EQ(m2().Shape1(16).Left(), (10 + 17 * 20) * kTw + 30);
}

// ------------------------------------------------------------------ lines

TEST_F(Annotation, LinesStartAtMemberOneAndTheSeventeenthReusesMemberSixteen) {
  hotkey({annotate::kVkLine});
  for (int i = 0; i < 17; ++i) drag(10, 10 + i * 10, 200, 20 + i * 10);
  std::vector<int> want;
  for (int i = 1; i <= 16; ++i) want.push_back(i);
  EXPECT_EQ(visible_lines(), want);
  const runtime::Line& last = m2().Line2(16);
  EXPECT_EQ(last.X1(), 200 * kTw);
  EXPECT_EQ(last.Y1(), (20 + 16 * 10) * kTw);
  EXPECT_EQ(last.X2(), 10 * kTw);
  EXPECT_EQ(last.Y2(), (10 + 16 * 10) * kTw);
}

TEST_F(Annotation, PressAndReleaseAtOnePointLeaveAZeroLengthLine) {
  hotkey({annotate::kVkLine});
  sim.mouse_down(overlay(), platform::kLeftButton, 50, 60);
  EXPECT_TRUE(m2().Shape2.Visible());
  EXPECT_EQ(m2().Shape2.Left(), 50 * kTw - 15);
  EXPECT_EQ(m2().Shape2.Top(), 60 * kTw - 15);
  sim.mouse_up(overlay(), platform::kLeftButton, 50, 60);
  const runtime::Line& l = m2().Line2(1);
  EXPECT_TRUE(l.Visible());
  EXPECT_EQ(l.X1(), l.X2());
  EXPECT_EQ(l.Y1(), l.Y2());
  EXPECT_EQ(l.X1(), 50 * kTw);
  EXPECT_FALSE(m2().Shape2.Visible());
}

TEST_F(Annotation, StartMarkerStaysOnScreenAtTheTopLeftCorner) {
  hotkey({annotate::kVkLine});
  sim.mouse_down(overlay(), platform::kLeftButton, 0, 0);
  EXPECT_EQ(m2().Shape2.Left(), 0);
  EXPECT_EQ(m2().Shape2.Top(), 0);
  sim.mouse_up(overlay(), platform::kLeftButton, 0, 0);
}

TEST_F(Annotation, MovesWithoutAPressDrawNothing) {
  for (int key : {annotate::kVkLine, annotate::kVkRect, annotate::kVkFree}) {
    hotkey({key});
    for (int i = 0; i < 5; ++i) sim.mouse_move(overlay(), 100 + i * 30, 100 + i * 20);
  }
  EXPECT_TRUE(visible_lines().empty());
  EXPECT_TRUE(visible_shapes().empty());
  EXPECT_FALSE(m2().Shape2.Visible());
  EXPECT_EQ(strokes(), 0u);
}

TEST_F(Annotation, SecondButtonDuringALineDragDoesNotStopLineDrawing) {
  hotkey({annotate::kVkLine});
  sim.mouse_down(overlay(), platform::kLeftButton, 10, 10);
  sim.mouse_move(overlay(), 100, 10);
  sim.mouse_down(overlay(), platform::kRightButton, 100, 10);
  sim.mouse_up(overlay(), platform::kRightButton, 120, 10);
  sim.mouse_up(overlay(), platform::kLeftButton, 130, 10);
  EXPECT_EQ(m2().Line2(1).X1(), 120 * kTw);  // the first release ends the line
  EXPECT_FALSE(m2().Shape2.Visible());
  EXPECT_EQ(m1().LineClicks, 0);
  // A long burst of presses never runs the counter away.
  for (int i = 0; i < 40; ++i) sim.mouse_down(overlay(), 1 << (i % 3), 20, 20);
  EXPECT_LE(m1().LineClicks, 2);
  for (int b : {1, 2, 4}) sim.mouse_up(overlay(), b, 20, 20);
  drag(10, 200, 300, 250);
  EXPECT_TRUE(m2().Line2(3).Visible());
  EXPECT_EQ(m2().Line2(3).X1(), 300 * kTw);
}

TEST_F(Annotation, SwitchingModeInMidLineDragLeavesLinesWorking) {
  hotkey({annotate::kVkLine});
  sim.mouse_down(overlay(), platform::kLeftButton, 10, 10);
  sim.mouse_move(overlay(), 60, 10);
  hotkey({annotate::kVkRect});
  sim.mouse_up(overlay(), platform::kLeftButton, 60, 10);
  hotkey({annotate::kVkLine});
  drag(10, 100, 200, 100);
  EXPECT_TRUE(m2().Line2(2).Visible());
  EXPECT_EQ(m2().Line2(2).X1(), 200 * kTw);
}

// ------------------------------------------------------------------ freehand

TEST_F(Annotation, FreehandStrokesAreRedThreePixelSegmentsAlongTheMouse) {
  hotkey({annotate::kVkFree});
  sim.mouse_down(overlay(), platform::kLeftButton, 100, 100);
  sim.mouse_move(overlay(), 110, 105);
  sim.mouse_move(overlay(), 130, 120);
  sim.mouse_up(overlay(), platform::kLeftButton, 130, 120);
  sim.mouse_move(overlay(), 300, 300);  // the pen follows without drawing
  sim.mouse_down(overlay(), platform::kLeftButton, 300, 300);
  sim.mouse_move(overlay(), 310, 300);
  sim.mouse_up(overlay(), platform::kLeftButton, 310, 300);

  ASSERT_EQ(strokes(), 3u);
  struct Seg {
    int x0, y0, x1, y1;
  };
  const Seg want[] = {{100, 100, 110, 105}, {110, 105, 130, 120}, {300, 300, 310, 300}};
  for (std::size_t i = 0; i < 3; ++i) {
    const auto& item = std::get<platform::LineItem>(surface().transient()[i].body);
    EXPECT_EQ(item.from, (platform::PointPx{want[i].x0, want[i].y0}));
    EXPECT_EQ(item.to, (platform::PointPx{want[i].x1, want[i].y1}));
    EXPECT_EQ(item.colour, 0x0000FFu);
    EXPECT_EQ(item.width_px, 3);
  }
}

TEST_F(Annotation, HideAndShowWipeStrokesButKeepFigures) {
  hotkey({annotate::kVkRect});
  drag(500, 500, 600, 600);
  hotkey({annotate::kVkLine});
  drag(500, 100, 600, 100);
  hotkey({annotate::kVkFree});
  drag(100, 300, 200, 350);
  ASSERT_GT(strokes(), 0u);
  hotkey({annotate::kVkHide});
  sim.advance(100);  // a tick sees the keys up: the next press is a new one
  hotkey({annotate::kVkHide});
  EXPECT_EQ(strokes(), 0u);
  EXPECT_EQ(visible_shapes(), std::vector<int>{1});
  EXPECT_EQ(visible_lines(), std::vector<int>{1});
  EXPECT_TRUE(surface().visible());
}

TEST_F(Annotation, ClearWipesEverythingAndGivesTheMouseBack) {
  hotkey({annotate::kVkRect});
  drag(500, 500, 600, 600);
  hotkey({annotate::kVkLine});
  drag(500, 100, 600, 100);
  hotkey({annotate::kVkFree});
  drag(100, 300, 200, 350);
  hotkey({annotate::kVkClear});
  EXPECT_EQ(strokes(), 0u);
  EXPECT_TRUE(visible_shapes().empty());
  EXPECT_TRUE(visible_lines().empty());
  EXPECT_FALSE(surface().visible());
  EXPECT_EQ(overlay().layered().flags, platform::kColourKey);
  EXPECT_EQ(m1().MousePointer(), 0);
  EXPECT_EQ(m1().LineIndex, 0);
  EXPECT_EQ(m1().FreeMode, 1);  // freehand keeps its flags through a clear
}

TEST_F(Annotation, ClearWithNothingDrawnLeavesTheToolIdleAndReady) {
  hotkey({annotate::kVkClear});
  EXPECT_FALSE(surface().visible());
  EXPECT_EQ(overlay().layered().flags, platform::kColourKey);
  hotkey({annotate::kVkLine});
  drag(10, 10, 90, 90);
  EXPECT_EQ(visible_lines(), std::vector<int>{1});
}

}  // namespace
