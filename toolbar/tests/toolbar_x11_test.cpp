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
    s << "#!/bin/sh\necho \"started $#\" > \"$(dirname \"$0\")/lumenpane.started\"\n";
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
    env["CHALKWISE_MSGBOX_LOG"] = (folder.dir / "boxes.log").string();
  }
  void TearDown() override {
    for (pid_t p : pids) {
      kill_program(p);
      wait_program(p, 3000);
    }
  }
  pid_t start() {
    pid_t p = run_program((folder.dir / "Tutorbar").string(), {}, env);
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

TEST_F(TutorbarX11, SecondStartShowsTheNoticeAndEndsWhileTheFirstStaysPut) {
  start();
  ASSERT_TRUE(bar_at_y(2 - kBarH));
  const pid_t second = start();
  const fs::path log = folder.dir / "boxes.log";
  ASSERT_TRUE(wait_until([&] { return read_file(log).find("已运行") != std::string::npos; }, 10000));
  EXPECT_NE(read_file(log).find("Chalkwise提示："), std::string::npos);
  EXPECT_NE(read_file(log).find("      您好，Chalkwise已运行、贴边隐藏于屏幕顶端！   \\r\\n"), std::string::npos);
  ASSERT_TRUE(wait_until([&] { return !find_windows_by_title("Chalkwise提示：").empty(); }, 5000));
  for (Window w : find_windows_by_title("Chalkwise提示：")) activate_window(w);
  auto status = std::optional<int>{};
  ASSERT_TRUE(wait_until([&] {
    key_tap("Return");
    status = wait_program(second, 300);
    return status.has_value();
  }, 10000));
  EXPECT_EQ(*status, 0);
  auto g = bar_geometry();
  ASSERT_TRUE(g);
  EXPECT_EQ(g->y, 2 - kBarH);
  EXPECT_EQ(g->x, kBarLeft);
}

TEST_F(TutorbarX11, PictureViewerButtonStartsItFromTheToolbarsFolderAndExitEnds) {
  const pid_t bar = start();
  ASSERT_TRUE(bar_at_y(2 - kBarH));
  click_button(1);
  const fs::path marker = folder.dir / "lumenpane.started";
  ASSERT_TRUE(wait_until([&] { return fs::exists(marker) && !read_file(marker).empty(); }, 10000));
  EXPECT_EQ(read_file(marker), "started 0\n");  // no arguments
  ASSERT_TRUE(bar_at_y(2 - kBarH));            // the click hid the toolbar
  mouse_move(683, 600);
  click_button(6);  // 退出程序
  auto status = wait_program(bar, 10000);
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(*status, 0);
  pids.clear();
}

}  // namespace
