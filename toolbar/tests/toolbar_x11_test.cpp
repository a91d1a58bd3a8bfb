// The real Tutorbar under Xvfb + openbox, driven through the X test extension.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/qt/testing/x11_testkit.h"
#include "toolbar/tests/toolbar_driver.h"

namespace fs = std::filesystem;
using namespace x11_testkit;

namespace {

constexpr int kScreenW = 1366;
constexpr int kBarW = 830, kBarH = 104;
constexpr int kBarLeft = (kScreenW - kBarW) / 2;  // 268

std::string read_file(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// A private copy of the program folder, with stand-ins for the viewers.
struct ProgramFolder {
  ProgramFolder() {
    dir = fs::temp_directory_path() / ("tutorbar-test-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (const auto& e : fs::directory_iterator(bin_dir())) {
      const auto name = e.path().filename().string();
      if (name == "Lumenpane" || name == "Pagewell" || !e.is_regular_file()) continue;
      fs::copy_file(e.path(), dir / name);
    }
    std::ofstream s(dir / "Lumenpane");
    // Its environment first, then that it started.
    s << "#!/bin/sh\nenv > \"$(dirname \"$0\")/lumenpane.env\"\n"
         "echo \"started $#\" > \"$(dirname \"$0\")/lumenpane.started\"\n";
    s.close();
    fs::permissions(dir / "Lumenpane", fs::perms::owner_all);
  }
  ~ProgramFolder() { fs::remove_all(dir); }
  fs::path dir;
};

struct TutorbarX11 : ::testing::Test {
  void SetUp() override {
    ASSERT_TRUE(display_available());
    mouse_move(683, 600);  // away from where the toolbar docks
  }
  void TearDown() override {
    for (pid_t p : pids) {
      kill_program(p);
      wait_program(p, 3000);
    }
  }
  pid_t start(const std::map<std::string, std::string>& extra = {}, const std::vector<std::string>& unset = {},
              const std::vector<std::string>& args = {}) {
    std::map<std::string, std::string> e = env;
    for (const auto& [k, v] : extra) e[k] = v;
    pid_t p = run_program((folder.dir / "Tutorbar").string(), args, e, unset);
    pids.push_back(p);
    return p;
  }
  std::optional<Rect> bar_geometry() { return toolbar_driver::bar_geometry(); }
  bool bar_at_y(int y) { return toolbar_driver::bar_at_y(y); }
  void click_button(int i) { ASSERT_TRUE(toolbar_driver::click_button(i)); }

  ProgramFolder folder;
  std::map<std::string, std::string> env;
  std::vector<pid_t> pids;
};

TEST_F(TutorbarX11, SlidesInDocksHidesAndShowsAgain) {
  start();
  ASSERT_TRUE(wait_until([&] { return bar_geometry().has_value(); }, 10000));
  const Rect first = *bar_geometry();
  EXPECT_EQ(first.x, kBarLeft);
  EXPECT_EQ(first.width, kBarW);
  EXPECT_EQ(first.height, kBarH);
  EXPECT_GT(first.y, 0);
  EXPECT_LE(first.y, 80);  // shown 1200 twips below the top, then sliding up
  // The pointer is elsewhere: after the slide it hides, 2 rows stay on screen.
  ASSERT_TRUE(bar_at_y(2 - kBarH));
  // Its background shows in the strip that stays on screen.
  EXPECT_NE(pixel_at(kBarLeft + 400, 1), (Rgb{0, 0, 0}));
  mouse_move(kBarLeft + 10, 1);
  ASSERT_TRUE(bar_at_y(0));
  mouse_move(683, 400);
  ASSERT_TRUE(bar_at_y(2 - kBarH));
}

TEST_F(TutorbarX11, TheButtonPanelsEdgeRunsAlongFrame1AndNothingOfThePictureHidesUnderIt) {
  start();
  ASSERT_TRUE(bar_at_y(2 - kBarH));
  mouse_move(kBarLeft + 10, 1);
  ASSERT_TRUE(bar_at_y(0));
  // Frame1: (270, 480), 11895 x 890 twips = columns 18..810, rows 32..90
  // of the window; its fill is the panel colour, the picture's edge of the
  // inset runs just outside it (shadow above and left, highlight below and
  // right; the colours of scripts/make_assets.py).
  const Rgb panel{236, 238, 243}, shadow{170, 178, 192}, light{255, 255, 255};
  constexpr int x0 = 18, y0 = 32, x1 = 811, y1 = 91;
  auto at = [&](const Image& img, int x, int y) { return img.at(x, y); };
  std::string wrong;
  ASSERT_TRUE(wait_until([&] {
    const Image img = grab_rect(Rect{kBarLeft, 0, kBarW, kBarH});
    wrong.clear();
    for (int x = x0; x < x1 && wrong.empty(); ++x) {
      if (at(img, x, y0 - 1) != shadow) wrong = "shadow above at x " + std::to_string(x);
      if (at(img, x, y1) != light) wrong = "highlight below at x " + std::to_string(x);
      if (at(img, x, y0) != panel || at(img, x, y1 - 1) != panel) wrong = "frame's edge rows at x " + std::to_string(x);
    }
    for (int y = y0; y < y1 && wrong.empty(); ++y) {
      if (at(img, x0 - 1, y) != shadow) wrong = "shadow left at y " + std::to_string(y);
      if (at(img, x1, y) != light) wrong = "highlight right at y " + std::to_string(y);
      if (at(img, x0, y) != panel || at(img, x1 - 1, y) != panel) wrong = "frame's edge columns at y " + std::to_string(y);
    }
    return wrong.empty();
  }, 5000)) << wrong;
  mouse_move(683, 600);
}

// The display's number from $DISPLAY (":5", ":5.0", "unix:5" all give "5").
std::string display_number() {
  std::string d = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
  d = d.substr(d.find(':') + 1);
  return d.substr(0, d.find('.'));
}

TEST_F(TutorbarX11, SecondStartShowsTheNoticeAndEndsWhileTheFirstStaysPut) {
  accept_qt_message_in_this_test("default", "QStandardPaths: XDG_RUNTIME_DIR not set",
                                 "the second starts come without a runtime folder, on purpose");
  start();
  ASSERT_TRUE(bar_at_y(2 - kBarH));
  // However the second start names the display, and whatever its desktop's
  // variables, it is the same display.
  const std::string n = display_number();
  for (const std::string& spelling : {":" + n, ":" + n + ".0", "unix:" + n}) {
    SCOPED_TRACE(spelling);
    const pid_t second = start({{"DISPLAY", spelling}}, {"XDG_RUNTIME_DIR"});
    ASSERT_TRUE(wait_until([&] { return message_box_text("Chalkwise提示：").has_value(); }, 10000));
    EXPECT_EQ(message_box_text("Chalkwise提示："), "      您好，Chalkwise已运行、贴边隐藏于屏幕顶端！   \r\n");
    ASSERT_TRUE(focus_window(message_box_window("Chalkwise提示：")));
    key_tap("Return");
    const std::optional<int> status = wait_program(second, 10000);
    ASSERT_TRUE(status.has_value()) << "the second start did not end after OK";
    EXPECT_EQ(*status, 0);
  }
  auto g = bar_geometry();
  ASSERT_TRUE(g);
  EXPECT_EQ(g->y, 2 - kBarH);
  EXPECT_EQ(g->x, kBarLeft);
}

TEST_F(TutorbarX11, QtsOwnOptionsOnTheCommandLineChangeNothing) {
  // The toolbar takes no arguments; Qt would have taken these as its own
  // (another display, another platform) and never reached this screen.
  start({{}}, {}, {"-display", "nowhere:77", "-platform", "offscreen", "-reverse"});
  ASSERT_TRUE(bar_at_y(2 - kBarH)) << "the toolbar did not dock on this display";
  EXPECT_EQ(bar_geometry()->x, kBarLeft);
}

TEST_F(TutorbarX11, PictureViewerButtonStartsItFromTheToolbarsFolderAndExitEnds) {
  // Started as a user would be: none of what the toolbar sets for Qt in
  // itself, which the viewer must not get either.
  const pid_t bar = start({{"CHALKWISE_USERS_OWN", "kept"}},
                          {"QT_QPA_PLATFORM", "QT_ENABLE_HIGHDPI_SCALING", "DBUS_SESSION_BUS_ADDRESS"});
  ASSERT_TRUE(bar_at_y(2 - kBarH));
  click_button(1);
  const fs::path marker = folder.dir / "lumenpane.started";
  ASSERT_TRUE(wait_until([&] { return fs::exists(marker) && !read_file(marker).empty(); }, 10000));
  EXPECT_EQ(read_file(marker), "started 0\n");  // no arguments
  const std::string env = "\n" + read_file(folder.dir / "lumenpane.env");
  EXPECT_NE(env.find("\nCHALKWISE_USERS_OWN=kept\n"), std::string::npos) << env;
  for (const char* name : {"QT_QPA_PLATFORM=", "QT_ENABLE_HIGHDPI_SCALING=", "DBUS_SESSION_BUS_ADDRESS="})
    EXPECT_EQ(env.find(std::string("\n") + name), std::string::npos) << env;
  ASSERT_TRUE(bar_at_y(2 - kBarH));            // the click hid the toolbar
  mouse_move(683, 600);
  click_button(6);  // 退出程序
  auto status = wait_program(bar, 10000);
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(*status, 0);
  pids.clear();
}

}  // namespace
