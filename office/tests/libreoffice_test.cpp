// The Calc engine on legacy binary workbooks made by LibreOffice itself,
// checked afterwards by a separate LibreOffice run (python-uno).
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <cerrno>

#include <filesystem>

#include "office/libreoffice/calc_application.h"
#include "office/spreadsheet.h"
#include "office/workbook_lock.h"
#include "test_support.h"

namespace office {
namespace {

using test::TempDir;

void edit(Worksheet& sheet) {
  sheet.set_cell(6, 3, CellValue::text(""));
  sheet.set_cell(7, 3, CellValue::number(3));
  sheet.set_cell(6, 4, CellValue::text("张三"));
}

std::string check_with_libreoffice(const std::string& jobs) {
  auto r = test::run({test::python(), test::tool("lo_tool.py"), "check"}, jobs);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  return r.out;
}

TEST(CalcEngine, ProtectedLegacyWorkbookRoundTrip) {
  if (!test::have_libreoffice_fixtures()) GTEST_SKIP() << "LibreOffice is not installed";
  TempDir dir;
  std::string sealed = dir.copy_fixture("lo_protected.xls");
  std::string plain = dir.copy_fixture("lo_plain.xls");
  std::string wrong = dir.copy_fixture("lo_protected.xls", "wrong.xls");
  std::string wrong_before = test::read_file(wrong);
  int pid = -1;
  {
    libreoffice::CalcApplication app;
    app.set_display_alerts(false);
    Workbook& book = app.workbooks_open(sealed, "582qwt");
    pid = app.office_pid();
    ASSERT_GT(pid, 0);
    Worksheet& sheet = book.worksheets("sheet1");
    EXPECT_EQ(sheet.cell_text(2, 3), "40");
    EXPECT_EQ(sheet.cell_text(4, 3), "三年二班");
    EXPECT_EQ(sheet.cell_text(5, 3), "25.5");
    EXPECT_EQ(sheet.cell_text(6, 2), "学生1");
    EXPECT_EQ(sheet.cell_text(46, 2), "");
    EXPECT_THROW(book.worksheets("sheet2"), SpreadsheetError);
    edit(sheet);
    app.active_workbook().save();

    // An unprotected file opens whatever password is passed, and stays
    // unprotected.
    Workbook& other = app.workbooks_open(plain, "582qwt");
    edit(other.worksheets("SHEET1"));
    other.save();

    try {
      app.workbooks_open(wrong, "582qwu");
      ADD_FAILURE() << "opened with a wrong password";
    } catch (const SpreadsheetError& e) {
      EXPECT_EQ(e.kind(), SpreadsheetErrorKind::WrongPassword);
    }
    app.quit();
    EXPECT_THROW(app.active_workbook(), SpreadsheetError);
  }
  // The instance is gone once quit returns.
  EXPECT_NE(::kill(pid, 0), 0);
  EXPECT_EQ(test::read_file(wrong), wrong_before);

  std::string cells = "[[6,3],[7,3],[6,4],[4,3]]";
  std::string out = check_with_libreoffice(
      "[{\"file\":\"" + sealed + "\",\"password\":\"582qwt\",\"cells\":" + cells + "}," +
      "{\"file\":\"" + sealed + "\",\"password\":null,\"cells\":[]}," +
      "{\"file\":\"" + plain + "\",\"password\":null,\"cells\":" + cells + "}]");
  std::string expect =
      R"("cells": [{"string": "", "value": 0.0, "type": "EMPTY"}, {"string": "3", "value": 3.0, "type": "VALUE"}, )"
      R"({"string": "张三", "value": 0.0, "type": "TEXT"}, {"string": "三年二班", "value": 0.0, "type": "TEXT"}])";
  std::size_t first = out.find(expect);
  ASSERT_NE(first, std::string::npos) << out;
  EXPECT_NE(out.find(expect, first + 1), std::string::npos) << out;
  EXPECT_NE(out.find(R"({"opened": false, "cells": []})"), std::string::npos) << "still protected: " << out;
}

TEST(CalcEngine, AProgramKilledMidwayLeavesNoOfficeRunning) {
  if (!test::have_libreoffice_fixtures()) GTEST_SKIP() << "LibreOffice is not installed";
  TempDir dir;
  std::string xls = dir.copy_fixture("lo_plain.xls");
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  pid_t child = ::fork();
  if (child == 0) {
    ::close(fds[0]);
    libreoffice::CalcApplication app;
    app.workbooks_open(xls, "");
    int pid = app.office_pid();
    if (::write(fds[1], &pid, sizeof pid) != sizeof pid) ::_exit(1);
    ::pause();
    ::_exit(0);
  }
  ::close(fds[1]);
  int office_pid = -1;
  ASSERT_EQ(::read(fds[0], &office_pid, sizeof office_pid), static_cast<ssize_t>(sizeof office_pid));
  ::close(fds[0]);
  ASSERT_EQ(::kill(office_pid, 0), 0);
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  // The office's launcher is reparented when the program dies; wait for it
  // to be gone (it is killed, not asked).
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (::kill(office_pid, 0) == 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_NE(::kill(office_pid, 0), 0) << "office " << office_pid << " still runs";
}

TEST(DefaultApplication, SendsLegacyWorkbooksToCalcAndPackagesToTheEmbeddedEngine) {
  if (!test::have_libreoffice_fixtures()) GTEST_SKIP() << "LibreOffice is not installed";
  TempDir dir;
  std::string xls = dir.copy_fixture("lo_protected.xls");
  std::string xlsx = dir.copy_fixture("lo_standard.xlsx");
  auto app = create_application();
  app->set_display_alerts(false);
  EXPECT_EQ(app->workbooks_open(xlsx, "582qwt").worksheets("sheet1").cell_text(2, 3), "40");
  EXPECT_EQ(app->workbooks_open(xls, "582qwt").worksheets("sheet1").cell_text(2, 3), "40");
  app->active_workbook().worksheets("sheet1").set_cell(7, 3, CellValue::number(1));
  app->active_workbook().save();
  app->quit();
  auto again = create_application();
  EXPECT_EQ(again->workbooks_open(xls, "582qwt").worksheets("sheet1").cell_text(7, 3), "1");
  again->quit();
}

// The lock of a legacy workbook is ours, as for any other: LibreOffice
// neither stops at it nor writes its own over it, and other LibreOffice
// instances see the file as in use until quit.
TEST(CalcEngine, HoldsOurLockFileThatOtherOfficesRespect) {
  if (!test::have_libreoffice_fixtures()) GTEST_SKIP() << "LibreOffice is not installed";
  TempDir dir;
  std::string xls = dir.copy_fixture("lo_plain.xls", "名单.xls");
  std::string lock = WorkbookLock::lock_file_path(std::filesystem::canonical(xls).string());
  std::string job = "[{\"file\":\"" + xls + "\",\"password\":null,\"cells\":[[7,3]]}]";
  auto app = create_application();
  Workbook& book = app->workbooks_open(xls, "582qwt");
  ASSERT_TRUE(std::filesystem::exists(lock));
  std::string ours = test::read_file(lock);
  EXPECT_TRUE(is_own_lock_file_content(ours)) << ours;
  book.worksheets("sheet1").set_cell(7, 3, CellValue::number(3));
  book.save();
  EXPECT_EQ(test::read_file(lock), ours);
  EXPECT_NE(check_with_libreoffice(job).find(R"({"opened": false)"), std::string::npos) << "in use while we hold it";
  app->quit();
  EXPECT_FALSE(std::filesystem::exists(lock));
  EXPECT_NE(check_with_libreoffice(job).find(R"("string": "3")"), std::string::npos);
}

TEST(CalcEngine, SaveAsPutsALegacyWorkbookIntoANewXlsxProtectedLikeTheOriginal) {
  if (!test::have_libreoffice_fixtures()) GTEST_SKIP() << "LibreOffice is not installed";
  struct Case {
    const char* fixture;
    const char* password;  // "-": plain
  };
  for (Case c : {Case{"lo_plain.xls", "-"}, Case{"lo_protected.xls", "582qwt"}}) {
    TempDir dir;
    std::string xls = dir.copy_fixture(c.fixture);
    std::string before = test::read_file(xls);
    std::string copy = dir.file("名单（点名结果）.xlsx");
    auto app = create_application();
    Worksheet& sheet = app->workbooks_open(xls, "582qwt").worksheets("sheet1");
    sheet.set_cell(7, 3, CellValue::number(1));
    sheet.set_cell(9, 3, CellValue::number(2));
    app->active_workbook().save_as(copy);
    EXPECT_THROW(app->active_workbook().save_as(copy), SpreadsheetError);
    app->quit();
    EXPECT_EQ(test::read_file(xls), before) << c.fixture;
    auto r = test::run({test::python(), test::tool("read_openpyxl.py"), copy, c.password, "sheet1", "C7", "C8", "C9",
                        "C4", "B6"});
    ASSERT_EQ(r.exit_code, 0) << c.fixture << r.err;
    EXPECT_NE(r.out.find(R"("values": [1, null, 2, "三年二班", "学生1"])"), std::string::npos) << c.fixture << r.out;
    if (std::string(c.password) != "-") {
      auto plain_try = test::run({test::python(), test::tool("read_openpyxl.py"), copy, "-", "sheet1", "C7"});
      EXPECT_NE(plain_try.exit_code, 0) << "protected like the original";
    }
  }
}

TEST(CalcEngine, SaveLeavesALegacyWorkbookChangedOnDiskAsItIs) {
  if (!test::have_libreoffice_fixtures()) GTEST_SKIP() << "LibreOffice is not installed";
  TempDir dir;
  std::string xls = dir.copy_fixture("lo_plain.xls");
  auto app = create_application();
  Workbook& book = app->workbooks_open(xls, "582qwt");
  book.worksheets("sheet1").set_cell(7, 3, CellValue::number(1));
  std::string theirs = test::read_file(test::fixture_dir() + "/lo_protected.xls");
  test::write_file(xls, theirs);
  try {
    book.save();
    ADD_FAILURE() << "saved over a changed file";
  } catch (const SpreadsheetError& e) {
    EXPECT_EQ(e.kind(), SpreadsheetErrorKind::ChangedOnDisk);
  }
  EXPECT_EQ(test::read_file(xls), theirs);
  book.save_as(dir.file("draws.xlsx"));
  app->quit();
  auto again = create_application();
  EXPECT_EQ(again->workbooks_open(dir.file("draws.xlsx"), "").worksheets("sheet1").cell_text(7, 3), "1");
}

}  // namespace
}  // namespace office
