// The programs of the Windows build under Wine, on a private X display with
// openbox: started as a user starts them, driven with real input sent once,
// checked by their windows' geometry and by the pixels on the screen.  The
// numbers are those of the Linux build's real-window tests: 1366 x 768
// pixels at 15 twips each.
#include <gtest/gtest.h>

#include <windows.h>
// windows.h first: this needs its types.
#include <shellapi.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "annotate/help_text.h"
#include "tests/figures/help_document.h"
#include "office/tests/test_support.h"
#include "rollcall/tests/roster_files.h"
#include "platform/os/process.h"
#include "platform/win32/wide.h"
#include "win32_testkit.h"

namespace {

using namespace win32_testkit;

constexpr int kScreenW = 1366, kScreenH = 768;
constexpr int kBarW = 830, kBarH = 104;
constexpr int kBarLeft = (kScreenW - kBarW) / 2;  // 268
const Rgb kRed{255, 0, 0};

// Red as the screen shows the annotation's drawings: beneath the capturing
// overlay (white at 1 of 255) they are a shade off pure red.
bool is_red(const Rgb& c) { return c.r >= 200 && c.g <= 60 && c.b <= 60; }
bool red_in(const Shot& s, const Rect& r) {
  for (int y = r.y; y < r.y + r.height; ++y)
    for (int x = r.x; x < r.x + r.width; ++x)
      if (is_red(s.at(x, y))) return true;
  return false;
}

std::string program(const char* name) { return bin_dir() + "\\" + name + ".exe"; }

// The toolbar's window once it is shown where y says.
bool bar_at_y(int y) {
  return wait_until([&] {
    const auto g = geometry(find_window("Chalkwise"));
    return g && g->y == y;
  }, 10000);
}

// Shows the docked toolbar and clicks the caption of button i (0 .. 6).
void click_toolbar_caption(int i) {
  mouse_move(kBarLeft + 10, 1);
  ASSERT_TRUE(bar_at_y(0));
  // The captions of the buttons, 1700 twips apart (the toolbar's layout).
  click(kBarLeft + (270 + 630 + 1700 * i + 450) / 15, 62);
}

struct ProgramsWin32 : ::testing::Test {
  void SetUp() override { mouse_move(683, 600); }  // away from where the toolbar docks
};

TEST_F(ProgramsWin32, TheToolbarSlidesInDocksHidesAndShowsAgain) {
  Program bar(program("Tutorbar"));
  ASSERT_TRUE(wait_until([&] { return find_window("Chalkwise") != nullptr; }, 20000));
  const Rect first = *geometry(find_window("Chalkwise"));
  EXPECT_EQ(first.x, kBarLeft);
  EXPECT_EQ(first.width, kBarW);
  EXPECT_EQ(first.height, kBarH);
  EXPECT_GE(first.y, 0);
  EXPECT_LE(first.y, 80);  // shown 1200 twips below the top, then sliding up
  // The pointer is elsewhere: after the slide it hides, 2 rows stay on screen.
  ASSERT_TRUE(bar_at_y(2 - kBarH));
  EXPECT_TRUE(wait_until([&] { return grab().at(kBarLeft + 400, 1) != Rgb{0, 0, 0}; }, 5000))
      << "the strip that stays on screen shows the toolbar";
  mouse_move(kBarLeft + 10, 1);
  ASSERT_TRUE(bar_at_y(0));
  mouse_move(683, 400);
  ASSERT_TRUE(bar_at_y(2 - kBarH));
}

TEST_F(ProgramsWin32, ASecondToolbarShowsTheNoticeAndEndsWhileTheFirstStaysPut) {
  Program bar(program("Tutorbar"));
  ASSERT_TRUE(bar_at_y(2 - kBarH));
  Program second(program("Tutorbar"));
  ASSERT_TRUE(wait_until([&] { return message_box_text("Chalkwise提示：").has_value(); }, 20000));
  EXPECT_EQ(message_box_text("Chalkwise提示："), "      您好，Chalkwise已运行、贴边隐藏于屏幕顶端！   \r\n");
  key_tap("Return");
  const auto status = second.wait(10000);
  ASSERT_TRUE(status.has_value()) << "the second start did not end after OK";
  EXPECT_EQ(*status, 0);
  EXPECT_TRUE(bar_at_y(2 - kBarH)) << "the first stays docked and hidden";
}

// The overlay is see-through until a hotkey turns a drawing mode on; what
// is drawn is red on the surface beneath; Q wipes it; T asks and ends.
TEST_F(ProgramsWin32, TheAnnotationDrawsARectangleAndAStrokeAndClearsThem) {
  FocusWindow focus(Rect{0, kScreenH - 100, 160, 80});
  Program bar(program("Tutorbar"));
  ASSERT_TRUE(bar_at_y(2 - kBarH));
  click_toolbar_caption(2);  // 屏幕标注
  ASSERT_TRUE(wait_until([&] { return message_box_text("屏幕标注程序").has_value(); }, 10000));
  EXPECT_EQ(message_box_text("屏幕标注程序"), annotate::help_text(annotate::HelpWording::Caption));
  ASSERT_TRUE(click_box_button("屏幕标注程序", IDOK));
  ASSERT_TRUE(wait_until([&] { return message_box("屏幕标注程序") == nullptr; }, 5000));
  mouse_move(683, 600);
  ASSERT_TRUE(bar_at_y(2 - kBarH));
  // The hotkeys reach Wine only while a window of Wine's has the focus.
  ASSERT_TRUE(focus.take_focus());
  const Rgb desktop = grab().at(400, 360);

  // Each hotkey is held until what it does shows (the overlay and the
  // surface shown for drawing, the surface hidden again), then let go, as
  // on Linux.
  auto hotkey = [&](const char* letter, bool drawing) {
    xdo({"keydown", "Control_L", "Alt_L", letter});
    const bool ok = wait_until([&] {
      const bool surface = find_window("SCRMARKQVN2") != nullptr, overlay = find_window("SCRMARKQVN1") != nullptr;
      return drawing ? surface && overlay : !surface;
    }, 5000);
    xdo({"keyup", letter, "Alt_L", "Control_L"});
    return ok;
  };

  // Left Ctrl + left Alt + K: rectangle mode.
  ASSERT_TRUE(hotkey("k", true)) << "rectangle mode";
  // The drag in steps, each sent once and drawn before the next (`drawn`
  // tells, for the pointer at x, y), as a hand moves.
  auto drag = [&](int x0, int y0, int x1, int y1, const std::function<bool(int, int)>& drawn) {
    xdo({"mousemove", std::to_string(x0), std::to_string(y0), "mousedown", "1"});
    for (int i = 1; i <= 10; ++i) {
      const int x = x0 + (x1 - x0) * i / 10, y = y0 + (y1 - y0) * i / 10;
      mouse_move(x, y);
      wait_until([&] { return drawn(x, y); }, 3000);
    }
    xdo({"mouseup", "1"});
  };
  // The rectangle's corner follows the pointer (2 pixels beyond it).
  drag(300, 300, 500, 420, [](int x, int y) { return red_in(grab(), {x - 4, y - 4, 10, 10}); });
  // A red rectangle from (300, 300) to (500, 420), 3 pixels wide, placed
  // 30 twips (2 pixels) beyond the press as on Linux.
  const bool edges = wait_until([&] {
    const Shot s = grab();
    return red_in(s, {298, 340, 12, 20}) && red_in(s, {390, 296, 20, 12}) && red_in(s, {495, 340, 14, 20}) &&
           red_in(s, {390, 414, 20, 12});
  }, 5000);
  ASSERT_TRUE(edges) << "the rectangle's four edges";
  EXPECT_FALSE(red_in(grab(), {330, 330, 140, 60})) << "its inside shows what lies beneath";
  EXPECT_FALSE(red_in(grab(), {100, 150, 60, 60})) << "nothing elsewhere";

  // Left Ctrl + left Alt + Q: everything wiped, the desktop works again.
  ASSERT_TRUE(hotkey("q", false)) << "cleared";
  EXPECT_TRUE(wait_until([&] {
    const Shot s = grab();
    return !red_in(s, {290, 290, 230, 140}) && s.at(400, 360) == desktop;
  }, 5000)) << "the rectangle is gone";

  // Left Ctrl + left Alt + R: a freehand stroke.
  ASSERT_TRUE(hotkey("r", true)) << "freehand mode";
  drag(700, 500, 880, 560, [](int x, int y) { return red_in(grab(), {x - 4, y - 4, 9, 9}); });
  EXPECT_TRUE(wait_until([&] { return red_in(grab(), {780, 522, 20, 14}); }, 5000))
      << "the stroke between (700, 500) and (880, 560)";
  ASSERT_TRUE(hotkey("q", false)) << "cleared again";
  EXPECT_TRUE(wait_until([&] { return !red_in(grab(), {690, 490, 200, 80}); }, 5000)) << "the stroke is gone";

  // Left Ctrl + left Alt + T: the question, and Yes ends the annotation.
  xdo({"keydown", "Control_L", "Alt_L", "t"});
  const bool asked = wait_until([&] { return message_box_text("屏幕标注程序").has_value(); }, 5000);
  xdo({"keyup", "t", "Alt_L", "Control_L"});
  ASSERT_TRUE(asked);
  EXPECT_EQ(message_box_text("屏幕标注程序"), "   点击“确认”按钮后将退出屏幕标注功能，确认退出吗？     ");
  ASSERT_TRUE(click_box_button("屏幕标注程序", IDYES));
  EXPECT_TRUE(wait_until([&] { return message_box("屏幕标注程序") == nullptr; }, 5000));
}

// 帮助信息 where the system has no program for the help document's type
// (this test's prefix has its association removed): our own window shows
// the document's text, with no notice, and the caption hides the toolbar.
TEST_F(ProgramsWin32, HelpWithNoViewerForItsTypeShowsOurHelpWindow) {
  const std::string document = bin_dir() + "\\帮助文件.html";
  for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE})
    for (const wchar_t* type : {L"Software\\Classes\\.html", L"Software\\Classes\\.htm"}) RegDeleteTreeW(root, type);
  wchar_t viewer[MAX_PATH] = {};
  ASSERT_LE(reinterpret_cast<INT_PTR>(FindExecutableW(platform_win32::widen_path(document).c_str(), nullptr, viewer)),
            32)
      << "a program for .html is still known: " << platform_win32::narrow(viewer);
  Program bar(program("Tutorbar"));
  ASSERT_TRUE(bar_at_y(2 - kBarH));
  click_toolbar_caption(5);  // 帮助信息
  mouse_move(683, 600);
  HWND window = nullptr;
  ASSERT_TRUE(wait_until([&] { return (window = find_window("帮助信息", bar.pid())) != nullptr; }, 10000))
      << "no help window; a notice instead: " << message_box_text("Chalkwise提示：").value_or("none");
  wchar_t cls[64] = {};
  GetClassNameW(window, cls, 64);
  EXPECT_STREQ(cls, L"ChalkwiseHelp");
  const Rect client = *client_geometry(window);
  EXPECT_EQ(client.width, 760);
  EXPECT_EQ(client.height, 560);
  const std::string text = window_text(child_of_class(window, "Edit")).value_or("");
  std::ifstream in(std::filesystem::path(platform_win32::widen_path(document)), std::ios::binary);
  std::stringstream html;
  html << in.rdbuf();
  const std::vector<std::string> lines = figures::help_document_lines(html.str());
  ASSERT_GT(lines.size(), 20u);
  ASSERT_FALSE(text.empty()) << "the help window shows no text";
  for (const std::string& line : lines) EXPECT_NE(text.find(line), std::string::npos) << "not shown: " << line;
  // Text is drawn: dark pixels in many columns of the window.
  EXPECT_TRUE(wait_until([&] {
    const Shot s = grab();
    std::set<int> columns;
    for (int y = client.y + 10; y < client.y + 210; ++y)
      for (int x = client.x + 10; x < client.x + client.width - 30; ++x) {
        const Rgb c = s.at(x, y);
        if (c.r + c.g + c.b < 200) columns.insert(x);
      }
    return columns.size() > 100;
  }, 5000)) << "the help window shows no text";
  EXPECT_FALSE(message_box_text("Chalkwise提示：").has_value()) << "a notice as well";
  EXPECT_TRUE(bar_at_y(2 - kBarH)) << "the caption hides the toolbar";
}

// The clock flies from the screen's centre to 150 twips from the top right
// corner, shows its digits in magenta over a see-through background, and
// follows a drag of its digits.
TEST_F(ProgramsWin32, TheClockFliesInShowsItsDigitsAndFollowsADrag) {
  Program bar(program("Tutorbar"));
  ASSERT_TRUE(bar_at_y(2 - kBarH));
  click_toolbar_caption(4);  // 时间提醒
  mouse_move(683, 600);
  // 2460 x 1005 twips; Left = Screen.Width - Width - 150, Top = 150.
  const Rect rest{kScreenW - 164 - 10, 10, 164, 67};
  ASSERT_TRUE(wait_until([&] { return geometry(find_window("时间提醒")) == rest; }, 10000))
      << "at rest in the top right corner";
  const Rgb magenta{255, 0, 255};
  // Label1: (30, 270), 1335 x 495 twips.
  const Rect digits{rest.x + 2, rest.y + 18, 89, 33};
  ASSERT_TRUE(wait_until([&] { return grab().count(digits, magenta) > 20; }, 5000)) << "the digits";
  EXPECT_EQ(grab().count(rest, kRed), 0) << "the key colour is see-through";
  // A drag on a digit's pixel moves the window by the pointer's way.
  const Shot s = grab();
  int gx = -1, gy = -1;
  for (int y = digits.y; y < digits.y + digits.height && gx < 0; ++y)
    for (int x = digits.x; x < digits.x + digits.width && gx < 0; ++x)
      if (s.at(x, y) == magenta) gx = x, gy = y;
  ASSERT_GE(gx, 0);
  xdo({"mousemove", std::to_string(gx), std::to_string(gy), "mousedown", "1", "mousemove", std::to_string(gx - 150),
       std::to_string(gy + 50), "mousemove", std::to_string(gx - 300), std::to_string(gy + 100), "mouseup", "1"});
  EXPECT_TRUE(wait_until([&] {
    return geometry(find_window("时间提醒")) == Rect{rest.x - 300, rest.y + 100, 164, 67};
  }, 5000)) << "moved with the pointer";
}

// A picture smaller than the screen opens at its natural size above the
// button bar, and a marking drag draws a red frame on it.
TEST_F(ProgramsWin32, ThePictureViewerFitsAPictureAndMarksAFrame) {
  const std::string dir = std::getenv("TEMP") ? std::getenv("TEMP") : ".";
  // A blank in the name: the path reaches the viewer in quotes, as
  // Explorer and a dropped file hand it over.
  const std::string picture = dir + "\\chalkwise mark.bmp";
  const auto made = platform::os::run_and_wait(
      {"/usr/bin/python3", "-c",
       "import sys\nfrom PIL import Image\nImage.new('RGB', (800, 500), (90, 140, 200)).save(sys.argv[1])",
       platform::os::host_path(picture)});
  ASSERT_EQ(made.exit_code, 0) << made.err;
  Program viewer(program("Lumenpane"), {picture});
  HWND window = nullptr;
  ASSERT_TRUE(wait_until([&] { return (window = find_window("Prismly")) != nullptr; }, 20000));
  constexpr int kBarPx = 28;  // Frame2, 420 twips
  ASSERT_TRUE(wait_until([&] {
    const auto c = client_geometry(window);
    return c && c->width == 800 && c->height == 500 + kBarPx;
  }, 10000)) << "the natural size, the bar below it";
  const Rect c = *client_geometry(window);
  const Rgb picture_colour{90, 140, 200};
  ASSERT_TRUE(wait_until([&] { return grab().at(c.x + 400, c.y + 250) == picture_colour; }, 5000));
  // 画框: Command5 at (1424, 45) in the bar, 540 x 330 twips.
  click(c.x + (1424 + 270) / 15, c.y + 500 + (45 + 165) / 15);
  ASSERT_TRUE(wait_until([&] { return grab().count(Rect{c.x + 3480 / 15, c.y + 500 + 8, 9, 13}, kRed) > 0; }, 5000))
      << "the palette shows";
  const Rect before = *geometry(window);
  xdo({"mousemove", std::to_string(c.x + 60), std::to_string(c.y + 40), "mousedown", "1"});
  for (int i = 1; i <= 10; ++i) mouse_move(c.x + 60 + 16 * i, c.y + 40 + 9 * i);
  xdo({"mouseup", "1"});
  // A frame from (60, 40) to (220, 130), 2 pixels wide, in red.
  auto red_near = [&](const Shot& s, int x, int y) { return s.count(Rect{c.x + x - 1, c.y + y - 1, 4, 4}, kRed) > 0; };
  EXPECT_TRUE(wait_until([&] {
    const Shot s = grab();
    return red_near(s, 140, 40) && red_near(s, 140, 129) && red_near(s, 60, 85) && red_near(s, 219, 85);
  }, 5000)) << "the frame's edges";
  EXPECT_EQ(grab().at(c.x + 140, c.y + 85), picture_colour) << "inside stays the picture";
  EXPECT_EQ(*geometry(window), before) << "dragging drew instead of moving the window";
}

// An enabled button of the roll call has black caption text; a disabled
// one grey (as the Linux build's driver reads them).
bool button_enabled(const Rect& client, int left_twips) {
  const Rect r{client.x + left_twips / 15 + 6, client.y + 3030 / 15 + 6, 1155 / 15 - 12, 360 / 15 - 12};
  const Shot s = grab();
  int dark = 0;
  for (int y = r.y; y < r.y + r.height; ++y)
    for (int x = r.x; x < r.x + r.width; ++x) {
      const Rgb c = s.at(x, y);
      dark += c.r < 60 && c.g < 60 && c.b < 60;
    }
  return dark > 10;
}

void press_button(const Rect& client, int left_twips) {
  click(client.x + (left_twips + 1155 / 2) / 15, client.y + (3030 + 180) / 15);
}

// From the toolbar's button to the draw order in column C: the roster
// chosen in the real file dialog, every student of the round drawn, the
// notice answered, the workbook read back by openpyxl.
TEST_F(ProgramsWin32, ARollCallWritesTheRoundsOrderIntoColumnC) {
  office::test::TempDir dir;
  const std::string path = dir.file("roster.xlsx");
  rollcall_test::make_roster(path, 6, 3);
  Program bar(program("Tutorbar"));
  ASSERT_TRUE(bar_at_y(2 - kBarH));
  click_toolbar_caption(3);  // 随机点名
  mouse_move(683, 700);
  HWND window = nullptr;
  ASSERT_TRUE(wait_until([&] { return (window = find_window("随机点名程序")) != nullptr; }, 10000));
  const Rect c = *client_geometry(window);
  enum : int { kRoster = 360, kPlay = 1990, kDraw = 3620, kLeave = 5250 };
  press_button(c, kRoster);
  HWND dialog = nullptr;
  ASSERT_TRUE(wait_until([&] { return (dialog = dialog_of(bar.pid())) != nullptr; }, 10000)) << "the open dialog";
  // The file name field, clicked, the path typed into it, and Open.
  HWND field = nullptr;
  ASSERT_TRUE(wait_until([&] { return (field = child_of_class(dialog, "Edit")) != nullptr; }, 5000));
  click_window(field);
  ASSERT_TRUE(wait_until([&] { return GetForegroundWindow() == dialog; }, 5000)) << "the dialog has the focus";
  std::string typed = path;
  for (char& ch : typed) ch = ch == '/' ? '\\' : ch;
  xdo({"type", "--delay", "20", typed});
  // The dialog's Open button.
  click_window(GetDlgItem(dialog, IDOK));
  ASSERT_TRUE(wait_until([&] { return dialog_of(bar.pid()) == nullptr; }, 10000)) << "the dialog took the path";
  ASSERT_TRUE(wait_until([&] { return button_enabled(c, kPlay) && !button_enabled(c, kRoster); }, 10000))
      << "the roster is chosen";
  for (int i = 1; i <= 3; ++i) {
    press_button(c, kPlay);
    ASSERT_TRUE(wait_until([&] { return button_enabled(c, kDraw); }, 10000)) << "animating, draw " << i;
    press_button(c, kDraw);
    if (i < 3) ASSERT_TRUE(wait_until([&] { return button_enabled(c, kPlay); }, 10000)) << "drawn " << i;
  }
  ASSERT_TRUE(wait_until([&] { return message_box("随机点名程序提示：") != nullptr; }, 10000)) << "the round is over";
  ASSERT_TRUE(click_box_button("随机点名程序提示：", IDOK));
  // The draw order 1, 2, 3 in column C of three of the six students.
  ASSERT_TRUE(wait_until([&] { return message_box("随机点名程序提示：") == nullptr; }, 5000));
  std::multiset<std::string> order;
  bool read = wait_until([&] {
    order.clear();
    const rollcall_test::Cells cells = rollcall_test::dump(path);
    for (int row = 6; row <= 11; ++row) {
      auto it = cells.find("C" + std::to_string(row));
      if (it != cells.end() && it->second != "s:" && it->second != ":") order.insert(it->second);
    }
    return order.size() == 3;
  }, 10000);
  EXPECT_TRUE(read) << order.size() << " cells of column C written";
  std::string seen;
  for (const auto& v : order) seen += v + " ";
  EXPECT_NE(seen.find("1"), std::string::npos) << seen;
  EXPECT_NE(seen.find("3"), std::string::npos) << seen;
}

}  // namespace
