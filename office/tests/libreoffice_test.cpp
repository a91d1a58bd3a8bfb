// The Calc engine on legacy binary workbooks made by LibreOffice itself,
// checked afterwards by a separate LibreOffice run (python-uno).
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <fcntl.h>

#include <cerrno>
#include <string>

#include <filesystem>

#include "office/libreoffice/calc_application.h"
#include "office/libreoffice/office_process.h"
#include "office/spreadsheet.h"
#include "office/tests/test_support.h"
#include "office/workbook_lock.h"
#include "office/xlsx/xlsx_workbook.h"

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

// Every kind of cell reads as the office shows it (numbers in the
// runtime's own form), before and after writes, including cells whose
// value depends on a written one and cells far from the others.
TEST(CalcEngine, ReadsEveryKindOfCellAsTheOfficeHasItBeforeAndAfterWrites) {
  if (!test::have_libreoffice_fixtures()) GTEST_SKIP() << "LibreOffice is not installed";
  struct Read {
    int row, column;
    const char* text;
  };
  const Read as_made[] = {
      {1, 1, "40"},         {2, 1, "25.5"},          {3, 1, "0.3"},     {4, 1, "45000"},  // a date: its serial number
      {5, 1, "1"},          {6, 1, "三年二班"},      {7, 1, "  张三  "}, {8, 1, "第一行\n第二行"},
      {9, 1, "李四"},       {10, 1, "学号：007"},    {11, 1, "2"},      {12, 1, "王五"},
      {13, 1, "#N/A"},      {14, 1, "#DIV/0!"},      {15, 1, "40"},     {16, 1, "3.14159"},
      {17, 1, "12"},        {18, 1, "8"},            {19, 1, "4"},      {20, 1, "改"},
      {21, 1, ""},          {22, 3, "C22"},          {22, 2, ""},       {5000, 60, "远"},
      {4999, 60, ""},       {5001, 60, ""},          {5000, 61, ""},    {6000, 200, ""},
      {24, 1, "链接"},       {1048576, 16384, ""},
  };
  TempDir dir;
  std::string xls = dir.copy_fixture("lo_cells.xls", "名单.xls");
  {
    libreoffice::CalcApplication app;
    Worksheet& sheet = app.workbooks_open(xls, "").worksheets("sheet1");
    for (const Read& r : as_made) EXPECT_EQ(sheet.cell_text(r.row, r.column), r.text) << r.row << "," << r.column;
    EXPECT_THROW(sheet.cell_text(0, 1), base::Error);
    EXPECT_THROW(sheet.cell_text(1, 16385), base::Error);

    sheet.set_cell(19, 1, CellValue::number(10));  // A18 is =A19*2
    sheet.set_cell(20, 1, CellValue::text(""));
    sheet.set_cell(21, 1, CellValue::text("新"));
    for (int row = 6; row <= 9; ++row) sheet.set_cell(row, 1, CellValue::text(""));
    sheet.set_cell(7, 1, CellValue::number(7));
    sheet.set_cell(5000, 60, CellValue::text(""));
    sheet.set_cell(6000, 200, CellValue::number(2.5));
    sheet.set_cell(22, 3, CellValue::number(3));
    const Read after[] = {{18, 1, "20"}, {19, 1, "10"}, {20, 1, ""},    {21, 1, "新"},     {6, 1, ""},
                          {7, 1, "7"},   {8, 1, ""},    {9, 1, ""},     {10, 1, "学号：007"}, {5000, 60, ""},
                          {6000, 200, "2.5"}, {22, 3, "3"}, {1, 1, "40"}};
    for (const Read& r : after) EXPECT_EQ(sheet.cell_text(r.row, r.column), r.text) << r.row << "," << r.column;
    sheet.set_cell(19, 1, CellValue::number(1));
    EXPECT_EQ(sheet.cell_text(18, 1), "2");
    // Clears over empty cells and full ones, in one column and beyond the
    // used part of the sheet.
    for (int row = 20; row <= 25; ++row) sheet.set_cell(row, 3, CellValue::text(""));
    for (int row = 1; row <= 30; ++row) sheet.set_cell(row, 70, CellValue::text(""));
    EXPECT_EQ(sheet.cell_text(22, 3), "");
    sheet.set_cell(23, 1, CellValue::number(5));
    app.active_workbook().save();
    app.quit();
  }
  std::string out = check_with_libreoffice("[{\"file\":\"" + xls +
                                           "\",\"password\":null,\"cells\":[[18,1],[20,1],[21,1],[7,1],[8,1],[23,1],[22,3]]}]");
  EXPECT_NE(out.find(R"({"string": "2", "value": 2.0, "type": "FORMULA"}, {"string": "", "value": 0.0, "type": "EMPTY"}, )"
                     R"({"string": "新", "value": 0.0, "type": "TEXT"}, {"string": "7", "value": 7.0, "type": "VALUE"}, )"
                     R"({"string": "", "value": 0.0, "type": "EMPTY"}, {"string": "5", "value": 5.0, "type": "VALUE"}, )"
                     R"({"string": "", "value": 0.0, "type": "EMPTY"}])"),
            std::string::npos)
      << out;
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

TEST(CalcEngine, AWriteToAnOfficeThatHasGoneFailsInsteadOfEndingTheProgram) {
  // The office's pipe can lose its reader at any moment (a fresh profile
  // makes the first office end once while we connect): once the engine has
  // an office, such a write fails with EPIPE.  Seen in a child process, which
  // would die of SIGPIPE otherwise.
  if (!test::have_libreoffice_fixtures()) GTEST_SKIP() << "LibreOffice is not installed";
  TempDir dir;
  std::string xls = dir.copy_fixture("lo_plain.xls");
  pid_t child = ::fork();
  if (child == 0) {
    bool failed = false;
    {
      libreoffice::CalcApplication app;
      app.workbooks_open(xls, "");
      int fds[2];
      if (::pipe(fds) != 0) ::_exit(2);
      ::close(fds[0]);
      failed = ::write(fds[1], "x", 1) == -1 && errno == EPIPE;
    }
    ::_exit(failed ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_FALSE(WIFSIGNALED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

int open_descriptors(pid_t pid) {
  int n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd")) ++n;
  return n;
}

// A program that opens document after document starts office after office:
// it keeps no more files open for each, and no office gets any of its files.
TEST(CalcEngine, OfficesStartedOneAfterAnotherTakeNoFilesOfTheProgram) {
  if (!test::have_libreoffice_fixtures()) GTEST_SKIP() << "LibreOffice is not installed";
  TempDir dir;
  const std::string marker = dir.file("held-by-the-program");
  test::write_file(marker, "x");
  const int held = ::open(marker.c_str(), O_RDONLY);  // inheritable
  ASSERT_GE(held, 0);
  int after_first = -1;
  for (int i = 0; i < 3; ++i) {
    libreoffice::OfficeProcess office(libreoffice::OfficeOptions{});
    office.connect(60000);
    for (const auto& e : std::filesystem::directory_iterator("/proc/" + std::to_string(office.pid()) + "/fd")) {
      std::error_code ec;
      EXPECT_NE(std::filesystem::read_symlink(e.path(), ec).string(), marker) << "office " << i;
    }
    office.shutdown();
    if (i == 0) after_first = open_descriptors(::getpid());
  }
  EXPECT_EQ(open_descriptors(::getpid()), after_first);
  ::close(held);
}

TEST(DefaultApplication, OpensLegacyWorkbooksAndPackagesInTheEmbeddedEngine) {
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

// A legacy workbook the office holds (here every .xls, by the setting) is
// copied by the office, as a package.  (The embedded engine copies the
// ones it holds as .xls: xls_test.cpp.)
TEST(CalcEngine, SaveAsPutsALegacyWorkbookIntoANewXlsxProtectedLikeTheOriginal) {
  if (!test::have_libreoffice_fixtures()) GTEST_SKIP() << "LibreOffice is not installed";
  struct Case {
    const char* fixture;
    const char* password;  // "-": plain
  };
  TempDir config;
  test::use_settings_folder(config.path());
  std::filesystem::create_directory(config.file("chalkwise"));
  test::write_file(config.file("chalkwise/settings.ini"), "xls_engine = libreoffice\n");
  for (Case c : {Case{"lo_plain.xls", "-"}, Case{"lo_protected.xls", "582qwt"}}) {
    TempDir dir;
    std::string xls = dir.copy_fixture(c.fixture);
    std::string before = test::read_file(xls);
    std::string copy = dir.file("名单（点名结果）.xlsx");
    auto app = create_application();
    Worksheet& sheet = app->workbooks_open(xls, "582qwt").worksheets("sheet1");
    EXPECT_EQ(app->active_workbook().copy_extension(), ".xlsx");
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
  // The embedded engine holds it: its copy is a legacy workbook too.
  book.save_as(dir.file("draws.xls"));
  app->quit();
  auto again = create_application();
  EXPECT_EQ(again->workbooks_open(dir.file("draws.xls"), "").worksheets("sheet1").cell_text(7, 3), "1");
}

// ---------------------------------------------------------------- hand-over

std::string openpyxl_values(const std::string& path, const std::string& password,
                            const std::vector<std::string>& cells) {
  std::vector<std::string> argv = {test::python(), test::tool("read_openpyxl.py"), path, password, "sheet1"};
  argv.insert(argv.end(), cells.begin(), cells.end());
  auto r = test::run(argv);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  return r.out;
}

// A total that is a formula nobody has computed (as openpyxl writes it):
// the spreadsheet application computes it on open, so the workbook goes to
// LibreOffice at the first such cell, with the edits made before, and is
// saved as the package it was (protected again when it was).
TEST(DefaultApplication, FormulasNobodyComputedGoToLibreOfficeWithTheEditsSoFar) {
  if (!test::have_libreoffice_fixtures()) GTEST_SKIP() << "LibreOffice is not installed";
  for (const char* password : {"-", "582qwt"}) {
    TempDir dir;
    std::string path = dir.copy_fixture("formula.xlsx", "名单.xlsx");
    if (std::string(password) != "-") {
      test::write_file(path, xlsx::protect_package(test::read_file(path), password));
    }
    std::string lock = WorkbookLock::lock_file_path(std::filesystem::canonical(path).string());
    auto app = create_application();
    Workbook& book = app->workbooks_open(path, "582qwt");
    Worksheet& sheet = book.worksheets("sheet1");
    sheet.set_cell(7, 3, CellValue::number(1));
    EXPECT_EQ(sheet.cell_text(4, 3), "三年二班");
    EXPECT_EQ(sheet.cell_text(2, 3), "10") << password;  // computed by LibreOffice
    EXPECT_EQ(sheet.cell_text(7, 3), "1") << "the edit made before went along";
    EXPECT_EQ(&book.worksheets("SHEET1"), &sheet);
    sheet.set_cell(8, 3, CellValue::number(2));
    EXPECT_TRUE(is_own_lock_file_content(test::read_file(lock))) << "the lock went along too";
    book.save();
    app->quit();
    EXPECT_FALSE(std::filesystem::exists(lock));

    std::string values = openpyxl_values(path, password, {"C2", "C7", "C8", "B15"});
    EXPECT_NE(values.find(R"x("values": ["=COUNTA(B6:B15)", 1, 2, "学生10"])x"), std::string::npos) << values;
    // The sheet kept its name, and the total now carries its value.
    auto again = xlsx::XlsxWorkbook::open_file(path, "582qwt");
    EXPECT_EQ(again->sheet_names(), std::vector<std::string>{"sheet1"});
    EXPECT_EQ(again->worksheets("sheet1").cell_text(2, 3), "10");
    if (std::string(password) != "-") {
      EXPECT_EQ(again->is_protected(), true);
      EXPECT_THROW(xlsx::XlsxWorkbook::open_file(path, "582qwu"), SpreadsheetError);
    }
  }
}

// Writing over the first cell of a shared formula: the application writes
// the value and the other cells keep their formula.
TEST(DefaultApplication, WritingOverASharedFormulaGoesToLibreOffice) {
  if (!test::have_libreoffice_fixtures()) GTEST_SKIP() << "LibreOffice is not installed";
  TempDir dir;
  std::string path = dir.copy_fixture("shared.xlsx");
  auto app = create_application();
  Worksheet& sheet = app->workbooks_open(path, "582qwt").worksheets("sheet1");
  EXPECT_EQ(sheet.cell_text(7, 3), "2");
  sheet.set_cell(6, 3, CellValue::number(5));
  EXPECT_EQ(sheet.cell_text(6, 3), "5");
  EXPECT_EQ(sheet.cell_text(8, 3), "3");
  app->active_workbook().save();
  app->quit();
  std::string values = openpyxl_values(path, "-", {"C6", "C7", "C8", "C4"});
  EXPECT_NE(values.find(R"x("values": [5, "=ROW()-5", "=ROW()-5", "三年二班"])x"), std::string::npos) << values;
}

// A roster that needs none of this never starts the office, even when other
// cells of it hold formulas nobody computed.
TEST(DefaultApplication, TheCommonCaseNeverStartsLibreOffice) {
  TempDir dir, tmp;
  const char* old = std::getenv("TMPDIR");
  std::string saved = old ? old : "";
  ::setenv("TMPDIR", tmp.path().c_str(), 1);  // where an office instance would put its profile
  for (const char* fixture : {"plain.xlsx", "rich.xlsx", "xlwt_roster.xls", "xlwt_cryptoapi.xls", "DEMO.XLS"}) {
    std::string path = dir.copy_fixture(fixture);
    auto app = create_application();
    Worksheet& sheet = app->workbooks_open(path, "582qwt").worksheets("sheet1");
    for (int row = 2; row <= 4; ++row) sheet.cell_text(row, 3);
    for (int row = 6; row <= 45; ++row) {
      sheet.cell_text(row, 1);
      sheet.cell_text(row, 2);
      sheet.set_cell(row, 3, CellValue::number(row));
    }
    app->active_workbook().save();
    app->quit();
  }
  if (old) {
    ::setenv("TMPDIR", saved.c_str(), 1);
  } else {
    ::unsetenv("TMPDIR");
  }
  EXPECT_TRUE(std::filesystem::is_empty(tmp.path()));
}

}  // namespace
}  // namespace office
