// Where a real office keeps its profile and temporary files, and that
// nothing of it is left however it ends: quit, the office killed, the
// program killed, or both at once (then the next program sweeps it).
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "office/libreoffice/calc_application.h"
#include "office/libreoffice/office_folder.h"
#include "office/spreadsheet.h"
#include "office/tests/office_probe.h"
#include "office/tests/test_support.h"

namespace office {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

template <class F>
bool eventually(F done, int deadline_ms = 10000) {
  const auto end = Clock::now() + std::chrono::milliseconds(deadline_ms);
  while (!done()) {
    if (Clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

std::set<std::string> names_in(const std::string& dir) {
  std::set<std::string> out;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) out.insert(it->path().filename());
  return out;
}

// What a running office of ours has where: its folder and its sockets.
struct Seen {
  pid_t office = -1;
  std::string folder;
  std::vector<std::string> sockets;
};

Seen look_at(pid_t office) {
  Seen s;
  s.office = office;
  s.folder = test::office_folder_of(office);
  s.sockets = libreoffice::unix_sockets_of(office);
  return s;
}

bool all_gone(const Seen& s) {
  std::error_code ec;
  if (fs::exists(s.folder, ec)) return false;
  for (const std::string& p : s.sockets) {
    if (fs::exists(fs::symlink_status(p, ec))) return false;
  }
  return !test::process_exists(s.office);
}

class OfficeFolders : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::have_libreoffice_fixtures()) GTEST_SKIP() << "LibreOffice is not installed";
    fs::create_directories(run_);
    fs::permissions(run_, fs::perms::owner_all);
    ::setenv("XDG_RUNTIME_DIR", run_.c_str(), 1);
    ::setenv("XDG_CACHE_HOME", dir_.file("cache").c_str(), 1);
    xls_ = dir_.copy_fixture("lo_plain.xls");
  }
  void TearDown() override {
    ::unsetenv("XDG_RUNTIME_DIR");
    ::unsetenv("XDG_CACHE_HOME");
  }

  // A program (a child of this one) that opens the roster in Calc and
  // waits; the office it started.
  pid_t program_with_an_office(pid_t& office) {
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    pid_t child = ::fork();
    if (child == 0) {
      ::close(fds[0]);
      ::setpgid(0, 0);
      libreoffice::CalcApplication app(dir_.file("templates"));
      app.workbooks_open(xls_, "");
      int pid = app.office_pid();
      if (::write(fds[1], &pid, sizeof pid) != sizeof pid) ::_exit(1);
      ::pause();
      ::_exit(0);
    }
    ::close(fds[1]);
    int pid = -1;
    EXPECT_EQ(::read(fds[0], &pid, sizeof pid), static_cast<ssize_t>(sizeof pid));
    ::close(fds[0]);
    office = pid;
    return child;
  }

  test::TempDir dir_;
  std::string run_ = dir_.file("run");
  std::string xls_;
};

TEST_F(OfficeFolders, TheOfficeKeepsEverythingInAFolderUnderTheRuntimeFolderRemovedAtQuit) {
  libreoffice::CalcApplication app(dir_.file("templates"));
  app.workbooks_open(xls_, "").worksheets("sheet1").cell_text(2, 3);
  const Seen s = look_at(app.office_pid());
  EXPECT_EQ(fs::path(s.folder).parent_path(), fs::path(run_) / "chalkwise" / "offices");
  EXPECT_EQ(fs::status(fs::path(s.folder).parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);
  // Its temporary files are in its folder, not in the system's.
  EXPECT_TRUE(eventually([&] {
    for (const std::string& n : names_in(s.folder + "/tmp"))
      if (n.rfind("lu", 0) == 0) return true;
    return false;
  })) << "no temporary folder of the office in " << s.folder << "/tmp";
  // Its pipes, which it always makes in /tmp, are known.
  EXPECT_FALSE(s.sockets.empty());
  for (const std::string& p : s.sockets) EXPECT_TRUE(libreoffice::removable_office_socket(p)) << p;
  app.quit();
  EXPECT_TRUE(all_gone(s));
}

TEST_F(OfficeFolders, NothingIsLeftWhenTheOfficeIsKilled) {
  libreoffice::CalcApplication app(dir_.file("templates"));
  Worksheet& sheet = app.workbooks_open(xls_, "").worksheets("sheet1");
  const Seen s = look_at(app.office_pid());
  ASSERT_EQ(::kill(s.office, SIGKILL), 0);
  EXPECT_THROW(sheet.set_cell(7, 3, CellValue::number(1)), SpreadsheetError);
  EXPECT_TRUE(all_gone(s));
  app.quit();
}

TEST_F(OfficeFolders, NothingIsLeftWhenTheProgramIsKilled) {
  pid_t office = -1;
  const pid_t program = program_with_an_office(office);
  ASSERT_GT(office, 0);
  const Seen s = look_at(office);
  ASSERT_TRUE(fs::exists(s.folder));
  ::kill(program, SIGKILL);
  ::waitpid(program, nullptr, 0);
  // Its watchdog ends the office and removes what it had.
  EXPECT_TRUE(eventually([&] { return all_gone(s); })) << s.folder;
}

TEST_F(OfficeFolders, WhatAProgramKilledWithItsWatchdogLeftIsSweptByTheNextOne) {
  pid_t office = -1;
  const pid_t program = program_with_an_office(office);
  ASSERT_GT(office, 0);
  const Seen s = look_at(office);
  // The program and its watchdog at once (its process group); the office
  // goes with its parent.
  ::kill(-program, SIGKILL);
  ::waitpid(program, nullptr, 0);
  ASSERT_TRUE(eventually([&] { return !test::process_exists(office); }));
  ASSERT_TRUE(fs::exists(s.folder));
  // The next program that starts an office (for a workbook in the format
  // before BIFF8, which the tool's own engine leaves to the office).
  const char* bin = std::getenv("SUITE_BIN_DIR");
  auto r = test::run({std::string(bin ? bin : "build/bin") + "/rostertool", "show", dir_.copy_fixture("biff5.xls")});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(all_gone(s)) << s.folder;
  EXPECT_EQ(names_in(run_ + "/chalkwise/offices"), std::set<std::string>{});
}

}  // namespace
}  // namespace office
