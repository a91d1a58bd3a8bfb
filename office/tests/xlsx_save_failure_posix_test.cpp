// Saves that the system refuses halfway (a full file system, a read-only
// folder) and a save through a symbolic link: set up with POSIX calls.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "office/tests/test_support.h"
#include "office/xlsx/xlsx_workbook.h"
#include "save_failure.h"

namespace office::xlsx {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

std::vector<std::string> names_in(const std::string& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

// A small file system of its own, when this process may mount one.
struct SmallMount {
  std::string dir;
  bool mounted = false;
  SmallMount(const std::string& at, const char* options) : dir(at) {
    fs::create_directories(dir);
    mounted = ::geteuid() == 0 && ::mount("tmpfs", dir.c_str(), "tmpfs", 0, options) == 0;
  }
  ~SmallMount() {
    if (mounted) ::umount2(dir.c_str(), MNT_DETACH);
  }
};

TEST(SaveFailure, FullFileSystemKeepsTheOriginal) {
  TempDir dir;
  std::string original = test::read_file(test::fixture_dir() + "/plain.xlsx");
  SmallMount m(dir.file("small"), "size=64k");
  std::string path;
  rlimit old_limit{};
  if (m.mounted) {
    path = m.dir + "/plain.xlsx";
    test::write_file(path, original);
    // Fill what is left so the new file cannot be written in full.
    test::write_file(m.dir + "/filler", std::string(64 * 1024, 'x'));
    ASSERT_LT(fs::space(m.dir).available, original.size());
  } else {
    // Without a mount of our own, a file size limit gives the same failure
    // of write(2) halfway through.
    path = dir.copy_fixture("plain.xlsx");
    ::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &old_limit);
    rlimit small = old_limit;
    small.rlim_cur = 1024;
    ::setrlimit(RLIMIT_FSIZE, &small);
  }
  auto before_names = names_in(fs::path(path).parent_path());
  auto kind = edit_and_save(path);
  if (!m.mounted) ::setrlimit(RLIMIT_FSIZE, &old_limit);
  ASSERT_TRUE(kind.has_value());
  EXPECT_EQ(static_cast<int>(*kind), static_cast<int>(SpreadsheetErrorKind::Io));
  EXPECT_EQ(test::read_file(path), original);
  EXPECT_EQ(names_in(fs::path(path).parent_path()), before_names);  // no temporary file left
}

TEST(SaveFailure, ReadOnlyFolderKeepsTheOriginal) {
  TempDir dir;
  std::string original = test::read_file(test::fixture_dir() + "/plain.xlsx");
  std::string folder = dir.file("ro");
  SmallMount m(folder, "size=1m");
  std::string path = folder + "/plain.xlsx";
  fs::create_directories(folder);
  test::write_file(path, original);
  if (m.mounted) {
    ASSERT_EQ(::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0) << std::strerror(errno);
  } else if (::geteuid() == 0) {
    GTEST_SKIP() << "root ignores folder permissions and cannot mount a read-only file system here";
  } else {
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
  }
  auto kind = edit_and_save(path);
  ASSERT_TRUE(kind.has_value());
  // On a read-only mount the file itself cannot be written (ReadOnly); in a
  // folder we may not write, only the new file cannot be made (Io).
  EXPECT_EQ(static_cast<int>(*kind),
            static_cast<int>(m.mounted ? SpreadsheetErrorKind::ReadOnly : SpreadsheetErrorKind::Io));
  EXPECT_EQ(test::read_file(path), original);
  if (!m.mounted) fs::permissions(folder, fs::perms::owner_all);
}

TEST(Save, ThroughASymbolicLinkReplacesTheTarget) {
  TempDir dir;
  std::string path = dir.copy_fixture("plain.xlsx");
  std::string link = dir.file("link.xlsx");
  fs::create_symlink(path, link);
  EXPECT_FALSE(edit_and_save(link).has_value());
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(XlsxWorkbook::open_file(path, "")->worksheets("sheet1").cell_text(45, 3), "45");
}

}  // namespace
}  // namespace office::xlsx
