// The roll call with real roster files (made by openpyxl and LibreOffice)
// on the simulated platform: loading and validating, drawing, the draw
// order in the saved workbook, leaving and the toolbar's exit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <set>

#include "rollcall/roster_rules.h"
#include "rollcall_rig.h"

namespace rollcall_test {
namespace {

const std::string kTitle = "随机点名程序提示：";

// The cells a round with `picks` (students, in draw order) leaves: those of
// `before` with the given rows of column C cleared (a previous round's
// order, which loading clears) and the draw numbers written.
Cells after_round(Cells cells, const std::vector<int>& picks, std::vector<int> cleared_rows = {6, 7, 8}) {
  for (int row : cleared_rows) cells.erase("C" + std::to_string(row));
  for (std::size_t i = 0; i < picks.size(); ++i) cells["C" + std::to_string(picks[i] + 5)] = "n:" + std::to_string(i + 1);
  return cells;
}

struct Validation {
  const char* fixture;
  int total, draws;  // 0: refused with `notice`
  const char* class_name;
  std::function<std::string(const std::string& path)> notice;
};

// The notice for a roster that cannot be opened at all.
std::function<std::string(const std::string&)> cannot_open(rollcall::RosterUnopenable why) {
  return [why](const std::string& path) { return rollcall::cannot_open_notice(why, path); };
}
template <std::string (*Notice)()>
std::string wrong(const std::string&) {
  return Notice();
}

TEST(RosterValidation, TheFirstWrongValueEndsTheRollCallWithItsNotice) {
  const Validation cases[] = {
      {"v_c2_40ren.xlsx", 40, 10, "一班", nullptr},
      {"v_c2_25_5.xlsx", 26, 3, "一班", nullptr},
      {"v_c2_24_5.xlsx", 24, 3, "一班", nullptr},
      {"v_c2_300.xlsx", 300, 3, "一班", nullptr},
      {"v_c3_above_c2.xlsx", 5, 5, "一班", nullptr},
      {"v_total_above_rows.xlsx", 8, 8, "一班", nullptr},
      {"v_c2_chinese.xlsx", 0, 0, "", wrong<rollcall::wrong_total_notice>},
      {"v_c2_empty.xlsx", 0, 0, "", wrong<rollcall::wrong_total_notice>},
      {"v_c2_0_4.xlsx", 0, 0, "", wrong<rollcall::wrong_total_notice>},
      {"v_c2_negative.xlsx", 0, 0, "", wrong<rollcall::wrong_total_notice>},
      {"v_c2_301.xlsx", 0, 0, "", wrong<rollcall::wrong_total_notice>},
      {"v_c3_0_4.xlsx", 0, 0, "", wrong<rollcall::wrong_draw_count_notice>},
      {"v_c3_negative.xlsx", 0, 0, "", wrong<rollcall::wrong_draw_count_notice>},
      {"v_c3_zero.xlsx", 0, 0, "", wrong<rollcall::wrong_draw_count_notice>},
      {"v_class_spaces.xlsx", 0, 0, "", wrong<rollcall::empty_class_notice>},
      {"v_class_empty.xlsx", 0, 0, "", wrong<rollcall::empty_class_notice>},
      {"v_all_wrong.xlsx", 0, 0, "", wrong<rollcall::wrong_total_notice>},
      {"v_count_and_class_wrong.xlsx", 0, 0, "", wrong<rollcall::wrong_draw_count_notice>},
      // Rosters that cannot be opened say why, not that the total is wrong.
      {"no_sheet1.xlsx", 0, 0, "", cannot_open(rollcall::RosterUnopenable::NoSheet)},
      {"other_password.xlsx", 0, 0, "", cannot_open(rollcall::RosterUnopenable::WrongPassword)},
      {"missing.xlsx", 0, 0, "", cannot_open(rollcall::RosterUnopenable::NotFound)},
      {"damaged.xlsx", 0, 0, "", cannot_open(rollcall::RosterUnopenable::Damaged)},
      {"roster.xlsb", 0, 0, "", cannot_open(rollcall::RosterUnopenable::Unsupported)},
  };
  for (const Validation& c : cases) {
    SCOPED_TRACE(c.fixture);
    Rig r;
    const bool missing = std::string(c.fixture) == "missing.xlsx";
    if (!missing && !fs::exists(office::test::fs_path(fixture(c.fixture)))) {
      ADD_FAILURE() << "fixture not made (LibreOffice missing?)";
      continue;
    }
    const std::string path = missing ? r.dir.file("missing.xlsx") : r.copy(c.fixture);
    const std::string bytes = missing ? "" : office::test::read_file(path);
    bool hidden_at_notice = false;
    r.sim.on_message_box = [&](const platform::MessageBoxRequest&) {
      hidden_at_notice = r.view() && !r.view()->visible();
      return platform::MessageResult::Ok;
    };
    r.open_and_load(path);
    if (c.notice) {
      ASSERT_EQ(r.boxes(), std::vector<std::string>{kTitle + "|" + c.notice(path)});
      EXPECT_EQ(r.sim.message_boxes.size(), 0u);
      EXPECT_TRUE(hidden_at_notice);
      EXPECT_FALSE(r.open());
      EXPECT_EQ(r.view(), nullptr);
    } else {
      EXPECT_TRUE(r.boxes().empty());
      ASSERT_TRUE(r.open());
      auto& f = r.f();
      EXPECT_EQ(f.TotalCount, c.total);
      EXPECT_EQ(f.DrawCount, c.draws);
      EXPECT_EQ(f.ClassName, c.class_name);
      EXPECT_EQ(f.Text3.Text(), c.class_name);
      EXPECT_EQ(f.RosterClosed, 0);
      EXPECT_EQ(f.DrawSeq, 0);
      EXPECT_EQ(r.buttons(), "--EE");
      for (int i = 0; i < f.TotalCount; ++i) EXPECT_EQ(f.Undrawn[static_cast<std::size_t>(i)], 1);
      // Students are read as they stand; the display trims them.
      EXPECT_EQ(f.StudentName[0], "  学生1 ");
      EXPECT_EQ(f.StudentNo[0], "2026001");
      r.press(f.Command1);
      EXPECT_FALSE(r.open());
    }
    // A refused roster is never written, and nothing holds it any more.
    if (c.notice && !missing) {
      EXPECT_EQ(office::test::read_file(path), bytes);
    }
    EXPECT_FALSE(fs::exists(office::test::fs_path(Rig::lock_file_of(path))));
  }
}

TEST(RosterDraw, OneOfOneEndsAtOnceWithStudentOne) {
  Rig r;
  const std::string path = r.copy("one.xlsx");
  const Cells before = dump(path);
  r.open_and_load(path);
  auto& f = r.f();
  r.sim.advance(300);
  r.draw();
  EXPECT_EQ(f.Pick, 1);
  EXPECT_EQ(f.Text1.Text(), "2026001");
  EXPECT_EQ(f.Text2.Text(), "学生1");
  EXPECT_EQ(r.boxes(), std::vector<std::string>{kTitle + "|" + rollcall::round_over_notice()});
  EXPECT_EQ(r.buttons(), "---E");
  EXPECT_EQ(f.RosterClosed, 1);
  EXPECT_EQ(f.ExcelApp, nullptr);
  EXPECT_FALSE(fs::exists(office::test::fs_path(Rig::lock_file_of(path))));
  EXPECT_EQ(dump(path), after_round(before, {1}, {}));
}

TEST(RosterDraw, TenOfFortyNeverRepeatsEndsAfterTheTenthAndKeepsEverythingElse) {
  Rig r;
  const std::string path = r.copy("roster40.xlsx");
  const Cells before = dump(path);
  r.open_and_load(path);
  auto& f = r.f();
  std::set<std::string> shown_while_drawn;
  std::vector<int> picks;
  for (int i = 0; i < 10; ++i) {
    ASSERT_TRUE(f.Command4.Enabled()) << i;
    // The animation shows anyone, drawn or not.
    for (int t = 0; t < 40; ++t) {
      r.sim.advance(30);
      const int shown = std::stoi(f.Text1.Text()) - 2026000;
      if (std::find(picks.begin(), picks.end(), shown) != picks.end()) shown_while_drawn.insert(f.Text1.Text());
    }
    r.draw();
    picks.push_back(f.Pick);
    EXPECT_EQ(f.Text2.Text(), "学生" + std::to_string(f.Pick));
    EXPECT_EQ(f.DrawSeq, i == 9 ? 0 : i + 1);
    if (i < 9) {
      EXPECT_TRUE(r.boxes().empty());
      // Nothing reaches the file before the round ends.
      EXPECT_EQ(dump(path), before);
      r.press(f.Command3);
    }
  }
  EXPECT_EQ(r.boxes(), std::vector<std::string>{kTitle + "|" + rollcall::round_over_notice()});
  EXPECT_EQ(std::set<int>(picks.begin(), picks.end()).size(), 10u);
  EXPECT_TRUE(std::any_of(picks.begin(), picks.end(), [](int p) { return p > 10; }));
  EXPECT_FALSE(shown_while_drawn.empty());
  EXPECT_EQ(f.DrawnCount, 10);
  EXPECT_EQ(r.buttons(), "---E");
  EXPECT_EQ(dump(path), after_round(before, picks));
  // After the round only leaving remains, and it keeps the draw order.
  const std::string saved = office::test::read_file(path);
  r.press(f.Command1);
  EXPECT_FALSE(r.open());
  EXPECT_EQ(office::test::read_file(path), saved);
}

TEST(RosterDraw, EmptyRowsInsideTheTotalAreDrawnWithEmptyNumberAndName) {
  Rig r;
  const std::string path = r.copy("v_total_above_rows.xlsx");  // total 8, 5 filled, all drawn
  const Cells before = dump(path);
  r.open_and_load(path);
  std::vector<std::string> names;
  auto& f = r.f();
  std::vector<int> picks;
  for (int i = 0; i < 8; ++i) {
    r.draw();
    picks.push_back(f.Pick);
    names.push_back(f.Text2.Text() + "/" + f.Text1.Text());
    if (f.Command3.Enabled()) r.press(f.Command3);
  }
  EXPECT_EQ(std::set<int>(picks.begin(), picks.end()), (std::set<int>{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(std::count(names.begin(), names.end(), "/"), 3);
  EXPECT_EQ(r.buttons(), "---E");
  EXPECT_EQ(dump(path), after_round(before, picks, {}));
}

TEST(RosterDraw, PlayingAgainAfterADrawDoesNotReloadTheRoster) {
  Rig r;
  const std::string path = r.copy("roster40.xlsx");
  r.open_and_load(path);
  auto& f = r.f();
  r.draw();
  const int first = f.Pick;
  // Another program edits a student's name meanwhile: not read again.
  change_elsewhere(path, "B" + std::to_string(first + 5 == 6 ? 7 : 6), "改过的名字");
  r.press(f.Command3);
  EXPECT_EQ(f.PlayCount, 3);
  EXPECT_EQ(f.Undrawn[static_cast<std::size_t>(first - 1)], 0);
  EXPECT_EQ(f.DrawSeq, 1);
  for (int i = 0; i < 3; ++i) {
    r.press(f.Command3);  // disabled while animating: nothing
    EXPECT_EQ(f.PlayCount, 3);
  }
  EXPECT_EQ(f.StudentName[0], "  学生1 ");
}

TEST(RosterLeave, MidRoundClearsColumnCAndSaves) {
  Rig r;
  const std::string path = r.copy("roster40.xlsx");
  const Cells before = dump(path);
  r.open_and_load(path);
  auto& f = r.f();
  for (int i = 0; i < 3; ++i) {
    r.draw();
    r.press(f.Command3);
  }
  EXPECT_TRUE(fs::exists(office::test::fs_path(Rig::lock_file_of(path))));
  r.press(f.Command1);
  EXPECT_FALSE(r.open());
  EXPECT_EQ(r.app.Form1->Timer1.Interval(), 3000);
  EXPECT_FALSE(fs::exists(office::test::fs_path(Rig::lock_file_of(path))));
  // The previous round's C6..C8 and this round's marks are all gone.
  EXPECT_EQ(dump(path), after_round(before, {}));
  EXPECT_TRUE(r.sim.message_boxes.empty());
}

TEST(RosterLeave, ToolbarExitWithARoundOpenClearsAndSavesAsLeavingDoes) {
  Rig r;
  const std::string path = r.copy("roster40.xlsx");
  const Cells before = dump(path);
  r.open_and_load(path);
  r.draw();
  r.press(r.f().Command3);  // animating
  r.toolbar_exit();
  EXPECT_TRUE(r.session.ended());
  EXPECT_FALSE(fs::exists(office::test::fs_path(Rig::lock_file_of(path))));
  EXPECT_EQ(dump(path), after_round(before, {}));
}

TEST(RosterLeave, ClosingTheWindowMidRoundClearsAndSavesToo) {
  Rig r;
  const std::string path = r.copy("roster40.xlsx");
  const Cells before = dump(path);
  r.open_and_load(path);
  r.draw();
  r.view()->events().on_close_requested();
  EXPECT_FALSE(r.open());
  EXPECT_FALSE(fs::exists(office::test::fs_path(Rig::lock_file_of(path))));
  EXPECT_EQ(dump(path), after_round(before, {}));
}

TEST(RosterReentry, APlayPressDuringTheFailureNoticeAndAfterTheUnload) {
  Rig r;
  const std::string path = r.copy("v_c2_chinese.xlsx");
  r.toolbar_button();
  r.choose(path);
  rollcall::FRdraw* w = &r.f();
  int presses = 0;
  r.sim.on_message_box = [&](const platform::MessageBoxRequest&) {
    // The window is hidden but still loaded: a press reaches its handler.
    if (r.open()) {
      w->Command3_Click();
      ++presses;
    }
    return platform::MessageResult::Ok;
  };
  r.press(w->Command3);
  EXPECT_EQ(presses, 1);
  EXPECT_FALSE(r.open());
  EXPECT_EQ(r.boxes(), std::vector<std::string>{kTitle + "|" + rollcall::wrong_total_notice()});
  // The toolbar opens a fresh window afterwards.
  r.toolbar_button();
  EXPECT_EQ(r.buttons(), "E--E");
  EXPECT_EQ(r.f().Text3.Text(), "?");
}

TEST(RosterReentry, LeavingFromThePendingEventsAtTheEndOfTheLoad) {
  Rig r;
  const std::string path = r.copy("roster40.xlsx");
  const Cells before = dump(path);
  r.toolbar_button();
  r.choose(path);
  // A click on 退出点名 waits in the queue while the roster loads.
  r.sim.post([&] { r.press(r.f().Command1); });
  r.press(r.f().Command3);
  EXPECT_FALSE(r.open());
  for (int ms : r.sim.running_intervals()) EXPECT_NE(ms, 30);
  EXPECT_EQ(dump(path), after_round(before, {}));
}

TEST(RosterEngines, ProtectedXlsxSavesProtectedAgain) {
  if (!have_libreoffice_fixtures()) GTEST_SKIP() << "no LibreOffice";
  Rig r;
  const std::string path = r.copy("protected.xlsx");
  const Cells before = dump(path, "582qwt");
  r.open_and_load(path);
  const std::vector<int> picks = r.draw_round();
  ASSERT_EQ(picks.size(), 10u);
  EXPECT_EQ(r.boxes(), std::vector<std::string>{kTitle + "|" + rollcall::round_over_notice()});
  EXPECT_EQ(dump(path, "582qwt"), after_round(before, picks));
}

TEST(RosterEngines, LegacyXlsThroughLibreOffice) {
  if (!have_libreoffice_fixtures()) GTEST_SKIP() << "no LibreOffice";
  Rig r;
  const std::string path = r.copy("protected.xls");
  const Cells before = dump(path, "582qwt");
  r.open_and_load(path);
  ASSERT_TRUE(r.open());
  EXPECT_EQ(r.f().TotalCount, 40);
  const std::vector<int> picks = r.draw_round();
  ASSERT_EQ(picks.size(), 10u);
  EXPECT_EQ(r.boxes(), std::vector<std::string>{kTitle + "|" + rollcall::round_over_notice()});
  EXPECT_FALSE(fs::exists(office::test::fs_path(Rig::lock_file_of(path))));
  EXPECT_EQ(dump(path, "582qwt"), after_round(before, picks));
}

TEST(RosterEngines, TheSampleBesideTheProgramIsALegacyWorkbookToDrawFrom) {
  if (!have_libreoffice_fixtures()) GTEST_SKIP() << "no LibreOffice";
  const char* bin = std::getenv("SUITE_BIN_DIR");
  ASSERT_NE(bin, nullptr);
  const std::string sample = std::string(bin) + "/DEMO.XLS";
  // A compound file (the legacy binary format), no open password.
  const std::string bytes = office::test::read_file(sample);
  ASSERT_GE(bytes.size(), 512u);
  EXPECT_EQ(bytes.substr(0, 8), std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
  const Cells before = dump(sample);
  EXPECT_EQ(before.at("B2"), "s:总人数");
  EXPECT_EQ(before.at("B3"), "s:参加抽签人数");
  EXPECT_EQ(before.at("B4"), "s:班级名称");

  Rig r;
  const std::string path = r.dir.file("DEMO.XLS");
  fs::copy_file(office::test::fs_path(sample), office::test::fs_path(path));
  r.open_and_load(path);
  ASSERT_TRUE(r.open());
  auto& f = r.f();
  EXPECT_EQ(f.TotalCount, 12);
  EXPECT_EQ(f.DrawCount, 5);
  EXPECT_EQ(f.ClassName, "示例班级");
  const std::vector<int> picks = r.draw_round();
  EXPECT_EQ(picks.size(), 5u);
  EXPECT_EQ(r.boxes(), std::vector<std::string>{kTitle + "|" + rollcall::round_over_notice()});
  EXPECT_EQ(dump(path), after_round(before, picks, {}));
  EXPECT_EQ(office::test::read_file(sample), bytes);
}

// The new workbook a round saved at the current (virtual) minute goes to.
std::string result_path(Rig& r, const std::string& roster, int attempt = 1) {
  return rollcall::result_workbook_path(roster, runtime::DateTime::from(r.sim.now()), attempt);
}

TEST(RosterChangedOnDisk, TheOtherChangeStaysAndTheDrawOrderGoesToANewWorkbookNamedInTheNotice) {
  Rig r;
  const std::string path = r.copy("roster40.xlsx", "三年 二班.xlsx");
  const Cells before = dump(path);
  r.open_and_load(path);
  auto& f = r.f();
  std::vector<int> picks;
  for (int i = 0; i < 4; ++i) {
    r.draw();
    picks.push_back(f.Pick);
    r.press(f.Command3);
  }
  change_elsewhere(path, "D7", "别人改的");
  const Cells changed = dump(path);
  for (int p : r.draw_round()) picks.push_back(p);
  ASSERT_EQ(picks.size(), 10u);
  const std::string elsewhere = result_path(r, path);
  EXPECT_EQ(f.ResultElsewhere, elsewhere);
  EXPECT_NE(elsewhere.find("/三年 二班（点名结果 2026-09-01 09时"), std::string::npos) << elsewhere;
  EXPECT_EQ(r.boxes(), (std::vector<std::string>{
                           kTitle + "|" + rollcall::round_over_notice(),
                           kTitle + "|" + rollcall::saved_elsewhere_notice(rollcall::RosterRefused::ChangedOnDisk,
                                                                           path, elsewhere)}));
  EXPECT_EQ(dump(path), changed);
  EXPECT_EQ(dump(elsewhere), after_round(before, picks));
  EXPECT_FALSE(fs::exists(office::test::fs_path(Rig::lock_file_of(path))));
  EXPECT_FALSE(fs::exists(office::test::fs_path(Rig::lock_file_of(elsewhere))));
  EXPECT_EQ(r.buttons(), "---E");
}

TEST(RosterChangedOnDisk, ASecondResultOfTheSameMinuteTakesTheNextName) {
  Rig r;
  const std::string path = r.copy("one.xlsx");
  r.open_and_load(path);
  change_elsewhere(path, "D6", "改");
  const std::string first = result_path(r, path);
  office::test::write_file(first, "an earlier round's result");
  r.draw();
  EXPECT_EQ(r.f().ResultElsewhere, result_path(r, path, 2));
  EXPECT_EQ(office::test::read_file(first), "an earlier round's result");
  EXPECT_EQ(dump(result_path(r, path, 2)).at("C6"), "n:1");
}

// The owner file the spreadsheet application leaves beside a workbook it
// has open ("~$NAME"): the user's name in a code page, then as UTF-16 after
// a length at offset 54.
std::string owner_file(const std::u16string& user) {
  std::string out(54, '\0');
  out[0] = static_cast<char>(user.size());
  out.push_back(static_cast<char>(user.size()));
  out.push_back('\0');
  for (char16_t c : user) {
    out.push_back(static_cast<char>(c & 0xFF));
    out.push_back(static_cast<char>(c >> 8));
  }
  return out + std::string(2, '\0');
}

TEST(RosterChangedOnDisk, ARosterHeldByAnotherProgramIsLeftAloneAndItsHolderNamed) {
  Rig r;
  const std::string path = r.copy("one.xlsx");
  const Cells before = dump(path);
  r.open_and_load(path);
  // Another office program opens it meanwhile and leaves its owner file.
  office::test::write_file(r.dir.file("~$one.xlsx"), owner_file(u"张老师"));
  r.draw();
  const std::string elsewhere = result_path(r, path);
  EXPECT_EQ(r.boxes(), (std::vector<std::string>{
                           kTitle + "|" + rollcall::round_over_notice(),
                           kTitle + "|" + rollcall::saved_elsewhere_notice(rollcall::RosterRefused::InUse, path,
                                                                           elsewhere, "正被 张老师 使用")}));
  EXPECT_EQ(dump(path), before);
  EXPECT_EQ(dump(elsewhere), after_round(before, {1}, {}));
}

// A lock of ours that another computer left (on a shared folder): whether
// its program still runs cannot be told from here, so the roster counts as
// in use, and the notice says who and since when.
TEST(RosterChangedOnDisk, ALockLeftByAnotherComputerNamesItsHolderAndTime) {
  Rig r;
  const std::string path = r.copy("one.xlsx");
  const Cells before = dump(path);
  office::test::write_file(Rig::lock_file_of(path), "Chalkwise,zhang,PC-3,01.09.2026 08:15,chalkwise:pid=4242;");
  r.open_and_load(path);
  ASSERT_TRUE(r.open());
  r.draw();
  const std::string elsewhere = result_path(r, path);
  EXPECT_EQ(r.boxes(), (std::vector<std::string>{
                           kTitle + "|" + rollcall::round_over_notice(),
                           kTitle + "|" + rollcall::saved_elsewhere_notice(rollcall::RosterRefused::InUse, path,
                                                                           elsewhere,
                                                                           "正被 zhang（PC-3） 自 2026-09-01 08:15 起使用")}));
  EXPECT_EQ(dump(path), before);
  EXPECT_TRUE(fs::exists(office::test::fs_path(Rig::lock_file_of(path))));
  EXPECT_EQ(dump(elsewhere), after_round(before, {1}, {}));
}

TEST(RosterChangedOnDisk, ARosterWhoseFolderIsGoneHasItsRoundOnTheDesktop) {
  Rig r;
  const std::string folder = r.dir.file("班级");
  fs::create_directories(office::test::fs_path(folder));
  const std::string path = folder + "/one.xlsx";
  fs::copy_file(office::test::fs_path(fixture("one.xlsx")), office::test::fs_path(path));
  const Cells before = dump(path);
  r.open_and_load(path);
  std::error_code gone;
  fs::remove_all(office::test::fs_path(folder), gone);
  // Windows keeps a folder while a file in it is open (the lock file is).
  if (gone) GTEST_SKIP() << "this system keeps a folder with open files: " << gone.message();
  r.draw();
  const std::string elsewhere = rollcall::result_workbook_path(path, runtime::DateTime::from(r.sim.now()), 1, r.desktop());
  EXPECT_EQ(r.boxes(), (std::vector<std::string>{kTitle + "|" + rollcall::round_over_notice(),
                                                 kTitle + "|" + rollcall::saved_elsewhere_notice(
                                                                    rollcall::RosterRefused::ChangedOnDisk, path, elsewhere)}));
  EXPECT_EQ(r.f().ResultElsewhere, elsewhere);
  EXPECT_EQ(dump(elsewhere), after_round(before, {1}, {}));
  EXPECT_EQ(r.buttons(), "---E");
  EXPECT_FALSE(fs::exists(office::test::fs_path(folder)));
}

TEST(RosterChangedOnDisk, LeavingAnUnfinishedRoundKeepsTheOtherChangeAndWritesNothingElse) {
  Rig r;
  const std::string path = r.copy("roster40.xlsx");
  r.open_and_load(path);
  r.draw();
  change_elsewhere(path, "D7", "别人改的");
  const Cells changed = dump(path);
  r.press(r.f().Command3);
  r.press(r.f().Command1);
  EXPECT_FALSE(r.open());
  EXPECT_EQ(dump(path), changed);
  EXPECT_TRUE(r.sim.message_boxes.empty());
  std::vector<std::string> files;
  for (const std::string& folder : {r.dir.path(), r.desktop(), r.home()}) {
    for (const auto& e : fs::directory_iterator(office::test::fs_path(folder))) {
      if (!e.is_directory()) files.push_back(office::test::utf8_of(e.path().filename()));
    }
  }
  EXPECT_EQ(files, std::vector<std::string>{"roster40.xlsx"});
}

}  // namespace
}  // namespace rollcall_test
