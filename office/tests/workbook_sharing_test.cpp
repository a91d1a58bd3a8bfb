// A workbook shared with other programs: the lock held from open to the
// end (and seen by the office suites), writers that take turns, a save
// that never overwrites another program's change, and save_as into a new
// file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sys/file.h>
#include <sys/inotify.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <thread>

#include "office/tests/test_support.h"
#include "office/workbook_lock.h"
#include "office/xlsx/xlsx_application.h"
#include "office/xlsx/xlsx_workbook.h"

namespace office {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using xlsx::XlsxApplication;

std::string lock_of(const std::string& path) { return WorkbookLock::lock_file_path(fs::canonical(path).string()); }

std::string cell(const std::string& path, int row, int column, const std::string& password = "582qwt") {
  XlsxApplication app;
  return app.workbooks_open(path, password, OpenMode::ReadOnly).worksheets("sheet1").cell_text(row, column);
}

SpreadsheetErrorKind kind_of(const std::function<void()>& f) {
  try {
    f();
  } catch (const SpreadsheetError& e) {
    return e.kind();
  }
  ADD_FAILURE() << "no error";
  return SpreadsheetErrorKind::Closed;
}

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
    ASSERT_TRUE(fs::exists(lock));
    // The office suites' own layout: five fields, the last ending in ';'.
    std::string content = test::read_file(lock);
    EXPECT_TRUE(is_own_lock_file_content(content)) << content;
    EXPECT_EQ(std::count(content.begin(), content.end(), ','), 4) << content;
    EXPECT_EQ(content.back(), ';');
    EXPECT_NE(content.find("pid=" + std::to_string(::getpid())), std::string::npos) << content;
    // Looking needs no lock.
    EXPECT_EQ(cell(path, 2, 3), "40");
    app.quit();
    EXPECT_FALSE(fs::exists(lock));
  }
  {
    XlsxApplication app;
    app.workbooks_open(path, "582qwt");
    EXPECT_TRUE(fs::exists(lock));
  }
  EXPECT_FALSE(fs::exists(lock)) << "the end of the application ends the lock";
  // Opened read-only: no lock file at all.
  XlsxApplication viewer;
  viewer.workbooks_open(path, "", OpenMode::ReadOnly);
  EXPECT_FALSE(fs::exists(lock));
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

// Sees a waiter of WorkbookLock::acquire find the lock file held: each of
// its tries opens the file to read, tries its flock and closes it again.
class LockWaiterWatch {
 public:
  explicit LockWaiterWatch(const std::string& lock_path) : fd_(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK)) {
    if (fd_ >= 0) ::inotify_add_watch(fd_, lock_path.c_str(), IN_CLOSE_NOWRITE);
  }
  ~LockWaiterWatch() {
    if (fd_ >= 0) ::close(fd_);
  }
  // True once someone has closed the lock file after reading it.
  bool seen_a_try(int deadline_ms) {
    pollfd p{fd_, POLLIN, 0};
    return fd_ >= 0 && ::poll(&p, 1, deadline_ms) == 1;
  }

 private:
  int fd_;
};

TEST(WorkbookLock, ASecondWriterWaitsUntilTheFirstHasSavedAndQuit) {
  TempDir dir;
  std::string path = dir.copy_fixture("plain.xlsx");
  XlsxApplication first;
  first.workbooks_open(path, "582qwt").worksheets("sheet1").set_cell(7, 3, CellValue::number(1));
  LockWaiterWatch watch(lock_of(path));
  std::thread finisher([&] {
    // Once the second has found the file held, and so waits.
    EXPECT_TRUE(watch.seen_a_try(10000)) << "the second writer never tried the lock";
    first.active_workbook().save();
    first.quit();
  });
  XlsxApplication second;
  Workbook& book = second.workbooks_open(path, "582qwt");  // waits for the first
  finisher.join();
  EXPECT_EQ(book.worksheets("sheet1").cell_text(7, 3), "1") << "the second read what the first saved";
  book.worksheets("sheet1").set_cell(8, 3, CellValue::number(2));
  book.save();
  second.quit();
  EXPECT_EQ(cell(path, 7, 3), "1");
  EXPECT_EQ(cell(path, 8, 3), "2");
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

TEST(WorkbookLock, TheLockOfAProgramThatDiedIsTakenOver) {
  TempDir dir;
  std::string path = dir.copy_fixture("plain.xlsx");
  std::string lock = lock_of(path);
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  pid_t child = ::fork();
  if (child == 0) {
    ::close(fds[0]);
    XlsxApplication app;
    app.workbooks_open(path, "582qwt");
    char c = 1;
    if (::write(fds[1], &c, 1) != 1) ::_exit(1);
    ::pause();
    ::_exit(0);
  }
  ::close(fds[1]);
  char c = 0;
  ASSERT_EQ(::read(fds[0], &c, 1), 1);
  ::close(fds[0]);
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  ASSERT_TRUE(fs::exists(lock)) << "a killed program leaves its lock file";
  EXPECT_NE(test::read_file(lock).find("pid=" + std::to_string(child)), std::string::npos);

  XlsxApplication app;
  Workbook& book = app.workbooks_open(path, "582qwt");
  EXPECT_NE(test::read_file(lock).find("pid=" + std::to_string(::getpid())), std::string::npos);
  book.worksheets("sheet1").set_cell(7, 3, CellValue::number(5));
  book.save();
  EXPECT_EQ(cell(path, 7, 3), "5");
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
  bool existed = fs::exists(path);
  std::string theirs = existed ? test::read_file(path) : "";
  if (!c.counts_as_change) {
    book.save();
    EXPECT_EQ(cell(path, 7, 3), "1");
    return;
  }
  EXPECT_EQ(kind_of([&] { book.save(); }), SpreadsheetErrorKind::ChangedOnDisk);
  EXPECT_EQ(fs::exists(path), existed);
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
                     int fd = ::open(p.c_str(), O_WRONLY);
                     ASSERT_EQ(::pwrite(fd, b.data(), b.size(), 0), static_cast<ssize_t>(b.size()));
                     ::close(fd);
                   },
                   true},
        ChangeCase{"removed", [](const std::string& p) { fs::remove(p); }, true},
        ChangeCase{"touched", [](const std::string& p) { ::utimensat(AT_FDCWD, p.c_str(), nullptr, 0); }, false},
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

TEST(SaveAs, NeverWritesOverAnythingThatExists) {
  TempDir dir;
  std::string path = dir.copy_fixture("plain.xlsx");
  test::write_file(dir.file("taken.xlsx"), "someone's file");
  fs::create_symlink(dir.file("nowhere"), dir.file("dangling.xlsx"));
  XlsxApplication app;
  Workbook& book = app.workbooks_open(path, "582qwt");
  book.worksheets("sheet1").set_cell(7, 3, CellValue::number(1));
  EXPECT_EQ(kind_of([&] { book.save_as(dir.file("taken.xlsx")); }), SpreadsheetErrorKind::AlreadyExists);
  EXPECT_EQ(test::read_file(dir.file("taken.xlsx")), "someone's file");
  EXPECT_EQ(kind_of([&] { book.save_as(dir.file("dangling.xlsx")); }), SpreadsheetErrorKind::AlreadyExists);
  EXPECT_FALSE(fs::exists(dir.file("nowhere")));
  EXPECT_EQ(kind_of([&] { book.save_as(dir.file("draws.xls")); }), SpreadsheetErrorKind::UnsupportedFormat);
  EXPECT_EQ(kind_of([&] { book.save_as(dir.file("no such folder/draws.xlsx")); }), SpreadsheetErrorKind::Io);
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir.path())) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{".~lock.plain.xlsx#", "dangling.xlsx", "plain.xlsx", "taken.xlsx"}));
}

// ---------------------------------------------------------------- stray copies

std::vector<std::string> temporaries_in(const std::string& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) {
    std::string n = e.path().filename().string();
    if (n.rfind(".chalkwise-", 0) == 0) out.push_back(n);
  }
  return out;
}

// Saves killed at random moments, over and over: the roster is always
// whole, and whatever a kill leaves is gone after the next save.
TEST(StrayCopies, SavesKilledMidwayLeaveNothingAfterTheNextSave) {
  TempDir dir;
  std::string path = dir.copy_fixture("roster300.xlsx");
  std::mt19937 gen(12345);
  for (int round = 0; round < 60; ++round) {
    pid_t child = ::fork();
    if (child == 0) {
      for (int i = 0;; ++i) {
        XlsxApplication app;
        Workbook& book = app.workbooks_open(path, "582qwt");
        for (int row = 6; row < 306; ++row) book.worksheets("sheet1").set_cell(row, 3, CellValue::number(i));
        book.save();
      }
    }
    std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 15000)(gen)));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ASSERT_EQ(cell(path, 2, 3), "300") << "round " << round;
  }
  std::size_t left = temporaries_in(dir.path()).size();
  XlsxApplication app;
  Workbook& book = app.workbooks_open(path, "582qwt");  // the killed writer's lock is stale
  book.worksheets("sheet1").set_cell(6, 3, CellValue::number(-1));
  book.save();
  EXPECT_EQ(temporaries_in(dir.path()), std::vector<std::string>{}) << left << " before the save";
  EXPECT_EQ(book.worksheets("sheet1").cell_text(6, 3), "-1");
}

TEST(StrayCopies, OnlyOurTemporariesThatNoSaveHoldsAreRemoved) {
  TempDir dir;
  std::string path = dir.copy_fixture("plain.xlsx");
  test::write_file(dir.file(".chalkwise-0123456789ab"), "left by a killed save");
  test::write_file(dir.file(".chalkwise-a1b2c3"), "left by an older version");
  test::write_file(dir.file(".chalkwise-busy"), "a save in progress");
  int busy = ::open(dir.file(".chalkwise-busy").c_str(), O_RDONLY);
  ASSERT_EQ(::flock(busy, LOCK_EX), 0);
  fs::create_directory(dir.file(".chalkwise-folder"));
  fs::create_symlink(path, dir.file(".chalkwise-link"));
  test::write_file(dir.file("chalkwise-notours"), "x");
  XlsxApplication app;
  Workbook& book = app.workbooks_open(path, "582qwt");
  book.worksheets("sheet1").set_cell(7, 3, CellValue::number(1));
  book.save();
  ::close(busy);
  auto left = temporaries_in(dir.path());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{".chalkwise-busy", ".chalkwise-folder", ".chalkwise-link"}));
  EXPECT_TRUE(fs::exists(dir.file("chalkwise-notours")));
}

}  // namespace
}  // namespace office
