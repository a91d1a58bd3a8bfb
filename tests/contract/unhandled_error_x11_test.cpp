// A real program with a faulty timer procedure: on its own it goes on; under
// the test kit it ends at once and the test that started it fails.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <string>

#include "platform/qt/testing/x11_testkit.h"
#include "platform/qt/unhandled_error_exit.h"

namespace kit = x11_testkit;

namespace {

constexpr int kDeadlineMs = 10000;

bool probe_shows(const std::string& title) {
  return kit::wait_until([&] { return !kit::find_windows_by_title(title).empty(); }, kDeadlineMs);
}

TEST(UnhandledErrorX11, AProgramGoesOnAfterAFaultyProcedure) {
  const pid_t pid = kit::run_program(FAULT_PROBE, {}, {{platform_qt::kEndOnUnhandledErrorVariable, "0"}});
  ASSERT_GT(pid, 0);
  // Each of the first ticks sets the caption, and every tick fails.
  EXPECT_TRUE(probe_shows("fault probe 3"));
  kit::kill_program(pid, SIGTERM);
  EXPECT_EQ(kit::wait_program(pid, kDeadlineMs), 128 + SIGTERM);
}

pid_t g_probe = -1;
std::optional<int> g_status;

TEST(UnhandledErrorX11, UnderTheKitItEndsAndFailsTheTest) {
  g_probe = kit::run_program(FAULT_PROBE);
  ASSERT_GT(g_probe, 0);
  EXPECT_NONFATAL_FAILURE(g_status = kit::wait_program(g_probe, kDeadlineMs), "ended on an error no event procedure");
  EXPECT_EQ(g_status, platform_qt::kUnhandledErrorExitCode);
  // Seen once: later reads of the status report nothing more.
  EXPECT_EQ(kit::wait_program(g_probe, 0), platform_qt::kUnhandledErrorExitCode);
  kit::kill_program(g_probe);
}

}  // namespace
