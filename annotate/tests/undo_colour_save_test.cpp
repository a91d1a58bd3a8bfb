// Undo, the pen's colour and the saved screen, on the simulated platform.
// "The screen" is the simulated platform's picture of all shown windows.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "annotate/png_file.h"
#include "annotate/screen_file.h"
#include "annotation_fixture.h"

namespace {

using annotate::kVkColour;
using annotate::kVkFree;
using annotate::kVkLine;
using annotate::kVkRect;
using annotate::kVkSave;
using annotate::kVkUndo;
using annotate_test::Annotation;
using annotate_test::kTw;
using Pixels = std::vector<platform::Colour>;

struct Extras : Annotation {
  Pixels screen() { return sim.capture_screen_px()->pixels; }
  // One press, and a tick with the keys up after it.
  void press(int letter) {
    hotkey({letter});
    sim.advance(100);
  }
  platform::Colour last_stroke_colour() {
    return std::get<platform::LineItem>(surface().transient().back().body).colour;
  }
};

// ------------------------------------------------------------------ undo

TEST_F(Extras, UndoTakesFiguresBackOneAPressUntilNothingIsLeft) {
  std::vector<Pixels> before;  // the screen before each figure
  auto draw = [&](int mode, double x0, double y0, double x1, double y1) {
    press(mode);
    before.push_back(screen());
    drag(x0, y0, x1, y1);
  };
  draw(kVkRect, 100, 100, 300, 200);
  draw(kVkFree, 50, 150, 400, 160);  // a stroke across the rectangle
  draw(kVkLine, 120, 300, 500, 320);
  draw(kVkRect, 30, 140, 420, 180);  // dragged over the stroke, which it wipes
  draw(kVkFree, 600, 600, 700, 650);
  for (std::size_t i = before.size(); i-- > 0;) {
    press(kVkUndo);
    EXPECT_TRUE(screen() == before[i]) << "after taking back figure " << i;
  }
  press(kVkUndo);  // nothing left to take
  EXPECT_TRUE(screen() == before[0]);
  EXPECT_TRUE(visible_shapes().empty());
  EXPECT_TRUE(visible_lines().empty());
  EXPECT_EQ(strokes(), 0u);
  EXPECT_EQ(m1().RectIndex, 0);
  EXPECT_EQ(m1().LineIndex, 0);
}

TEST_F(Extras, UndoFreesAMemberForTheNextFigureAndPutsBackAReusedOne) {
  press(kVkRect);
  for (int i = 0; i < 16; ++i) drag(10 + i * 20, 10, 25 + i * 20, 40);  // members 1..16
  const Pixels before_reuse = screen();
  drag(10, 100, 60, 150);  // the 17th takes member 16 from its place
  ASSERT_EQ(m2().Shape1(16).Top(), 100 * kTw + 30);
  press(kVkUndo);
  EXPECT_TRUE(screen() == before_reuse);
  EXPECT_EQ(m2().Shape1(16).Left(), (10 + 15 * 20) * kTw + 30);
  EXPECT_EQ(m1().RectIndex, 16);
  press(kVkUndo);
  EXPECT_FALSE(m2().Shape1(16).Visible());
  EXPECT_EQ(m1().RectIndex, 15);
  drag(10, 100, 60, 150);
  EXPECT_EQ(visible_shapes().size(), 16u);
  EXPECT_EQ(m2().Shape1(16).Top(), 100 * kTw + 30);

  press(kVkLine);
  drag(10, 300, 200, 300);
  drag(10, 320, 200, 320);
  press(kVkUndo);
  EXPECT_FALSE(m2().Line2(2).Visible());
  EXPECT_EQ(m1().LineIndex, 1);
  drag(10, 340, 200, 340);
  EXPECT_EQ(visible_lines(), (std::vector<int>{1, 2}));
  EXPECT_EQ(m2().Line2(2).Y1(), 340 * kTw);
}

TEST_F(Extras, AfterClearThereIsNothingToUndoAndWipedStrokesAreSkipped) {
  press(kVkRect);
  drag(100, 100, 200, 200);
  press(kVkFree);
  drag(300, 300, 400, 350);
  press(annotate::kVkClear);
  press(kVkUndo);
  EXPECT_FALSE(surface().visible());
  press(kVkRect);
  EXPECT_TRUE(visible_shapes().empty());

  drag(100, 100, 200, 200);
  press(kVkFree);
  drag(300, 300, 400, 350);
  press(annotate::kVkHide);
  press(annotate::kVkHide);  // shown again: the stroke is gone
  ASSERT_EQ(strokes(), 0u);
  press(kVkUndo);
  EXPECT_TRUE(visible_shapes().empty()) << "the rectangle goes, not the stroke that was no longer there";
}

TEST_F(Extras, NoUndoInTheMiddleOfAFigure) {
  press(kVkRect);
  drag(100, 100, 200, 200);
  sim.mouse_down(overlay(), platform::kLeftButton, 300, 300);
  sim.mouse_move(overlay(), 350, 350);
  press(kVkUndo);
  sim.mouse_up(overlay(), platform::kLeftButton, 350, 350);
  EXPECT_EQ(visible_shapes(), (std::vector<int>{1, 2}));
  press(kVkUndo);
  EXPECT_EQ(visible_shapes(), std::vector<int>{1});
}

// ------------------------------------------------------------------ pen colour

// On screen through the capturing overlay, whose opacity of 1 in 255 lifts
// each channel by at most one.
bool seen_as(platform::Colour seen, platform::Colour colour) {
  auto close = [](int a, int b) { return a >= b && a - b <= 1; };
  return close(platform::red_of(seen), platform::red_of(colour)) &&
         close(platform::green_of(seen), platform::green_of(colour)) &&
         close(platform::blue_of(seen), platform::blue_of(colour));
}

TEST_F(Extras, CStepsThePenThroughFourColoursForWhatIsDrawnNext) {
  const platform::Colour want[] = {0x0000FF, 0xFF0000, 0x000000, 0x00A000, 0x0000FF};
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(round);
    const double y = 20 + round * 60;
    press(kVkRect);
    drag(100, y, 200, y + 40);
    EXPECT_EQ(m2().Shape1(round + 1).BorderColor(), want[round]);
    EXPECT_TRUE(seen_as(screen()[static_cast<std::size_t>(y + 10) * 1366 + 103], want[round])) << "its left edge";
    press(kVkLine);
    drag(300, y, 400, y + 40);
    EXPECT_EQ(m2().Line2(round + 1).BorderColor(), want[round]);
    press(kVkFree);
    drag(500, y, 600, y + 40);
    EXPECT_EQ(last_stroke_colour(), want[round]);
    press(kVkColour);
  }
  // What was drawn before keeps its colour.
  for (int round = 0; round < 5; ++round) {
    EXPECT_EQ(m2().Shape1(round + 1).BorderColor(), want[round]);
    EXPECT_EQ(m2().Line2(round + 1).BorderColor(), want[round]);
  }
  EXPECT_EQ(m2().Shape2.BorderColor(), 0xFF0000u) << "the start marker keeps its look";
  EXPECT_EQ(m2().Shape2.FillColor(), 0x0000FFu);
}

TEST_F(Extras, TheFigureInProgressKeepsTheColourItStartedWith) {
  press(kVkLine);
  sim.mouse_down(overlay(), platform::kLeftButton, 100, 100);
  sim.mouse_move(overlay(), 150, 100);
  press(kVkColour);
  sim.mouse_move(overlay(), 200, 100);
  sim.mouse_up(overlay(), platform::kLeftButton, 200, 100);
  EXPECT_EQ(m2().Line2(1).BorderColor(), 0x0000FFu);
  drag(100, 200, 200, 200);
  EXPECT_EQ(m2().Line2(2).BorderColor(), 0xFF0000u);
}

// ------------------------------------------------------------------ once per press

TEST_F(Extras, TheNewKeysActOncePerPressHeldOrTapped) {
  press(kVkRect);
  for (int i = 0; i < 4; ++i) drag(10 + i * 40, 10, 40 + i * 40, 40);
  const std::string desktop = ::testing::TempDir() + "once_per_press_" + std::to_string(::getpid());
  std::filesystem::remove_all(desktop);
  std::filesystem::create_directories(desktop);
  sim.set_desktop_folder(desktop);
  auto saved = [&] {
    return std::distance(std::filesystem::directory_iterator(desktop), std::filesystem::directory_iterator());
  };

  hotkey({kVkUndo, kVkColour, kVkSave}, 6);  // held for six ticks
  sim.advance(100);
  EXPECT_EQ(visible_shapes().size(), 3u);
  EXPECT_EQ(m1().PenIndex, 1);
  EXPECT_EQ(saved(), 1);

  // Taps shorter than a tick, between two ticks.
  for (int letter : {kVkUndo, kVkColour, kVkSave}) {
    sim.set_key(annotate::kVkLeftCtrl, true);
    sim.set_key(annotate::kVkLeftAlt, true);
    sim.advance(30);
    sim.set_key(letter, true);
    sim.advance(30);
    sim.release_all_keys();
    sim.advance(240);
  }
  EXPECT_EQ(visible_shapes().size(), 2u);
  EXPECT_EQ(m1().PenIndex, 2);
  EXPECT_EQ(saved(), 2);
  std::filesystem::remove_all(desktop);
}

// ------------------------------------------------------------------ saving

std::string read_bytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A UTF-8 path in `folder`, written as the system writes paths.
std::string path_in(const std::string& folder, const std::string& name) {
  const std::u8string u =
      (std::filesystem::path(folder) / std::filesystem::path(std::u8string(name.begin(), name.end()))).u8string();
  return std::string(u.begin(), u.end());
}

struct Saving : Extras {
  // One folder per test process: ctest runs the cases of this file at once.
  std::string desktop = ::testing::TempDir() + "annotate_desktop_" + std::to_string(::getpid());
  void SetUp() override {
    sim.set_screen_px(160, 120);
    std::filesystem::remove_all(desktop);
    std::filesystem::create_directories(desktop);
    sim.set_desktop_folder(desktop);
    Extras::SetUp();
    press(kVkRect);
    drag(20, 20, 100, 80);
    press(kVkColour);
    press(kVkFree);
    drag(10, 100, 150, 60);
    sim.message_boxes.clear();
  }
  void TearDown() override { std::filesystem::remove_all(desktop); }
  std::vector<std::string> files() {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(desktop)) {
      const std::u8string name = e.path().filename().u8string();
      out.emplace_back(name.begin(), name.end());
    }
    std::sort(out.begin(), out.end());
    return out;
  }
};

TEST_F(Saving, SPutsThePictureOfTheScreenOnTheDesktopAndSaysWhere) {
  const platform::ScreenPixels shot = *sim.capture_screen_px();
  std::vector<bool> timers_while_open;
  sim.on_message_box = [&](const platform::MessageBoxRequest&) {
    timers_while_open.push_back(m1().Timer1.Enabled() || toolbar->Timer1.Enabled());
    return platform::MessageResult::Ok;
  };
  sim.set_wall_clock(10, 20, 30);
  press(kVkSave);
  press(kVkSave);  // in the same second
  const std::string first = "屏幕批注 2026-09-01 10时20分30秒.png";
  const std::string second = "屏幕批注 2026-09-01 10时20分30秒 (2).png";
  EXPECT_EQ(files(), (std::vector<std::string>{second, first}));
  ASSERT_EQ(sim.message_boxes.size(), 2u);
  EXPECT_EQ(sim.message_boxes[0].text, "   屏幕画面已连同所画图形保存为“" + path_in(desktop, first) + "”。     ");
  EXPECT_EQ(sim.message_boxes[1].text, annotate::saved_notice(path_in(desktop, second)));
  EXPECT_EQ(sim.message_boxes[0].title, "屏幕标注程序");
  EXPECT_EQ(sim.message_boxes[0].icon, platform::MessageIcon::Information);
  EXPECT_EQ(sim.message_boxes[0].modality, platform::Modality::System);
  EXPECT_EQ(timers_while_open, (std::vector<bool>{false, false}));
  EXPECT_TRUE(m1().Timer1.Enabled());
  EXPECT_TRUE(toolbar->Timer1.Enabled());

  // The pictures are of the screen; that they are pictures any reader
  // opens is the real-window test's to show.
  for (const std::string& name : {first, second}) {
    const std::u8string u(name.begin(), name.end());
    EXPECT_TRUE(read_bytes(std::filesystem::path(desktop) / u) == annotate::png_bytes(shot)) << name;
  }
  EXPECT_TRUE(screen() == shot.pixels) << "the drawing stays as it was";
  EXPECT_EQ(visible_shapes(), std::vector<int>{1});
}

TEST_F(Saving, AFailureSaysWhyAndLeavesTheDrawingAsItWas) {
  const Pixels drawing = screen();
  const std::string missing = desktop + "/nowhere";
  const std::string not_a_folder = desktop + "/a file";
  std::ofstream(not_a_folder) << "x";
  struct Case {
    const char* what;
    std::string folder;
    bool refused;
    std::string reason;
  };
  const Case cases[] = {
      {"no desktop folder", missing, false, "找不到文件夹“" + missing + "”"},
      {"a file where the folder should be", not_a_folder, false, "“" + not_a_folder + "”不是文件夹"},
      {"the screen cannot be read", desktop, true, "无法读取屏幕画面"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sim.set_desktop_folder(c.folder);
    sim.screen_capture_refused = c.refused;
    sim.message_boxes.clear();
    press(kVkSave);
    ASSERT_EQ(sim.message_boxes.size(), 1u);
    EXPECT_EQ(sim.message_boxes[0].text, "   对不起，屏幕画面未能保存（" + c.reason + "），所画图形保持原样。     ");
    EXPECT_EQ(sim.message_boxes[0].title, "屏幕标注程序");
    EXPECT_EQ(sim.message_boxes[0].icon, platform::MessageIcon::Exclamation);
    sim.screen_capture_refused = false;
    EXPECT_TRUE(screen() == drawing);
  }
  EXPECT_EQ(files(), std::vector<std::string>{"a file"}) << "nothing written, nothing half-written";
}

}  // namespace
