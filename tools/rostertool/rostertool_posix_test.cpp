// rostertool run as another user (root's setpriv), on files owned and
// permitted with POSIX calls.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "rostertool_support.h"

namespace rostertool_test {
namespace {

// A roster this user may not write is refused, though its folder would let
// a new file take its place: rostertool runs as another user (root only can
// start it so), on a root's roster and on the user's own read-only one.
TEST_F(RosterTool, ARosterTheUserMayNotWriteIsNeverReplaced) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to run rostertool as another user";
  constexpr uid_t kOther = 65534;  // nobody: no account needs making
  TempDir dir;
  fs::permissions(dir.path(), fs::perms::all);  // the other user may write the folder
  office::test::use_settings_folder(dir.file("config"));
  struct Case {
    const char* what;
    uid_t owner;
    mode_t mode;
    bool refused;
  };
  for (const Case& c : {Case{"root's, 0644", 0, 0644, true}, Case{"the user's own, 0444", kOther, 0444, true},
                        Case{"the user's own, 0644", kOther, 0644, false}}) {
    SCOPED_TRACE(c.what);
    const std::string path = dir.copy_fixture("plain.xlsx", "名单.xlsx");
    ASSERT_EQ(::chown(path.c_str(), c.owner, c.owner), 0);
    ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
    const std::string before = read_file(path);
    RunResult r = run({"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", binary(), "set", path,
                       "C7", "1"});
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, c.owner);
    EXPECT_EQ(st.st_mode & 07777, c.mode);
    if (c.refused) {
      EXPECT_EQ(r.exit_code, 2) << r.out;
      EXPECT_NE(r.err.find("文件是只读的"), std::string::npos) << r.err;
      EXPECT_EQ(read_file(path), before);
    } else {
      EXPECT_EQ(r.exit_code, 0) << r.err;
      EXPECT_NE(read_file(path), before);
    }
    // Nothing of ours is left beside it.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.path())) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"名单.xlsx"}));
    fs::remove(path);
  }
  office::test::use_settings_folder(config_.path());
}

}  // namespace
}  // namespace rostertool_test
