// A Qt warning fails the test that caused it: in a program the kit started
// and in the test program itself, unless the test accepts it.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QtGlobal>

#include <optional>

#include "platform/qt/testing/x11_testkit.h"

namespace kit = x11_testkit;

namespace {

constexpr int kDeadlineMs = 10000;

pid_t g_probe = -1;
std::optional<int> g_status;

TEST(QtMessages, AWarningOfAProgramTheKitStartedFailsTheTest) {
  g_probe = kit::run_program(QT_MESSAGE_PROBE);
  ASSERT_GT(g_probe, 0);
  EXPECT_NONFATAL_FAILURE(g_status = kit::wait_program(g_probe, kDeadlineMs), "chalkwise.probe: the probe warns");
  EXPECT_EQ(g_status, 0);
}

TEST(QtMessages, AWarningTheTestAcceptsPasses) {
  kit::accept_qt_message_in_this_test("chalkwise.probe", "the probe warns", "this test asks for it");
  const pid_t probe = kit::run_program(QT_MESSAGE_PROBE);
  ASSERT_GT(probe, 0);
  EXPECT_EQ(kit::wait_program(probe, kDeadlineMs), 0);
}

TEST(QtMessages, AWarningOfTheTestProgramItselfFailsTheTest) {
  EXPECT_NONFATAL_FAILURE(qWarning("the test program warns"), "default: the test program warns");
}

}  // namespace
