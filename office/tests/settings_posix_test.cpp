// The settings files where the base directory rules put them, and what
// the programs make of troubled ones (set up with POSIX calls: fifos,
// symbolic links, the XDG variables).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "office/settings.h"

namespace office {
namespace {

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // One folder per test: a file is reported once per process.
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = std::filesystem::temp_directory_path() /
           ("chalkwise-settings-" + std::to_string(::getpid()) + "-" + info->name());
    std::filesystem::remove_all(dir_);
    for (const char* d : {"user/chalkwise", "school/chalkwise", "vendor/chalkwise"})
      std::filesystem::create_directories(dir_ / d);
    setenv("XDG_CONFIG_HOME", (dir_ / "user").c_str(), 1);
    setenv("XDG_CONFIG_DIRS", ((dir_ / "school").string() + ":relative:" + (dir_ / "vendor").string()).c_str(), 1);
    unsetenv("CHALKWISE_ROSTER_PASSWORD");
  }
  void TearDown() override {
    std::filesystem::remove_all(dir_);
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_CONFIG_DIRS");
    unsetenv("CHALKWISE_ROSTER_PASSWORD");
  }
  std::filesystem::path file(const char* where) { return dir_ / where / "chalkwise" / "settings.ini"; }
  void write(const char* where, const std::string& text) { std::ofstream(file(where)) << text; }
  std::filesystem::path dir_;
};

TEST_F(SettingsTest, SystemDefaultThenUserValueThenEnvironment) {
  EXPECT_EQ(settings_path(), file("user").string());
  EXPECT_EQ(system_settings_paths(), (std::vector<std::string>{file("school").string(), file("vendor").string()}));
  EXPECT_EQ(roster_password(), "582qwt");  // no file anywhere
  write("vendor", "roster_password = vendor-pw\n");
  EXPECT_EQ(roster_password(), "vendor-pw");
  write("school", "[roll call]\nroster_password = school-pw\n");
  EXPECT_EQ(roster_password(), "school-pw");  // the first folder of XDG_CONFIG_DIRS wins
  write("user", "# mine\nother = 1\n");
  EXPECT_EQ(roster_password(), "school-pw");  // the user's file does not set it
  write("user", "other = 1\nroster_password = \" s3cret \"\n");
  EXPECT_EQ(roster_password(), " s3cret ");
  setenv("CHALKWISE_ROSTER_PASSWORD", "from-env", 1);
  EXPECT_EQ(roster_password(), "from-env");
}

TEST_F(SettingsTest, SystemFolderDefaultsToEtcXdg) {
  unsetenv("XDG_CONFIG_DIRS");
  EXPECT_EQ(system_settings_paths(), std::vector<std::string>{"/etc/xdg/chalkwise/settings.ini"});
}

TEST_F(SettingsTest, TroubleCostsOnlyTheBadPartAndTellsWhichValueIsUsed) {
  // What stands at the user's settings path, what the password then is, and
  // what the teacher is told (besides which file's value is used).
  enum class Source { User, School, Default };
  struct Case {
    const char* what;
    std::function<void(const std::filesystem::path&)> make;
    const char* password;
    Source source;
    std::vector<std::string> told;
  };
  const auto text = [](std::string t) { return [t](const std::filesystem::path& p) { std::ofstream(p) << t; }; };
  const Case cases[] = {
      {"a bad line after the password", text("roster_password = mine\njust words\n"), "mine", Source::User,
       {"第 2 行格式不对", "跳过这一行"}},
      {"an unclosed section header", text("[roll call\nroster_password = mine\n"), "mine", Source::User,
       {"第 1 行格式不对"}},
      {"a value without a key", text("= mine\n"), "school-pw", Source::School, {"第 1 行格式不对"}},
      // 100 MB (sparse: nothing of it is ever read).
      {"a file far too large",
       [](const std::filesystem::path& p) {
         std::ofstream(p) << "roster_password = mine\n";
         std::filesystem::resize_file(p, 100u << 20);
       },
       "school-pw", Source::School, {"大于 64 KB", "忽略该文件"}},
      {"a symbolic link to itself",
       [](const std::filesystem::path& p) { std::filesystem::create_symlink(p, p); }, "school-pw",
       Source::School, {"无法读取（符号链接绕成了圈）", "忽略该文件"}},
      {"a pipe (nobody writes it)",
       [](const std::filesystem::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, "school-pw",
       Source::School, {"不是普通文件", "忽略该文件"}},
  };
  int n = 0;
  for (const bool school_sets_it : {true, false}) {
    write("school", school_sets_it ? "roster_password = school-pw\n" : "# nothing here\n");
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      // A fresh path per case: each message is told once per process.
      setenv("XDG_CONFIG_HOME", (dir_ / ("user" + std::to_string(++n))).c_str(), 1);
      std::filesystem::create_directories(dir_ / ("user" + std::to_string(n)) / "chalkwise");
      c.make(settings_path());
      const Source source = c.source == Source::School && !school_sets_it ? Source::Default : c.source;
      ::testing::internal::CaptureStderr();
      const std::string first = roster_password();
      EXPECT_EQ(roster_password(), first);
      const std::string err = ::testing::internal::GetCapturedStderr();
      EXPECT_EQ(first, source == Source::User ? "mine" : source == Source::School ? "school-pw" : "582qwt");
      EXPECT_NE(err.find(settings_path()), std::string::npos) << err;
      for (const std::string& t : c.told) EXPECT_NE(err.find(t), std::string::npos) << t << " not in " << err;
      const std::string used = source == Source::User     ? "roster_password 使用设置文件 " + settings_path() + " 中的值"
                               : source == Source::School ? "roster_password 使用设置文件 " + file("school").string() + " 中的值"
                                                          : "roster_password 在设置文件中没有找到，使用内置默认值";
      EXPECT_NE(err.find(used), std::string::npos) << err;
      EXPECT_EQ(err.find("mine"), std::string::npos) << "a value was shown: " << err;
      EXPECT_EQ(err.find("school-pw"), std::string::npos) << "a value was shown: " << err;
      // Chinese throughout (no system message in English), each line once.
      EXPECT_EQ(err.find("Too many"), std::string::npos) << err;
      std::set<std::string> lines;
      std::istringstream in(err);
      for (std::string line; std::getline(in, line);) EXPECT_TRUE(lines.insert(line).second) << "told twice: " << line;
    }
  }
}

TEST_F(SettingsTest, AnEmptyVariableCountsAsUnset) {
  write("school", "roster_password = school-pw\n");
  setenv("CHALKWISE_ROSTER_PASSWORD", "", 1);
  EXPECT_EQ(roster_password(), "school-pw");
}

TEST_F(SettingsTest, UnreadableFilesAreReportedAndSkipped) {
  // A folder where the file should be cannot be read, even by root.
  std::filesystem::create_directories(file("user"));
  write("vendor", "roster_password = vendor-pw\n");
  std::filesystem::create_directories(file("school"));
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(roster_password(), "vendor-pw");
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find(file("user").string()), std::string::npos) << err;
  EXPECT_NE(err.find(file("school").string()), std::string::npos) << err;
}

TEST_F(SettingsTest, FallsBackToHomeConfig) {
  unsetenv("XDG_CONFIG_HOME");
  const char* home = std::getenv("HOME");
  EXPECT_EQ(settings_path(), std::string(home ? home : "") + "/.config/chalkwise/settings.ini");
}

}  // namespace
}  // namespace office
