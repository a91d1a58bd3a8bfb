// The roll call of the real Tutorbar under Xvfb + openbox: opened from the
// toolbar's 随机点名 button, the roster typed into the real file dialog,
// a whole round drawn with the mouse, and the workbook read back by
// openpyxl or LibreOffice.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <set>

#include "office/tests/office_probe.h"
#include "office/tests/test_support.h"
#include "rollcall/roster_rules.h"
#include "rollcall/tests/rollcall_driver.h"
#include "rollcall/tests/roster_files.h"
#include "toolbar/tests/toolbar_driver.h"

namespace fs = std::filesystem;
using namespace x11_testkit;
using rollcall_driver::Box;
using rollcall_driver::Button;
using rollcall_driver::RollCall;
using rollcall_test::Cells;

namespace {

// The log line the platform writes for a message box.
struct RollCallX11 : ::testing::Test {
  void SetUp() override {
    ASSERT_TRUE(display_available());
    mouse_move(683, 700);
    folder = dir.file("名单 文件夹");
    fs::create_directories(folder);
    // The default open password, whatever this machine's settings say.
    env["XDG_CONFIG_HOME"] = dir.file("config");
    bar = run_program(program(), {}, env);
    ASSERT_GT(bar, 0);
    ASSERT_TRUE(toolbar_driver::bar_at_y(2 - toolbar_driver::kBarHeight)) << "the toolbar did not dock";
  }
  // The toolbar program to start.
  virtual std::string program() { return "Tutorbar"; }
  void TearDown() override {
    key_release("Control_L");
    mouse_release(1);
    if (bar > 0) {
      kill_program(bar);
      wait_program(bar, 10000);
    }
  }

  std::string roster(const std::string& fixture, const std::string& as) {
    const std::string path = folder + "/" + as;
    fs::copy_file(rollcall_test::fixture(fixture), path);
    return path;
  }
  void open_roll_call() {
    ASSERT_TRUE(toolbar_driver::click_button(3));
    mouse_move(683, 700);
    ASSERT_TRUE(rc.shown()) << "no roll-call window";
    ASSERT_TRUE(rc.buttons_become("E--E")) << rc.buttons();
  }
  // 动态播放, once: the animation runs.
  void play() { ASSERT_TRUE(rc.press_when_enabled(Button::Play, "--EE")) << rc.buttons(); }
  // 随机点名, once: the student is shown (or the round is over).
  void draw(bool last) {
    if (!last) {
      ASSERT_TRUE(rc.press_when_enabled(Button::Draw, "-E-E")) << rc.buttons();
      return;
    }
    ASSERT_TRUE(wait_until([&] { return rc.enabled(Button::Draw); }, 10000)) << rc.buttons();
    rc.press(Button::Draw);
    ASSERT_TRUE(wait_until([&] { return rc.notice_up(); }, 10000)) << rc.buttons();
  }
  // A whole round of `draws` draws, ended with OK on its notice.
  void round(int draws) {
    for (int i = 1; i <= draws; ++i) {
      play();
      draw(i == draws);
    }
    ASSERT_TRUE(rc.answer_notice());
    EXPECT_TRUE(rc.buttons_become("---E")) << rc.buttons();
  }

  // The draw numbers in column C: exactly 1 .. n, each on its own student
  // row, and every other cell as it was (the earlier round's C6..C8 cleared).
  void expect_round_in(const Cells& before, const Cells& after, int n, int students) {
    std::set<int> numbers;
    Cells rest = after;
    for (int row = 6; row < 6 + students; ++row) {
      auto it = rest.find("C" + std::to_string(row));
      if (it == rest.end()) continue;
      ASSERT_EQ(it->second.rfind("n:", 0), 0u) << it->first << " " << it->second;
      numbers.insert(std::stoi(it->second.substr(2)));
      rest.erase(it);
    }
    std::set<int> want;
    for (int i = 1; i <= n; ++i) want.insert(i);
    EXPECT_EQ(numbers, want);
    Cells kept = before;
    for (int row = 6; row < 6 + students; ++row) kept.erase("C" + std::to_string(row));
    EXPECT_EQ(rest, kept);
  }

  office::test::TempDir dir;
  std::string folder;
  std::map<std::string, std::string> env;
  pid_t bar = -1;
  RollCall rc{-1};
};

}  // namespace

// A whole round of 10 of 40 from the toolbar's button to OK on the end
// notice; the workbook is read back by another program.
void whole_round(RollCallX11& t, const std::string& fixture, const std::string& name, const std::string& password) {
  RollCall& rc = t.rc;
  rc = RollCall(t.bar);
  const std::string path = t.roster(fixture, name);
  const Cells before = rollcall_test::dump(path, password);
  t.open_roll_call();
  const Image question = rc.box(Box::Name);

  ASSERT_TRUE(rc.choose(path)) << rc.failure();
  EXPECT_TRUE(rc.dialog_was_above()) << "the file dialog opened beneath the topmost roll call";
  EXPECT_TRUE(rc.buttons_become("-E-E")) << rc.buttons();

  t.play();
  // The animation shows students in the name box.
  EXPECT_TRUE(wait_until([&] { return rc.box(Box::Name).pixels != question.pixels; }, 5000));
  // While the roster is open the office suites see it as in use.
  const std::string lock = t.folder + "/.~lock." + name + "#";
  EXPECT_TRUE(fs::exists(lock));
  t.draw(false);
  for (int i = 2; i <= 10; ++i) {
    t.play();
    t.draw(i == 10);
  }
  ASSERT_TRUE(rc.answer_notice());
  EXPECT_TRUE(rc.buttons_become("---E")) << rc.buttons();
  EXPECT_EQ(rc.notices(), std::vector<std::string>{rollcall::round_over_notice()});
  EXPECT_FALSE(fs::exists(lock));
  t.expect_round_in(before, rollcall_test::dump(path, password), 10, 40);

  // 退出点名 closes the window; the saved order stays.
  const std::string saved = office::test::read_file(path);
  rc.press(Button::Leave);
  EXPECT_TRUE(rc.gone());
  EXPECT_EQ(office::test::read_file(path), saved);
  EXPECT_FALSE(wait_program(t.bar, 100).has_value()) << "the toolbar ended with the roll call";
}

TEST_F(RollCallX11, AWholeRoundIntoAWorkbookInAFolderWithBlanksAndChinese) {
  whole_round(*this, "roster40.xlsx", "三年 二班.xlsx", "-");
}

TEST_F(RollCallX11, AWholeRoundIntoAProtectedWorkbook) {
  if (!rollcall_test::have_libreoffice_fixtures()) GTEST_SKIP() << "no LibreOffice";
  whole_round(*this, "protected.xlsx", "加密 名单.xlsx", "582qwt");
}

TEST_F(RollCallX11, AWholeRoundIntoALegacyWorkbook) {
  if (!rollcall_test::have_libreoffice_fixtures()) GTEST_SKIP() << "no LibreOffice";
  whole_round(*this, "roster40.xls", "旧版 名单.xls", "-");
}

// The LibreOffice that holds an Excel 95 roster stops (SIGSTOP) in the
// middle of the round: the draw that meets it is back within a second, the
// round goes on, its end says the order could not be saved and why, the
// roster is as it was, the office is ended and the toolbar runs on.
TEST_F(RollCallX11, AnOfficeStoppedMidRoundHoldsTheToolbarUpNoMoreThanASecond) {
  if (!rollcall_test::have_libreoffice_fixtures()) GTEST_SKIP() << "no LibreOffice";
  rc = RollCall(bar);
  const std::string path = roster("excel95.xls", "旧名单.xls");
  const std::string bytes = office::test::read_file(path);
  open_roll_call();
  ASSERT_TRUE(rc.choose(path)) << rc.failure();
  ASSERT_TRUE(rc.buttons_become("-E-E")) << rc.buttons();
  play();
  const pid_t office = office::test::office_child_of(bar);
  ASSERT_GT(office, 0) << "the roster is not held by an office";
  ASSERT_TRUE(office::test::stop_process(office));
  const auto stopped = std::chrono::steady_clock::now();
  draw(false);  // its mark goes to the stopped office
  const double held_ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - stopped).count();
  EXPECT_LT(held_ms, 1000.0);
  EXPECT_TRUE(wait_until([&] { return !office::test::process_exists(office); }, 5000)) << "office " << office;
  for (int i = 2; i <= 3; ++i) {
    play();
    draw(i == 3);
  }
  ASSERT_TRUE(rc.answer_notice());
  ASSERT_TRUE(rc.answer_notice());
  EXPECT_EQ(rc.notices(), (std::vector<std::string>{rollcall::round_over_notice(),
                                                    rollcall::not_saved_notice(path, "LibreOffice 没有响应")}));
  EXPECT_TRUE(rc.buttons_become("---E")) << rc.buttons();
  EXPECT_EQ(office::test::read_file(path), bytes);
  EXPECT_FALSE(wait_program(bar, 100).has_value()) << "the toolbar ended";
}

TEST_F(RollCallX11, ARosterChangedOnDiskDuringTheRoundKeepsTheChangeAndTheOrderGoesToTheNamedWorkbook) {
  rc = RollCall(bar);
  const std::string path = roster("roster40.xlsx", "三年 二班.xlsx");
  const Cells before = rollcall_test::dump(path);
  open_roll_call();
  ASSERT_TRUE(rc.choose(path)) << rc.failure();
  ASSERT_TRUE(rc.buttons_become("-E-E")) << rc.buttons();
  play();
  draw(false);
  // Another program edits the roster in the middle of the round.
  rollcall_test::change_elsewhere(path, "D7", "别人改的");
  const Cells changed = rollcall_test::dump(path);
  for (int i = 2; i <= 10; ++i) {
    play();
    draw(i == 10);
  }
  ASSERT_TRUE(rc.answer_notice());  // the end of the round
  ASSERT_TRUE(rc.answer_notice());  // where the draw order went
  // The second notice names the new workbook beside the roster.
  ASSERT_EQ(rc.notices().size(), 2u);
  const std::string second = rc.notices()[1];
  const std::string open_quote = "另存为“", close_quote = "”。";
  const auto from = second.find(open_quote);
  ASSERT_NE(from, std::string::npos) << second;
  const auto start = from + open_quote.size();
  const std::string elsewhere = second.substr(start, second.find(close_quote, start) - start);
  EXPECT_EQ(rc.notices()[0], rollcall::round_over_notice());
  EXPECT_EQ(second, rollcall::saved_elsewhere_notice(rollcall::RosterRefused::ChangedOnDisk, path, elsewhere));
  EXPECT_EQ(fs::path(elsewhere).parent_path(), fs::path(folder));
  EXPECT_EQ(fs::path(elsewhere).filename().string().rfind("三年 二班（点名结果 ", 0), 0u) << elsewhere;
  EXPECT_EQ(rollcall_test::dump(path), changed);
  expect_round_in(before, rollcall_test::dump(elsewhere), 10, 40);
  EXPECT_TRUE(rc.buttons_become("---E")) << rc.buttons();
}

// The toolbar in a folder without its office engines' module, or with a
// file of that name that is no library: the roll call opens, refuses the
// roster at 动态播放 with a notice that says its engines could not be
// loaded, leaves the file as it was, and the toolbar keeps running.
enum class BrokenModule { Absent, NotALibrary };

struct RollCallX11WithoutEngines : RollCallX11, ::testing::WithParamInterface<BrokenModule> {
  std::string program() override {
    const std::string folder = dir.file("program");
    const std::string copy = copy_program_folder(folder, "Tutorbar");
    if (GetParam() == BrokenModule::NotALibrary) {
      fs::create_directories(folder + "/engines");
      office::test::write_file(folder + "/engines/libchalkwise_office.so", "not a library\n");
    }
    return copy;
  }
};

TEST_P(RollCallX11WithoutEngines, TheRosterIsRefusedWithItsNoticeAndTheToolbarRuns) {
  rc = RollCall(bar);
  const std::string path = roster("roster40.xlsx", "三年 二班.xlsx");
  const std::string bytes = office::test::read_file(path);
  open_roll_call();
  ASSERT_TRUE(rc.choose(path)) << rc.failure();
  ASSERT_TRUE(rc.buttons_become("-E-E")) << rc.buttons();
  // 动态播放 opens the roster.
  rc.press(Button::Play);
  ASSERT_TRUE(rc.answer_notice());
  EXPECT_EQ(rc.notices(),
            std::vector<std::string>{rollcall::cannot_open_notice(rollcall::RosterUnopenable::NoEngine, path)});
  EXPECT_TRUE(rc.gone());
  EXPECT_EQ(office::test::read_file(path), bytes);
  EXPECT_FALSE(fs::exists(folder + "/.~lock.三年 二班.xlsx#"));
  EXPECT_FALSE(wait_program(bar, 100).has_value()) << "the toolbar ended";
}

INSTANTIATE_TEST_SUITE_P(Modules, RollCallX11WithoutEngines,
                         ::testing::Values(BrokenModule::Absent, BrokenModule::NotALibrary),
                         [](const ::testing::TestParamInfo<BrokenModule>& info) {
                           return info.param == BrokenModule::Absent ? std::string("Absent") : std::string("NotALibrary");
                         });
