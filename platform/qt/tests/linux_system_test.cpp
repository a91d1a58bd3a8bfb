// Process, file and text helpers of the Qt backend, against the real system.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "platform/qt/x11/linux_system.h"
#include "platform/qt/x11/x11_instance.h"

namespace {

namespace fs = std::filesystem;
using platform_qt::desktop_folder_of;

struct TempDir {
  fs::path path;
  TempDir() {
    char tmpl[] = "/tmp/chalkwise-sysq-XXXXXX";
    path = ::mkdtemp(tmpl);
  }
  ~TempDir() { fs::remove_all(path); }
  void write(const std::string& rel, const std::string& content) const {
    fs::create_directories((path / rel).parent_path());
    std::ofstream(path / rel) << content;
  }
};

TEST(QtFileFilter, ConvertsPairsToQtFilters) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"Word文档|*.docx;*.doc", "Word文档 (*.docx *.doc)"},
      {"图片(*.bmp;*.jpg)|*.BMP;*.JPG|所有文件|*.*", "图片(*.bmp;*.jpg) (*.BMP *.JPG);;所有文件 (*.*)"},
      {"Excel|*.xls; *.xlsx|", "Excel (*.xls *.xlsx)"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(platform_qt::qt_filter_from(c.in), c.out) << c.in;
}

TEST(QtCommandLine, JoinsArgumentsWithSingleBlanks) {
  EXPECT_EQ(platform_qt::joined_arguments({}), "");
  EXPECT_EQ(platform_qt::joined_arguments({"/home/t/桌面/一 课.docx"}), "/home/t/桌面/一 课.docx");
  EXPECT_EQ(platform_qt::joined_arguments({"a", "b c"}), "a b c");
}

TEST(QtDesktopFolder, FollowsUserDirsThenFallsBack) {
  TempDir home;
  const std::string h = home.path.string();
  EXPECT_EQ(desktop_folder_of(h, ""), h + "/Desktop");
  fs::create_directories(home.path / "桌面");
  EXPECT_EQ(desktop_folder_of(h, ""), h + "/桌面");
  home.write(".config/user-dirs.dirs", "# comment\nXDG_DOCUMENTS_DIR=\"$HOME/文档\"\nXDG_DESKTOP_DIR=\"$HOME/我的桌面\"\n");
  EXPECT_EQ(desktop_folder_of(h, ""), h + "/我的桌面");
  home.write("cfg/user-dirs.dirs", "XDG_DESKTOP_DIR=\"/srv/desk/\"\n");
  EXPECT_EQ(desktop_folder_of(h, h + "/cfg"), "/srv/desk");
}

TEST(QtFileExists, HiddenFilesOnlyWhenAskedAndNeverFolders) {
  TempDir dir;
  dir.write("plain.docx", "x");
  dir.write(".hidden.docx", "x");
  const std::string d = dir.path.string();
  using platform::FileKinds;
  EXPECT_TRUE(platform_qt::file_exists_of_kind(d + "/plain.docx", FileKinds::NormalOnly));
  EXPECT_FALSE(platform_qt::file_exists_of_kind(d + "/.hidden.docx", FileKinds::NormalOnly));
  EXPECT_TRUE(platform_qt::file_exists_of_kind(d + "/.hidden.docx", FileKinds::IncludeHiddenAndSystem));
  EXPECT_FALSE(platform_qt::file_exists_of_kind(d, FileKinds::IncludeHiddenAndSystem));
  EXPECT_FALSE(platform_qt::file_exists_of_kind(d + "/missing", FileKinds::IncludeHiddenAndSystem));
}

TEST(QtFileExists, NamesListedInTheFoldersHiddenFileAreHidden) {
  TempDir dir;
  dir.write("JXSC.docx", "x");
  dir.write("JXSC.docx.bak", "x");
  dir.write("notes.docx", "x");
  dir.write("sub/JXSC.docx", "x");
  // CR LF lines and a longer name that merely starts with the file's name.
  dir.write(".hidden", "other.txt\r\nJXSC.docx\r\n");
  const std::string d = dir.path.string();
  struct Case {
    std::string path;
    bool any, normal;
  } cases[] = {
      {d + "/JXSC.docx", true, false},
      {d + "/JXSC.docx.bak", true, true},
      {d + "/notes.docx", true, true},
      {d + "/sub/JXSC.docx", true, true},  // the list is per folder
      {d + "/.hidden", true, false},
      {d + "/missing.docx", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform_qt::file_exists_any_kind(c.path), c.any) << c.path;
    EXPECT_EQ(platform_qt::file_exists_normal(c.path), c.normal) << c.path;
  }
}

TEST(QtInstanceSelection, OneNamePerProgramAndUserWhateverTheSpelling) {
  using platform_qt::x11::instance_selection_name;
  EXPECT_EQ(instance_selection_name("Tutorbar", 1000), "_CHALKWISE_INSTANCE_TUTORBAR_U1000");
  EXPECT_EQ(instance_selection_name("tutorbar.EXE", 1000), "_CHALKWISE_INSTANCE_TUTORBAR_U1000");
  EXPECT_NE(instance_selection_name("Tutorbar", 1001), instance_selection_name("Tutorbar", 1000));
  EXPECT_NE(instance_selection_name("Lumenpane", 1000), instance_selection_name("Tutorbar", 1000));
  // Only letters and digits reach the atom's name.
  EXPECT_EQ(instance_selection_name("a b-c/图", 0), "_CHALKWISE_INSTANCE_A_B_C_____U0");
}

TEST(QtLocalTime, IsTheWallClockInTheZoneOfTheEnvironment) {
  const char* old = std::getenv("TZ");
  const std::string saved = old ? old : "";
  // Asia/Shanghai: UTC+8 all year, no daylight saving.
  for (const char* zone : {"UTC0", "CST-8"}) {
    ::setenv("TZ", zone, 1);
    ::tzset();
    // The clock the program reads: time() reads a coarser one that lags it
    // by up to a kernel tick, so across a second's boundary the two differ.
    auto seconds_now = [] {
      timespec ts{};
      ::clock_gettime(CLOCK_REALTIME, &ts);
      return ts.tv_sec;
    };
    std::time_t before = 0;
    platform::LocalTime got;
    do {  // within one second, so no field can roll over between the readings
      before = seconds_now();
      got = platform_qt::local_time_now();
    } while (seconds_now() != before);
    std::tm want{};
    ::localtime_r(&before, &want);
    EXPECT_EQ(got.year, want.tm_year + 1900) << zone;
    EXPECT_EQ(got.month, want.tm_mon + 1);
    EXPECT_EQ(got.day, want.tm_mday);
    EXPECT_EQ(got.hour, want.tm_hour) << zone;
    EXPECT_EQ(got.minute, want.tm_min);
    EXPECT_EQ(got.second, want.tm_sec);
    EXPECT_GE(got.millisecond, 0);
    EXPECT_LT(got.millisecond, 1000);
  }
  if (old) ::setenv("TZ", saved.c_str(), 1);
  else ::unsetenv("TZ");
  ::tzset();
}

}  // namespace
