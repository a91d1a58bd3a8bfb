// The real Pagewell under Xvfb (1366 x 768, 96 dpi) + openbox, in its test
// build with the simulated word processor standing in for the office suite:
// window geometry, screen pixels, input through XTest, the calls it made
// read from the word processor's log.  The toolbar starts the program
// itself.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/qt/testing/x11_testkit.h"
#include "toolbar/tests/toolbar_driver.h"

using namespace x11_testkit;
namespace fs = std::filesystem;

namespace {

constexpr int kScreenW = 1366, kScreenH = 768;
constexpr double kTpp = 15;  // twips per pixel at 96 dpi

std::string read_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool dark(std::uint32_t rgb) {
  const int r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
  return r < 70 && g < 70 && b < 70;
}

class PagewellX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(display_available());
    ASSERT_TRUE(wait_until(window_manager_running, 10000));
    char tmpl[] = "/tmp/pagewell-x11-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    home = tmpl;
    fs::create_directories(home / "Desktop");
    env["HOME"] = home.string();
    env["XDG_CONFIG_HOME"] = (home / ".config").string();
    env["SUITE_WORD_PROCESSOR_LOG"] = (home / "calls.log").string();
    mouse_move(kScreenW / 2, kScreenH - 2);
  }
  void TearDown() override {
    mouse_release(1);
    for (pid_t p : pids) {
      if (!wait_program(p, 0)) {
        kill_program(p);
        wait_program(p, 3000);
      }
    }
    mouse_move(kScreenW / 2, kScreenH - 2);
    std::error_code ec;
    fs::remove_all(home, ec);
  }

  pid_t start(const std::vector<std::string>& args = {}) {
    const pid_t p = run_program("Pagewell_simulated", args, env);
    pids.push_back(p);
    return p;
  }
  std::optional<Window> viewer() {
    for (Window w : find_windows_by_title("Leafwell")) {
      if (window_viewable(w)) return w;
    }
    return std::nullopt;
  }
  bool shown() {
    return wait_until([&] {
      auto w = viewer();
      if (w) window = *w;
      return w.has_value();
    }, 10000);
  }
  Rect client() { return window_geometry(window).value_or(Rect{}); }
  // Some pixel of a rectangle of the client area (twips) is dark.
  bool dark_in(double l, double t, double w, double h) {
    const Rect c = client();
    const Image img = grab_rect(Rect{c.x + static_cast<int>(l / kTpp), c.y + static_cast<int>(t / kTpp),
                                     static_cast<int>(w / kTpp), static_cast<int>(h / kTpp)});
    for (std::uint32_t p : img.pixels)
      if (dark(p)) return true;
    return false;
  }
  // Shown and painted (its 打开 caption drawn): it then takes clicks.  The
  // window places itself outside the window manager, so it is never the
  // manager's active window.
  bool settled() {
    return shown() && wait_until([&] { return prompt_blue_pixels() > 100; }, 5000) &&
           wait_until([&] { return caption_drawn(3480, 600); }, 5000);
  }
  // Pixels of the prompt's blue text at Label4's place.
  int prompt_blue_pixels() {
    const Rect c = client();
    const Image img = grab_rect(Rect{c.x + 2980 / 15, c.y + 600 / 15, 4375 / 15, 285 / 15});
    int blue = 0;
    for (std::uint32_t p : img.pixels) {
      const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
      blue += (b > 180 && r < 80 && g < 80) ? 1 : 0;
    }
    return blue;
  }
  // A button's caption is drawn in a dark colour (enabled), not greyed, on
  // the light button face (so a window not painted yet does not count); the
  // bevel, 4 pixels in from the edge, is left out.
  bool caption_drawn(double left, double width, double top = 5250) {
    const Rect c = client();
    const Image img = grab_rect(Rect{c.x + static_cast<int>((left + 60) / kTpp), c.y + static_cast<int>((top + 60) / kTpp),
                                     static_cast<int>((width - 120) / kTpp), static_cast<int>((345 - 120) / kTpp)});
    int dark_pixels = 0, light_pixels = 0;
    for (std::uint32_t p : img.pixels) {
      const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
      dark_pixels += dark(p) ? 1 : 0;
      light_pixels += (r > 190 && g > 190 && b > 190) ? 1 : 0;
    }
    return dark_pixels > 0 && light_pixels * 2 > static_cast<int>(img.pixels.size());
  }
  // A click at the centre of a rectangle of the client area (twips).
  void click_at(double l, double t, double w, double h) {
    const Rect c = client();
    click(c.x + static_cast<int>((l + w / 2) / kTpp), c.y + static_cast<int>((t + h / 2) / kTpp));
  }
  bool geometry_is(const Rect& want, int deadline_ms = 5000) {
    return wait_until([&] {
      const Rect c = client();
      return std::abs(c.x - want.x) <= 1 && std::abs(c.y - want.y) <= 1 && c.width == want.width &&
             c.height == want.height;
    }, deadline_ms);
  }
  std::string calls() { return read_text(home / "calls.log"); }
  // Started with a document: waits until the word processor has been told to
  // go to the first line (the end of the opening) and the buttons are on.
  bool opened_document() {
    return wait_until([&] { return calls().find("go_to(Global,3,1,1,\"\")") != std::string::npos; }, 10000) &&
           wait_until([&] { return caption_drawn(4300, 600); }, 5000);
  }
  // The notice that no word processor could be had, answered with OK
  // (Return); true once the program has ended with status 0 after it.
  bool not_activated_notice_ends(pid_t p) {
    if (!wait_until([&] { return message_box_text("Pagewell").has_value(); }, 10000)) {
      ADD_FAILURE() << "no notice";
      return false;
    }
    const std::string box = message_box_text("Pagewell").value_or("");
    EXPECT_NE(box.find("　　对不起，当前计算机中安装的Word没有成功激活，程序将自动终止！"), std::string::npos) << box;
    // The box carries the program's name; OK (Return) ends the program.
    if (!focus_window(message_box_window("Pagewell"))) {
      ADD_FAILURE() << "the notice did not get the focus";
      return false;
    }
    key_tap("Return");
    const std::optional<int> status = wait_program(p, 10000);
    EXPECT_TRUE(status.has_value()) << "the program did not end after OK";
    return status == 0;
  }
  fs::path make_document(const std::string& name) {
    const fs::path p = home / name;
    std::ofstream(p) << "not read by the simulated word processor";
    return p;
  }

  fs::path home;
  std::map<std::string, std::string> env;
  std::vector<pid_t> pids;
  Window window = 0;
};

TEST_F(PagewellX11, ThePromptWindowIsCentredAndShowsTheHelp) {
  start();
  ASSERT_TRUE(settled());
  // 10740 x 5655 twips, centred.
  EXPECT_TRUE(geometry_is(Rect{325, 196, 716, 377})) << client().x << "," << client().y << " " << client().width
                                                      << "x" << client().height;
  const Rect c = client();
  const Image img = grab_rect(c);
  // The prompt in blue on the window colour at Label4's place.
  EXPECT_GT(prompt_blue_pixels(), 100);
  // The help box's two lines are drawn (dark text inside Frame1).
  EXPECT_TRUE(dark_in(840 + 360, 1260 + 390, 8415, 330));
  EXPECT_TRUE(dark_in(840 + 360, 1260 + 840, 8535, 285));
  // The illustration: many colours where it lies.
  std::set<std::uint32_t> colours;
  for (int y = 2530 / 15; y < 5185 / 15; y += 3)
    for (int x = 120 / 15; x < 10620 / 15; x += 3) colours.insert(img.at(x, y).r << 16 | img.at(x, y).g << 8 | img.at(x, y).b);
  EXPECT_GT(colours.size(), 40u);
  // Two enabled buttons with dark captions (打开, 退出); the other five greyed.
  EXPECT_TRUE(caption_drawn(3480, 600));
  EXPECT_TRUE(caption_drawn(5940, 600));
  for (double left : {4300.0, 5120.0}) EXPECT_FALSE(caption_drawn(left, 600)) << left;
  for (double left : {6760.0, 8000.0, 9240.0}) EXPECT_FALSE(caption_drawn(left, 1020)) << left;
  // The title strip: our icon and "Leafscope".
  EXPECT_TRUE(dark_in(480, 90, 1500, 255));
  // No word processor is started for the prompt.
  EXPECT_EQ(calls(), "");
}

TEST_F(PagewellX11, DraggingTheTitleStripMovesTheWindowByThePointersDelta) {
  start();
  ASSERT_TRUE(settled());
  const Rect before = client();
  const int x0 = before.x + 300, y0 = before.y + 14;
  mouse_move(x0, y0);
  mouse_press(1);
  // Each step once the window has followed the one before.
  for (int i = 1; i <= 5; ++i) {
    mouse_move(x0 + 12 * i, y0 + 8 * i);
    const Rect want{before.x + 12 * i, before.y + 8 * i, before.width, before.height};
    ASSERT_TRUE(geometry_is(want)) << "step " << i << ": " << client().x << "," << client().y;
  }
  mouse_release(1);
  EXPECT_EQ(client().x - before.x, 60);
  EXPECT_EQ(client().y - before.y, 40);
}

TEST_F(PagewellX11, TheSizeSwitchGivesTheEnlargedWindowAndBack) {
  const fs::path doc = make_document("教案 第1课.docx");
  start({doc.string()});
  ASSERT_TRUE(shown());
  ASSERT_TRUE(opened_document()) << calls();
  EXPECT_NE(calls().find("open_document(\"" + doc.string() + "\",1)"), std::string::npos);
  click_at(6760, 5250, 1020, 345);
  // 12240 x 6450 twips, centred.
  EXPECT_TRUE(geometry_is(Rect{275, 169, 816, 430})) << client().x << "," << client().y << " " << client().width
                                                      << "x" << client().height;
  EXPECT_TRUE(wait_until([&] { return calls().find("set_zoom_percent(116)") != std::string::npos; }, 5000));
  // The buttons moved down and right with it: 缩小窗口 now at 7800, 6045.
  click_at(7800, 6045, 1020, 345);
  EXPECT_TRUE(geometry_is(Rect{325, 196, 716, 377}));
}

TEST_F(PagewellX11, ADoubleClickOnTheHintParksTheWindowAtTheRightEdge) {
  start();
  ASSERT_TRUE(settled());
  const Rect before = client();
  double_click(before.x + 20, before.y + 5450 / 15);
  ASSERT_TRUE(geometry_is(Rect{kScreenW - 18, before.y, before.width, before.height}))
      << "the double-click did not park the window: " << client().x << "," << client().y;
  // 18 pixels stay on screen, and the strip's pixels are the window's.
  EXPECT_EQ(kScreenW - client().x, 18);
  // A second double-click, on the grey band's visible end, brings it back.
  const Rect p = client();
  double_click(p.x + 10, p.y + 5250 / 15);
  EXPECT_TRUE(geometry_is(before));
}

TEST_F(PagewellX11, ADocumentNamedLikeQtsOptionsOpensOnThisDisplay) {
  // Qt would take "-display nowhere:77" as its own option and try that
  // display; the command line is the program's, so it names a document in
  // the folder the program starts in.
  make_document("-display nowhere:77");
  const fs::path before = fs::current_path();
  fs::current_path(home);
  start({"-display", "nowhere:77"});
  fs::current_path(before);
  ASSERT_TRUE(shown()) << "no window on this display";
  ASSERT_TRUE(opened_document()) << calls();
  EXPECT_NE(calls().find("-display nowhere:77\",1)"), std::string::npos) << calls();
}

TEST_F(PagewellX11, ExitEndsTheProgramAndClosesTheDocument) {
  const fs::path doc = make_document("lesson.docx");
  const pid_t p = start({doc.string()});
  ASSERT_TRUE(shown());
  ASSERT_TRUE(opened_document());
  click_at(5940, 5250, 600, 345);
  const auto status = wait_program(p, 5000);
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(*status, 0);
  const std::string log = calls();
  EXPECT_NE(log.find("1 close_document(\"" + doc.string() + "\",false)\n1 document_count()\n1 quit()\n"),
            std::string::npos)
      << log;
  EXPECT_FALSE(viewer().has_value());
}

TEST_F(PagewellX11, NoWordProcessorWindowShowsTheNoticeAndEnds) {
  env["SUITE_WORD_PROCESSOR_FAULT"] = "no-window";
  const fs::path doc = make_document("lesson.docx");
  const pid_t p = start({doc.string()});
  EXPECT_TRUE(not_activated_notice_ends(p));
}

// The real program in a folder without its office engines' module, or with
// a file of that name that is no library: the opening fails with the notice
// of a word processor that does not start, and OK ends the program.
TEST_F(PagewellX11, WithoutItsEnginesModuleAnOpeningShowsTheNoticeAndEnds) {
  const struct {
    const char* what;
    const char* module_bytes;  // null: no such file
  } cases[] = {{"module absent", nullptr}, {"module not a library", "not a library\n"}};
  const fs::path doc = make_document("lesson.docx");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path folder = home / c.what;
    const std::string program = copy_program_folder(folder.string(), "Pagewell");
    if (c.module_bytes) {
      fs::create_directories(folder / "engines");
      std::ofstream(folder / "engines" / "libchalkwise_office.so") << c.module_bytes;
    }
    const pid_t p = run_program(program, {doc.string()}, env);
    pids.push_back(p);
    EXPECT_TRUE(not_activated_notice_ends(p));
  }
}

TEST_F(PagewellX11, ASecondStartEndsSilently) {
  start();
  ASSERT_TRUE(settled());
  const pid_t second = start();
  const auto status = wait_program(second, 10000);
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(*status, 0);
  EXPECT_EQ(find_windows_by_title("Leafwell").size(), 1u);
}

TEST_F(PagewellX11, TheToolbarsDocumentButtonStartsIt) {
  const pid_t bar = run_program("Tutorbar", {}, env);
  pids.push_back(bar);
  ASSERT_TRUE(toolbar_driver::bar_at_y(2 - toolbar_driver::kBarHeight));
  ASSERT_TRUE(toolbar_driver::click_button(0));
  ASSERT_TRUE(shown());
  // Started without arguments: the prompt.
  EXPECT_TRUE(wait_until([&] { return caption_drawn(3480, 600); }, 5000));
  // Its own process, not the toolbar's: the program beside the toolbar.
  const std::vector<long> window_pid = window_longs(window, "_NET_WM_PID");
  ASSERT_EQ(window_pid.size(), 1u);
  const pid_t viewer_pid = static_cast<pid_t>(window_pid[0]);
  EXPECT_NE(viewer_pid, bar);
  pids.push_back(viewer_pid);
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/" + std::to_string(viewer_pid) + "/exe", ec);
  EXPECT_TRUE(fs::equivalent(exe, fs::path(bin_dir()) / "Pagewell", ec)) << exe;
  // No word processor is started for the prompt: an office and its
  // watchdog would be children of the viewer.
  EXPECT_EQ(children_of(viewer_pid, "", Zombies::Count), std::vector<pid_t>{});
}

}  // namespace
