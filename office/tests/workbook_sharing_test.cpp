// A workbook shared with other programs: the lock held from open to the
// end (and seen by the office suites), writers that take turns, a save
// that never overwrites another program's change, and save_as into a new
// file.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "office/tests/test_support.h"
#include "sharing_support.h"
#include "office/workbook_lock.h"
#include "office/xlsx/xlsx_application.h"
#include "office/xlsx/xlsx_workbook.h"

namespace office {
namespace {

namespace fs = std::filesystem;
using namespace sharing;
using test::TempDir;
using xlsx::XlsxApplication;

// openpyxl, as another program that edits the file while we hold it.
void other_program_writes(const std::string& path, const std::string& assignment) {
  auto r = test::run({test::python(), test::tool("write_openpyxl.py"), path, "sheet1", assignment});
  ASSERT_EQ(r.exit_code, 0) << r.err;
}

TEST(WorkbookLock, OpenForEditingHoldsTheOfficeLockFileUntilQuit) {
  TempDir dir;
  std::string path = dir.copy_fixture("plain.xlsx", "三年 二班.xlsx");
  std::string lock = lock_of(path);
  {
    XlsxApplication app;
    app.workbooks_open(path, "582qwt");
    ASSERT_TRUE(fs::exists(test::fs_path(lock)));
    // The office suites' own layout: five fields, the last ending in ';'.
    std::string content = test::read_file(lock);
    EXPECT_TRUE(is_own_lock_file_content(content)) << content;
    EXPECT_EQ(std::count(content.begin(), content.end(), ','), 4) << content;
    EXPECT_EQ(content.back(), ';');
    EXPECT_NE(content.find("pid=" + std::to_string(::getpid())), std::string::npos) << content;
    // Looking needs no lock.
    EXPECT_EQ(cell(path, 2, 3), "40");
    app.quit();
    EXPECT_FALSE(fs::exists(test::fs_path(lock)));
  }
  {
    XlsxApplication app;
    app.workbooks_open(path, "582qwt");
    EXPECT_TRUE(fs::exists(test::fs_path(lock)));
  }
  EXPECT_FALSE(fs::exists(test::fs_path(lock))) << "the end of the application ends the lock";
  // Opened read-only: no lock file at all.
  XlsxApplication viewer;
  viewer.workbooks_open(path, "", OpenMode::ReadOnly);
  EXPECT_FALSE(fs::exists(test::fs_path(lock)));
  EXPECT_EQ(kind_of([&] { viewer.active_workbook().save(); }), SpreadsheetErrorKind::Io);
}

// A program started while a roster is open (Pagewell or Lumenpane from the
// toolbar) gets none of our descriptors: a lock it inherited would outlive
// us and refuse the roster to every later roll call.
TEST(WorkbookLock, AProgramStartedWhileTheLockIsHeldInheritsNoneOfOurFiles) {
  TempDir dir;
  std::string path = dir.copy_fixture("plain.xlsx");
  XlsxApplication app;
  Workbook& book = app.workbooks_open(path, "582qwt");
  book.worksheets("sheet1").set_cell(7, 3, CellValue::number(1));
  ASSERT_TRUE(fs::exists(lock_of(path)));
  auto r = test::run({"/bin/ls", "-l", "/proc/self/fd/"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out.find(dir.path()), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find(".~lock."), std::string::npos) << r.out;
  app.quit();
}

// A protected roster unlocked ahead of its opening (while the teacher is
// still to press 动态播放) is opened as it is on disk at the opening: a file
// replaced meanwhile, or a different password, is unlocked again.
TEST(ExpectOpen, TheOpeningReadsTheFileAsItIsThenNotAsItWasUnlocked) {
  TempDir dir;
  const std::string plain = test::read_file(test::fixture_dir() + "/plain.xlsx");
  const std::string path = dir.file("名单.xlsx");
  test::write_file(path, xlsx::protect_package(plain, "582qwt"));
  {
    auto app = create_application();
    app->expect_open(path, "582qwt");
    EXPECT_EQ(app->workbooks_open(path, "582qwt").worksheets("sheet1").cell_text(2, 3), "40");
    app->active_workbook().worksheets("sheet1").set_cell(7, 3, CellValue::number(1));
    app->active_workbook().save();
  }
  EXPECT_EQ(cell(path, 7, 3), "1");
  // Replaced by another program after the hint (while the unlocking runs
  // or after it is done): the new content counts.
  {
    auto app = create_application();
    app->expect_open(path, "582qwt");
    auto other = xlsx::XlsxWorkbook::open_file(path, "582qwt");
    other->worksheets("sheet1").set_cell(7, 3, CellValue::number(2));
    other->save();
    EXPECT_EQ(app->workbooks_open(path, "582qwt").worksheets("sheet1").cell_text(7, 3), "2");
  }
  // A hint with another password helps nothing and hides nothing.
  {
    auto app = create_application();
    app->expect_open(path, "wrong");
    EXPECT_EQ(kind_of([&] { app->workbooks_open(path, "also wrong"); }), SpreadsheetErrorKind::WrongPassword);
    EXPECT_EQ(app->workbooks_open(path, "582qwt").worksheets("sheet1").cell_text(7, 3), "2");
  }
}

TEST(WorkbookLock, OurOwnLockNeverStopsOurOwnSaves) {
  TempDir dir;
  std::string path = dir.copy_fixture("plain.xlsx");
  XlsxApplication app;
  Workbook& book = app.workbooks_open(path, "582qwt");
  book.worksheets("sheet1").set_cell(7, 3, CellValue::number(1));
  book.save();
  // Opening it again in the same instance gives the same workbook.
  EXPECT_EQ(&app.workbooks_open(path, "582qwt"), &book);
  book.worksheets("sheet1").set_cell(8, 3, CellValue::number(2));
  app.active_workbook().save();
  EXPECT_EQ(cell(path, 7, 3), "1");
  EXPECT_EQ(cell(path, 8, 3), "2");
  EXPECT_TRUE(fs::exists(lock_of(path)));
}

TEST(WorkbookLock, ALiveHolderMakesOthersGiveUpWithLocked) {
  TempDir dir;
  std::string path = fs::canonical(dir.copy_fixture("plain.xlsx")).string();
  auto held = WorkbookLock::acquire(path, 0);
  ASSERT_TRUE(held);
  EXPECT_EQ(kind_of([&] { WorkbookLock::acquire(path, 100); }), SpreadsheetErrorKind::Locked);
  held.reset();
  EXPECT_TRUE(WorkbookLock::acquire(path, 0));
}

TEST(WorkbookLock, AnotherProgramsLockFileAllowsReadingAndSaveAsButNotSave) {
  const char* other = ",teacher,classroom-pc,24.12.2026 08:15,file:///home/teacher/.config/libreoffice/4;";
  for (const char* name : {".~lock.plain.xlsx#", "~$plain.xlsx"}) {
    TempDir dir;
    std::string path = dir.copy_fixture("plain.xlsx");
    std::string before = test::read_file(path);
    test::write_file(dir.file(name), other);
    {
      XlsxApplication app;
      Workbook& book = app.workbooks_open(path, "582qwt");
      EXPECT_EQ(book.worksheets("sheet1").cell_text(2, 3), "40") << name;
      book.worksheets("sheet1").set_cell(7, 3, CellValue::number(1));
      EXPECT_EQ(kind_of([&] { book.save(); }), SpreadsheetErrorKind::Locked) << name;
      book.save_as(dir.file("copy.xlsx"));
    }
    EXPECT_EQ(test::read_file(path), before) << name;
    EXPECT_EQ(test::read_file(dir.file(name)), other) << "their lock file stays as it was";
    EXPECT_EQ(cell(dir.file("copy.xlsx"), 7, 3), "1");
  }
}

// ---------------------------------------------------------------- changes on disk

struct ChangeCase {
  const char* name;
  std::function<void(const std::string& path)> change;
  bool counts_as_change;
};

void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.name; }

class ChangedOnDisk : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(ChangedOnDisk, SaveNeverOverwritesAnotherProgramsChange) {
  const ChangeCase& c = GetParam();
  TempDir dir;
  std::string path = dir.copy_fixture("plain.xlsx");
  XlsxApplication app;
  Workbook& book = app.workbooks_open(path, "582qwt");
  book.worksheets("sheet1").set_cell(7, 3, CellValue::number(1));
  c.change(path);
  bool existed = fs::exists(test::fs_path(path));
  std::string theirs = existed ? test::read_file(path) : "";
  if (!c.counts_as_change) {
    book.save();
    EXPECT_EQ(cell(path, 7, 3), "1");
    return;
  }
  EXPECT_EQ(kind_of([&] { book.save(); }), SpreadsheetErrorKind::ChangedOnDisk);
  EXPECT_EQ(fs::exists(test::fs_path(path)), existed);
  if (existed) EXPECT_EQ(test::read_file(path), theirs);
  // A second try is refused the same way; the edits can still go elsewhere.
  EXPECT_EQ(kind_of([&] { book.save(); }), SpreadsheetErrorKind::ChangedOnDisk);
  book.save_as(dir.file("draws.xlsx"));
  EXPECT_EQ(cell(dir.file("draws.xlsx"), 7, 3), "1");
  EXPECT_EQ(cell(dir.file("draws.xlsx"), 2, 3), "40");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChangedOnDisk,
    ::testing::Values(
        ChangeCase{"edited_by_openpyxl", [](const std::string& p) { other_program_writes(p, "C9=别人写的"); }, true},
        ChangeCase{"edited_in_place_same_size",
                   [](const std::string& p) {
                     std::string b = test::read_file(p);
                     b[b.size() - 30] ^= 1;  // inside the central directory
                     std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);
                     f.write(b.data(), static_cast<std::streamsize>(b.size()));
                     ASSERT_TRUE(f.good());
                   },
                   true},
        ChangeCase{"removed", [](const std::string& p) { fs::remove(p); }, true},
        ChangeCase{"touched",
                   [](const std::string& p) {
                     fs::last_write_time(p, fs::last_write_time(p) + std::chrono::seconds(2));
                   },
                   false},
        ChangeCase{"same_bytes_copied_over",
                   [](const std::string& p) {
                     std::string b = test::read_file(p);
                     test::write_file(p + ".new", b);
                     fs::rename(p + ".new", p);
                   },
                   false}),
    [](const ::testing::TestParamInfo<ChangeCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- save_as

TEST(SaveAs, TheNewFileHasTheEditsAndTheOriginalStaysAsItWas) {
  struct Case {
    const char* fixture;
    const char* password;  // "-": plain
  };
  for (Case c : {Case{"plain.xlsx", "-"}, Case{"lo_standard.xlsx", "582qwt"}}) {
    if (std::string(c.password) != "-" && !test::have_libreoffice_fixtures()) continue;
    TempDir dir;
    std::string path = dir.copy_fixture(c.fixture);
    std::string before = test::read_file(path);
    std::string copy = dir.file("点名结果 2026-12-24 10时05分.xlsx");
    {
      XlsxApplication app;
      Workbook& book = app.workbooks_open(path, "582qwt");
      book.worksheets("sheet1").set_cell(7, 3, CellValue::number(1));
      book.worksheets("sheet1").set_cell(9, 3, CellValue::number(2));
      book.save_as(copy);
      EXPECT_EQ(book.path(), fs::canonical(path).string()) << "still bound to its own file";
    }
    EXPECT_EQ(test::read_file(path), before) << c.fixture;
    auto r = test::run({test::python(), test::tool("read_openpyxl.py"), copy, c.password, "sheet1", "C7", "C8",
                        "C9", "C4"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find(R"("values": [1, null, 2, "三年二班"])"), std::string::npos) << c.fixture << r.out;
    if (std::string(c.password) != "-") {
      EXPECT_EQ(kind_of([&] { xlsx::XlsxWorkbook::open_file(copy, "not it"); }), SpreadsheetErrorKind::WrongPassword);
    }
  }
}

}  // namespace
}  // namespace office
