// The per-user profile template of the Calc instances, with the real
// LibreOffice: made once by the first instance that opens a workbook, copied
// by the later ones, never used when it is unsound (and then replaced), and
// made safely by programs that race to make it.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <thread>
#include <vector>

#include "office/libreoffice/calc_application.h"
#include "office/spreadsheet.h"
#include "office/tests/test_support.h"

namespace office {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

const char* kStamp = ".chalkwise-template";
const std::string kOurLockSetting = R"(<prop oor:name="UseLocking" oor:op="fuse"><value>false</value></prop>)";

// The profile folder of a running office, from its command line.
std::string profile_of(int pid) {
  const std::string cmdline = test::read_file("/proc/" + std::to_string(pid) + "/cmdline");
  const std::string key = "-env:UserInstallation=file://";
  for (std::size_t at = 0; at < cmdline.size(); at = cmdline.find('\0', at) + 1) {
    if (cmdline.compare(at, key.size(), key) == 0) return cmdline.substr(at + key.size(), cmdline.find('\0', at) - at - key.size());
    if (cmdline.find('\0', at) == std::string::npos) break;
  }
  return {};
}

struct Opening {
  bool opened = false;
  bool from_template = false;   // its profile is a copy of the template
  bool keeps_our_locks = false;  // the settings the engine needs are in it
};

// One instance of the engine, as the roll call uses it: open, read, quit.
Opening open_and_quit(const std::string& cache, const std::string& xls) {
  Opening run;
  libreoffice::CalcApplication app(cache);
  Worksheet& sheet = app.workbooks_open(xls, "").worksheets("sheet1");
  run.opened = sheet.cell_text(4, 3) == "三年二班";
  const std::string profile = profile_of(app.office_pid());
  EXPECT_FALSE(profile.empty());
  run.from_template = fs::exists(profile + "/" + kStamp);
  run.keeps_our_locks =
      test::read_file(profile + "/user/registrymodifications.xcu").find(kOurLockSetting) != std::string::npos;
  app.quit();
  return run;
}

std::set<std::string> entries(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

class CalcProfileTemplate : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::have_libreoffice_fixtures()) GTEST_SKIP() << "LibreOffice is not installed";
    fs::create_directories(dir_.file("点名 文件夹"));
    xls_ = dir_.copy_fixture("lo_plain.xls", "点名 文件夹/三年二班 名单.xls");
    cache_ = dir_.file("cache");
    fs::create_directory(cache_);
    template_ = cache_ + "/calc-profile";
  }

  TempDir dir_;
  std::string xls_, cache_, template_;
};

TEST_F(CalcProfileTemplate, IsMadeOnceByTheFirstRunAndCopiedByTheLaterOnes) {
  Opening first = open_and_quit(cache_, xls_);
  EXPECT_TRUE(first.opened);
  EXPECT_FALSE(first.from_template);
  EXPECT_TRUE(first.keeps_our_locks);
  ASSERT_TRUE(fs::exists(template_ + "/" + kStamp));
  struct stat made {};
  ASSERT_EQ(::stat(template_.c_str(), &made), 0);
  EXPECT_EQ(made.st_mode & 077, 0u) << "only the user's";

  // Nothing of the teacher's file went into it.
  for (const auto& e : fs::recursive_directory_iterator(template_)) {
    if (!e.is_regular_file()) continue;
    const std::string bytes = test::read_file(e.path().string());
    EXPECT_EQ(bytes.find("三年二班 名单"), std::string::npos) << e.path();
    EXPECT_EQ(bytes.find("点名 文件夹"), std::string::npos) << e.path();
    EXPECT_EQ(bytes.find(dir_.path()), std::string::npos) << e.path();
  }

  for (int i = 0; i < 2; ++i) {
    Opening later = open_and_quit(cache_, xls_);
    EXPECT_TRUE(later.opened);
    EXPECT_TRUE(later.from_template) << i;
    EXPECT_TRUE(later.keeps_our_locks) << i;
  }
  struct stat after {};
  ASSERT_EQ(::stat(template_.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, made.st_ino) << "made once, not again";
  EXPECT_EQ(entries(cache_), std::set<std::string>{"calc-profile"}) << "nothing left beside it";
}

// A template that is half made, damaged, of another office installation,
// without our settings, or not the user's alone is not copied (the instance
// starts from a fresh profile with our settings) and is replaced by the
// next one that can be trusted.
TEST_F(CalcProfileTemplate, AnUnsoundOneIsNotUsedAndIsReplaced) {
  // A sound template, made by a real run, to damage.
  const std::string good = dir_.file("good");
  ASSERT_TRUE(open_and_quit(good, xls_).opened);
  const std::string good_template = good + "/calc-profile";
  ASSERT_TRUE(fs::exists(good_template + "/" + kStamp));
  const std::string settings = good_template + "/user/registrymodifications.xcu";

  struct Case {
    const char* what;
    std::function<void(const std::string&)> damage;
    bool usable;
  };
  const Case cases[] = {
      {"sound", [](const std::string&) {}, true},
      {"half made (no completion mark)", [](const std::string& t) { fs::remove(t + "/" + kStamp); }, false},
      {"made by another office installation",
       [](const std::string& t) { test::write_file(t + "/" + kStamp, "office 1 1.0\n"); }, false},
      {"its settings cut short",
       [](const std::string& t) {
         const std::string p = t + "/user/registrymodifications.xcu";
         const std::string s = test::read_file(p);
         test::write_file(p, s.substr(0, s.size() / 2));
       },
       false},
      {"its settings without ours",
       [](const std::string& t) {
         const std::string p = t + "/user/registrymodifications.xcu";
         std::string s = test::read_file(p);
         s.replace(s.find(kOurLockSetting), kOurLockSetting.size(),
                   R"(<prop oor:name="UseLocking" oor:op="fuse"><value>true</value></prop>)");
         test::write_file(p, s);
       },
       false},
      {"no settings at all", [](const std::string& t) { fs::remove(t + "/user/registrymodifications.xcu"); }, false},
      {"an empty folder",
       [](const std::string& t) {
         fs::remove_all(t);
         fs::create_directory(t);
         fs::permissions(t, fs::perms::owner_all);
       },
       false},
      {"a file in its place",
       [](const std::string& t) {
         fs::remove_all(t);
         test::write_file(t, "not a profile");
       },
       false},
      {"a link to a sound one elsewhere",
       [&](const std::string& t) {
         fs::remove_all(t);
         fs::create_directory_symlink(good_template, t);
       },
       false},
      {"writable by others", [](const std::string& t) { fs::permissions(t, fs::perms::all); }, false},
  };
  const std::string good_stamp = test::read_file(good_template + "/" + kStamp);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir cache;
    const std::string t = cache.path() + "/calc-profile";
    fs::copy(good_template, t, fs::copy_options::recursive);
    fs::permissions(t, fs::perms::owner_all);
    c.damage(t);

    Opening damaged = open_and_quit(cache.path(), xls_);
    EXPECT_TRUE(damaged.opened);
    EXPECT_EQ(damaged.from_template, c.usable);
    EXPECT_TRUE(damaged.keeps_our_locks);

    Opening next = open_and_quit(cache.path(), xls_);
    EXPECT_TRUE(next.from_template) << "replaced by a sound one";
    EXPECT_TRUE(next.keeps_our_locks);
    EXPECT_FALSE(fs::is_symlink(t));
    EXPECT_EQ(entries(cache.path()), std::set<std::string>{"calc-profile"}) << "nothing left beside it";
  }
  // What a link pointed to is not touched.
  EXPECT_EQ(test::read_file(good_template + "/" + kStamp), good_stamp);
  EXPECT_TRUE(fs::exists(settings));
}

// A cache folder that others can write to is not trusted with a template:
// none is made there, and instances start fresh.
TEST_F(CalcProfileTemplate, NoneIsKeptInACacheFolderOthersCanWrite) {
  fs::permissions(cache_, fs::perms::all);
  for (int i = 0; i < 2; ++i) {
    Opening run = open_and_quit(cache_, xls_);
    EXPECT_TRUE(run.opened);
    EXPECT_FALSE(run.from_template);
    EXPECT_TRUE(run.keeps_our_locks);
  }
  EXPECT_TRUE(fs::is_empty(cache_));
}

// Programs started at once, each opening a workbook the slow way, leave one
// sound template between them and nothing else; the same when they find an
// unsound one to replace.  (A workbook in the format before BIFF8: the
// tool's engine reads BIFF8 itself and sends only what it refuses to the
// office.)
TEST_F(CalcProfileTemplate, ProgramsRacingToMakeItLeaveOneSoundTemplate) {
  const char* bin = std::getenv("SUITE_BIN_DIR");
  const std::string tool = std::string(bin ? bin : "build/bin") + "/rostertool";
  const std::string biff5 = dir_.copy_fixture("biff5.xls", "点名 文件夹/旧名单.xls");
  TempDir config;
  ::setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
  ::setenv("XDG_CACHE_HOME", dir_.path().c_str(), 1);  // the tool's cache is dir/chalkwise
  const std::string cache = dir_.file("chalkwise");
  for (bool unsound_first : {false, true}) {
    SCOPED_TRACE(unsound_first ? "replacing an unsound one" : "none there yet");
    if (unsound_first) {
      ASSERT_TRUE(fs::exists(cache + "/calc-profile/" + kStamp));
      fs::remove(cache + "/calc-profile/" + kStamp);
    }
    std::vector<test::RunResult> results(4);
    std::vector<std::thread> racers;
    for (auto& r : results) racers.emplace_back([&r, &tool, &biff5] { r = test::run({tool, "show", biff5}); });
    for (auto& t : racers) t.join();
    for (const auto& r : results) {
      EXPECT_EQ(r.exit_code, 0) << r.err;
      EXPECT_NE(r.out.find("三年二班"), std::string::npos) << r.out;
    }
    // The template, and the offices' folder when they were kept here (no
    // runtime folder) with nothing of the four offices left in it.
    std::set<std::string> beside = entries(cache);
    if (beside.erase("offices")) EXPECT_EQ(entries(cache + "/offices"), std::set<std::string>{});
    EXPECT_EQ(beside, std::set<std::string>{"calc-profile"});
    Opening after = open_and_quit(cache, xls_);
    EXPECT_TRUE(after.from_template);
    EXPECT_TRUE(after.keeps_our_locks);
  }
  ::unsetenv("XDG_CACHE_HOME");
  ::unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
}  // namespace office
