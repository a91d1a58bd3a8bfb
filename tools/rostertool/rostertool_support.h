#pragma once
// rostertool as the tests of every system and the POSIX ones run it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "office/tests/test_support.h"

namespace rostertool_test {

namespace fs = std::filesystem;
using office::test::read_file;
using office::test::run;
using office::test::RunResult;
using office::test::TempDir;

inline std::string binary() {
  const char* bin = std::getenv("SUITE_BIN_DIR");
  return std::string(bin ? bin : "build/bin") + "/rostertool";
}

inline RunResult tool(std::vector<std::string> args) {
  args.insert(args.begin(), binary());
  return run(args);
}

class RosterTool : public ::testing::Test {
 protected:
  void SetUp() override {
    office::test::set_env("CHALKWISE_ROSTER_PASSWORD", std::nullopt);
    office::test::use_settings_folder(config_.path());
  }
  TempDir config_;
};

}  // namespace rostertool_test
