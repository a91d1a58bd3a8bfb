// The process helpers against the real system.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "base/process/process.h"

namespace {

TEST(ProgramFolder, IsTheFolderOfThisTestProgram) {
  const std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
  EXPECT_EQ(base::process::program_folder(), exe.substr(0, exe.rfind('/')));
}

TEST(BrokenPipes, AWriteToAGoneReaderFailsAndTheProgramsStartedKeepTheDefault) {
  base::process::survive_broken_pipes();
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ::close(fds[0]);
  errno = 0;
  EXPECT_EQ(::write(fds[1], "x", 1), -1);
  EXPECT_EQ(errno, EPIPE);
  ::close(fds[1]);
  // A program started from here does not inherit an ignored SIGPIPE (bit 13
  // of SigIgn): its own pipes behave as usual.
  FILE* p = ::popen("grep '^SigIgn' /proc/self/status", "r");
  ASSERT_NE(p, nullptr);
  char line[128] = {};
  ASSERT_NE(std::fgets(line, sizeof line, p), nullptr);
  ::pclose(p);
  const unsigned long long ignored = std::strtoull(line + 7, nullptr, 16);
  EXPECT_EQ(ignored & (1ull << (SIGPIPE - 1)), 0u) << line;
}

}  // namespace
