// Sharing cases set up with POSIX calls: a waiting writer seen through
// inotify, a writer killed by a signal while it holds the lock or is
// saving, a file of ours locked with flock, and symbolic links.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>
#include <thread>

#include "office/tests/test_support.h"
#include "office/workbook_lock.h"
#include "office/xlsx/xlsx_application.h"
#include "sharing_support.h"

namespace office {
namespace {

namespace fs = std::filesystem;
using namespace sharing;
using test::TempDir;
using xlsx::XlsxApplication;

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
