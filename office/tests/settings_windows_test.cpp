// The settings files of Windows: the user's in %APPDATA%, the machine's in
// %ProgramData%, the environment variable above both.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "office/settings.h"
#include "office/tests/test_support.h"

namespace office {
namespace {

class WindowsSettings : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* d : {"roaming/chalkwise", "machine/chalkwise"}) std::filesystem::create_directories(dir_.file(d));
    for (const char* v : {"APPDATA", "ProgramData", "CHALKWISE_ROSTER_PASSWORD"}) saved_.push_back(std::getenv(v));
    test::set_env("APPDATA", dir_.file("roaming"));
    test::set_env("ProgramData", dir_.file("machine"));
    test::set_env("CHALKWISE_ROSTER_PASSWORD", std::nullopt);
  }
  void TearDown() override {
    const char* names[] = {"APPDATA", "ProgramData", "CHALKWISE_ROSTER_PASSWORD"};
    for (int i = 0; i < 3; ++i) {
      test::set_env(names[i], saved_[i] ? std::optional<std::string>(saved_[i]) : std::nullopt);
    }
  }
  std::string file(const char* where) { return dir_.file(where) + "/chalkwise/settings.ini"; }
  void write(const char* where, const std::string& text) { test::write_file(file(where), text); }
  test::TempDir dir_;
  std::vector<const char*> saved_;
};

TEST_F(WindowsSettings, MachineDefaultThenUserValueThenEnvironment) {
  EXPECT_EQ(settings_path(), file("roaming"));
  EXPECT_EQ(system_settings_paths(), std::vector<std::string>{file("machine")});
  EXPECT_EQ(roster_password(), "582qwt");
  write("machine", "roster_password = school-pw\r\n");
  EXPECT_EQ(roster_password(), "school-pw");
  write("roaming", "\xEF\xBB\xBFjust words\r\nroster_password = \" 我的 \"\r\n");
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(roster_password(), " 我的 ");
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("第 1 行格式不对"), std::string::npos) << err;
  test::set_env("CHALKWISE_ROSTER_PASSWORD", "from-env");
  EXPECT_EQ(roster_password(), "from-env");
}

}  // namespace
}  // namespace office
