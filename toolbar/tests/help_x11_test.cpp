// 帮助信息 on a desktop that cannot open the help document: the real toolbar
// shows it in its own help window.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "tests/figures/help_document.h"
#include "platform/qt/testing/x11_testkit.h"
#include "toolbar/tests/toolbar_driver.h"

namespace fs = std::filesystem;
using namespace x11_testkit;

namespace {

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

struct HelpWindowX11 : ::testing::Test {
  void SetUp() override {
    ASSERT_TRUE(display_available());
    mouse_move(683, 600);
    dir = fs::temp_directory_path() / ("tutorbar-help-test-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    for (const char* d : {"path", "data", "config", "home"}) fs::create_directories(dir / d);
    // A desktop of its own, with no handler for anything.
    env["HOME"] = (dir / "home").string();
    env["XDG_DATA_HOME"] = (dir / "data").string();
    env["XDG_DATA_DIRS"] = (dir / "data").string();
    env["XDG_CONFIG_HOME"] = (dir / "config").string();
    env["XDG_CONFIG_DIRS"] = (dir / "config").string();
  }
  void TearDown() override {
    for (pid_t p : pids) {
      kill_program(p);
      wait_program(p, 3000);
    }
    fs::remove_all(dir);
  }
  // Starts the toolbar and clicks 帮助信息.
  void click_help() {
    pids.push_back(run_program("Tutorbar", {}, env, unset));
    ASSERT_TRUE(wait_until([] { return toolbar_driver::bar_geometry().has_value(); }, 10000));
    ASSERT_TRUE(toolbar_driver::click_button(5));
  }
  bool help_window_shown() {
    for (Window w : find_windows_by_title("帮助信息"))
      if (window_viewable(w)) return true;
    return false;
  }
  // An opener of our own on the PATH: it records its environment, does
  // `then` and ends.
  void fake_opener(const std::string& then) {
    std::ofstream s(dir / "path" / "xdg-open");
    s << "#!/bin/sh\n/usr/bin/env > '" << (dir / "opener.env").string() << "'\n" << then << "\n";
    s.close();
    fs::permissions(dir / "path" / "xdg-open", fs::perms::owner_all);
    env["PATH"] = (dir / "path").string();
  }
  // Clicks 帮助信息 and checks that our window shows the help document.
  void expect_help_window() {
    click_help();
    std::optional<Rect> shown;
    std::optional<std::string> notice;
    std::string text;  // what the window says it shows
    ASSERT_TRUE(wait_until([&] {
      if (!notice) notice = message_box_text("Chalkwise提示：");
      for (Window w : find_windows_by_title("帮助信息"))
        if (window_viewable(w)) {
          shown = window_geometry(w);
          text = window_text_property(w, kHelpTextProperty).value_or("");
        }
      return shown.has_value();
    }, 15000)) << "no help window; a notice instead: " << notice.value_or("none");
    const std::string html = read_file(fs::path(bin_dir()) / "帮助文件.html");
    const std::vector<std::string> lines = figures::help_document_lines(html);
    ASSERT_GT(lines.size(), 20u);
    ASSERT_FALSE(text.empty()) << "the help window carries no text";
    for (const std::string& line : lines) EXPECT_NE(text.find(line), std::string::npos) << "not shown: " << line;
    // Text is drawn: dark pixels of many columns inside the window.
    bool drawn = wait_until([&] {
      const Image img = grab_rect(Rect{shown->x + 20, shown->y + 20, shown->width - 40, 200});
      std::set<int> columns;
      for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x)
          if (img.at(x, y).r + img.at(x, y).g + img.at(x, y).b < 200) columns.insert(x);
      return columns.size() > 100;
    }, 5000);
    EXPECT_TRUE(drawn) << "the help window shows no text";
    if (!notice) notice = message_box_text("Chalkwise提示：");
    EXPECT_FALSE(notice.has_value()) << "a notice as well: " << *notice;
  }

  fs::path dir;
  std::map<std::string, std::string> env;
  // No desktop, and none of what the toolbar sets for Qt in itself.
  std::vector<std::string> unset{"BROWSER", "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION",
                                 "GNOME_DESKTOP_SESSION_ID", "XDG_SESSION_DESKTOP", "QT_QPA_PLATFORM",
                                 "QT_ENABLE_HIGHDPI_SCALING", "DBUS_SESSION_BUS_ADDRESS"};
  std::vector<pid_t> pids;
};

TEST_F(HelpWindowX11, NoOpenerOnThePathShowsOurHelpWindow) {
  env["PATH"] = (dir / "path").string();  // empty: no xdg-open, no browser
  expect_help_window();
}

TEST_F(HelpWindowX11, TheDesktopsOpenerWithNoBrowserShowsOurHelpWindow) {
  // Every command of this machine except the browsers and other openers the
  // desktop's opener would try: it runs, finds nothing and fails.
  const std::set<std::string> browsers{"x-www-browser", "www-browser", "gnome-www-browser", "firefox", "firefox-esr",
                                       "iceweasel", "seamonkey", "mozilla", "epiphany", "epiphany-browser",
                                       "konqueror", "chromium", "chromium-browser", "google-chrome", "links2",
                                       "elinks", "links", "lynx", "w3m", "run-mailcap", "mimeopen", "gio",
                                       "gvfs-open", "kde-open", "kde-open5", "kfmclient", "exo-open", "pcmanfm",
                                       "see", "sensible-browser"};
  for (const char* folder : {"/usr/bin", "/bin"}) {
    for (const auto& e : fs::directory_iterator(folder)) {
      const std::string name = e.path().filename().string();
      const bool browser = browsers.count(name) || name.rfind("firefox", 0) == 0 || name.rfind("chrom", 0) == 0;
      if (!browser && !fs::exists(dir / "path" / name)) fs::create_symlink(e.path(), dir / "path" / name);
    }
  }
  ASSERT_TRUE(fs::exists(dir / "path" / "xdg-open"));
  env["PATH"] = (dir / "path").string();
  expect_help_window();
}

TEST_F(HelpWindowX11, AnOpenerThatFailsAtOnceShowsOurHelpWindowAndHasTheUsersEnvironment) {
  // As xdg-open does when the desktop's handler for the document is gone.
  fake_opener("exit 4");
  env["CHALKWISE_USERS_OWN"] = "kept";
  expect_help_window();
  std::string opener_env = "\n" + read_file(dir / "opener.env");
  EXPECT_NE(opener_env.find("\nCHALKWISE_USERS_OWN=kept\n"), std::string::npos) << opener_env;
  for (const char* name : {"QT_QPA_PLATFORM=", "QT_ENABLE_HIGHDPI_SCALING=", "DBUS_SESSION_BUS_ADDRESS="})
    EXPECT_EQ(opener_env.find(std::string("\n") + name), std::string::npos) << opener_env;
}

TEST_F(HelpWindowX11, ABrowserThatEndsWithAFailureLaterBringsNoWindowOfOurs) {
  // Without a desktop xdg-open runs the browser in the foreground and ends
  // with it: here one that shows the help for 6 s and then crashes.
  const fs::path ended = dir / "browser.ended";
  fake_opener("/bin/sleep 6\n: > '" + ended.string() + "'\nexit 139");
  click_help();
  ASSERT_TRUE(wait_until([&] { return fs::exists(ended); }, 15000));
  EXPECT_FALSE(wait_until([&] { return help_window_shown(); }, 2000)) << "our help window came after the browser";
  EXPECT_FALSE(message_box_text("Chalkwise提示：").has_value());
}

}  // namespace
