// A Calc office that stops (SIGSTOP) at any moment of a roster's life:
// while it starts, while it loads, before the first read, before the save.
// The call that meets it fails with our own error within a second, the
// roster is as it was, and the office is ended.
#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>

#include "office/libreoffice/calc_application.h"
#include "office/spreadsheet.h"
#include "office/workbook_lock.h"
#include "office/tests/office_probe.h"
#include "office/tests/test_support.h"

namespace office {
namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

double ms_between(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

// Stops the office that this process starts, delay_ms after ready(office)
// first holds (looked at every millisecond).
class OfficeStopper {
 public:
  OfficeStopper(std::function<bool(pid_t)> ready, int delay_ms)
      : thread_([this, ready = std::move(ready), delay_ms] {
          while (!quit_) {
            pid_t office = test::office_child_of(::getpid());
            if (office > 0 && ready(office)) {
              std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
              if (test::stop_process(office)) {
                stopped_at_ = Clock::now();
                stopped_ = office;
              }
              return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
          }
        }) {}
  ~OfficeStopper() {
    quit_ = true;
    thread_.join();
  }
  pid_t stopped() const { return stopped_; }
  Clock::time_point stopped_at() const { return stopped_at_; }

 private:
  std::atomic<bool> quit_{false};
  std::atomic<pid_t> stopped_{-1};
  Clock::time_point stopped_at_{};
  std::thread thread_;
};

enum class StopAt { Start, Load, FirstRead, Save };

struct Case {
  const char* what;
  StopAt at;
};

TEST(CalcDeadline, AStoppedOfficeFailsTheCallWithinASecondAndLeavesTheRosterAsItWas) {
  if (!test::have_libreoffice_fixtures()) GTEST_SKIP() << "LibreOffice is not installed";
  std::mt19937 random{std::random_device{}()};
  for (const Case c : {Case{"start", StopAt::Start}, Case{"load", StopAt::Load}, Case{"first read", StopAt::FirstRead},
                       Case{"save", StopAt::Save}}) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    const std::string xls = dir.copy_fixture("lo_plain.xls", "名单.xls");
    const std::string before = test::read_file(xls);
    libreoffice::CalcApplication app(dir.file("cache"));
    std::optional<OfficeStopper> stopper;
    // While it starts: 0-50 ms after its pipe appears.  While it loads:
    // 0-20 ms after the copy it is to load is there.
    if (c.at == StopAt::Start) {
      stopper.emplace([](pid_t office) { return test::office_pipe_exists(office); },
                      std::uniform_int_distribution<int>(0, 50)(random));
    } else if (c.at == StopAt::Load) {
      stopper.emplace([](pid_t office) { return test::office_has_roster_copy(office); },
                      std::uniform_int_distribution<int>(0, 20)(random));
    }
    pid_t office = -1;
    Clock::time_point stopped_at{};
    auto stop_now = [&] {
      office = app.office_pid();
      ASSERT_GT(office, 0);
      ASSERT_TRUE(test::stop_process(office));
      stopped_at = Clock::now();
    };
    std::optional<SpreadsheetError> failure;
    Clock::time_point failed_at{};
    try {
      Workbook& book = app.workbooks_open(xls, "582qwt");
      if (c.at == StopAt::FirstRead) stop_now();
      Worksheet& sheet = book.worksheets("sheet1");
      EXPECT_EQ(sheet.cell_text(2, 3), "40");
      sheet.set_cell(7, 3, CellValue::number(1));
      if (c.at == StopAt::Save) stop_now();
      book.save();
      ADD_FAILURE() << "nothing failed";
    } catch (const SpreadsheetError& e) {
      failed_at = Clock::now();
      failure = e;
    }
    if (stopper) {
      office = stopper->stopped();
      stopped_at = stopper->stopped_at();
      stopper.reset();
    }
    ASSERT_GT(office, 0) << "the office was never stopped";
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind(), SpreadsheetErrorKind::NotAnswering) << failure->what();
    EXPECT_LT(ms_between(stopped_at, failed_at), 1000.0);
    EXPECT_EQ(test::office_wording_in(failure->what()), "") << failure->what();
    const auto quit_from = Clock::now();
    app.quit();
    EXPECT_LT(ms_between(quit_from, Clock::now()), 1000.0);
    EXPECT_FALSE(test::process_exists(office)) << "office " << office << " still runs";
    EXPECT_EQ(test::read_file(xls), before);
    EXPECT_FALSE(fs::exists(WorkbookLock::lock_file_path(fs::canonical(xls).string())));
  }
}

}  // namespace
}  // namespace office
