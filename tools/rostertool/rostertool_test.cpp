// rostertool as a user runs it: the real binary on real files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "office/tests/test_support.h"
#include "office/xlsx/xlsx_workbook.h"
#include "rostertool_support.h"

namespace rostertool_test {
namespace {

TEST_F(RosterTool, ShowPrintsHeaderAndFilledRows) {
  TempDir dir;
  std::string path = dir.copy_fixture("hand.xlsx");
  RunResult r = tool({"show", path});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out,
            "总人数=40\n参加抽签人数=25\n班级名称=三年二班\n"
            "6\t2023001\t张三 \t\n7\t2023002\tFALSE\t\n");
  EXPECT_EQ(r.err, "");
}

TEST_F(RosterTool, SetWritesNumbersTextAndClears) {
  TempDir dir;
  std::string path = dir.copy_fixture("plain.xlsx");
  EXPECT_EQ(tool({"set", path, "C7", "5"}).exit_code, 0);
  EXPECT_EQ(tool({"set", path, "c8", "第二"}).exit_code, 0);
  EXPECT_EQ(tool({"set", path, "C9", "1"}).exit_code, 0);
  EXPECT_EQ(tool({"set", path, "C9", ""}).exit_code, 0);
  RunResult r = tool({"show", path});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find("\n7\t2023002\t学生2\t5\n8\t2023003\t学生3\t第二\n9\t2023004\t学生4\t\n"), std::string::npos)
      << r.out;
  auto check = run({office::test::python(), office::test::tool("read_openpyxl.py"), path, "-", "sheet1", "C7", "C8",
                    "C9"});
  EXPECT_NE(check.out.find(R"("values": [5, "第二", null])"), std::string::npos) << check.out << check.err;
}

TEST_F(RosterTool, PasswordFromSettingsAndEnvironment) {
  TempDir dir;
  std::string path = dir.file("protected.xlsx");
  office::test::write_file(path, office::xlsx::protect_package(
                                     read_file(office::test::fixture_dir() + "/plain.xlsx"), "另一个密码"));
  RunResult wrong = tool({"show", path});
  EXPECT_EQ(wrong.exit_code, 2);
  EXPECT_NE(wrong.err.find("打开密码不正确"), std::string::npos) << wrong.err;
  EXPECT_EQ(wrong.err.find("582qwt"), std::string::npos);
  fs::create_directories(config_.path() + "/chalkwise");
  std::ofstream(config_.path() + "/chalkwise/settings.ini") << "roster_password = 另一个密码\n";
  EXPECT_EQ(tool({"show", path}).exit_code, 0);
  office::test::set_env("CHALKWISE_ROSTER_PASSWORD", "不对");
  RunResult env = tool({"show", path});
  EXPECT_EQ(env.exit_code, 2);
  EXPECT_EQ(env.err.find("不对"), std::string::npos) << "the password is never shown";
  EXPECT_EQ(env.err.find("另一个密码"), std::string::npos);
}

TEST_F(RosterTool, FailuresNameTheReasonAndLeaveTheFile) {
  struct Case {
    std::string file;
    std::vector<std::string> args;  // after the file
    const char* reason;
  };
  TempDir dir;
  fs::create_directory(dir.file("folder.xlsx"));
  office::test::write_file(dir.file(".~lock.locked.xlsx#"), "x");
  std::vector<Case> cases = {
      {dir.copy_fixture("nosheet.xlsx"), {}, "找不到工作表"},
      {dir.copy_fixture("liar.xlsx"), {}, "文件已损坏"},
      {dir.copy_fixture("text.xlsx"), {}, "不支持的文件格式"},
      {dir.file("folder.xlsx"), {}, "这是一个文件夹"},
      {dir.file("missing.xlsx"), {}, "找不到文件"},
      {dir.copy_fixture("plain.xlsx", "locked.xlsx"), {"C7", "1"}, "文件正被其他程序使用"},
      {dir.copy_fixture("plain.xlsx", "badcell.xlsx"), {"7C", "1"}, "单元格"},
  };
  for (const Case& c : cases) {
    std::string before = fs::is_regular_file(c.file) ? read_file(c.file) : "";
    std::vector<std::string> args = {c.args.empty() ? "show" : "set", c.file};
    args.insert(args.end(), c.args.begin(), c.args.end());
    RunResult r = tool(args);
    EXPECT_EQ(r.exit_code, 2) << c.file;
    EXPECT_EQ(r.out, "") << c.file;
    EXPECT_NE(r.err.find(c.reason), std::string::npos) << c.file << ": " << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    if (fs::is_regular_file(c.file)) EXPECT_EQ(read_file(c.file), before) << c.file;
  }
  EXPECT_EQ(tool({"frobnicate"}).exit_code, 2);
}

TEST_F(RosterTool, HelpAndVersionAnswerOnStandardOutput) {
  for (const char* asked : {"--help", "-h"}) {
    const RunResult r = tool({asked});
    EXPECT_EQ(r.exit_code, 0) << asked;
    EXPECT_EQ(r.out.rfind("用法：rostertool show 文件\n", 0), 0u) << asked << ": " << r.out;
    EXPECT_EQ(r.err, "") << asked;
  }
  const RunResult version = tool({"--version"});
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_EQ(version.out, "rostertool " CHALKWISE_VERSION "\n");
  // Not asked for: the usage is the error.
  for (const std::vector<std::string>& wrong : {std::vector<std::string>{}, {"frobnicate"}, {"--help", "x"}}) {
    const RunResult r = tool(wrong);
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind("用法：", 0), 0u) << r.err;
  }
}

// Two writers started together, many times over: each keeps its edit,
// because the second waits for the first one's lock.
TEST_F(RosterTool, ConcurrentWritersOfOneWorkbookKeepEveryEdit) {
  TempDir dir;
  std::string path = dir.copy_fixture("plain.xlsx");
  for (int i = 1; i <= 20; ++i) {
    RunResult a, b;
    std::thread first([&] { a = tool({"set", path, "C7", std::to_string(i)}); });
    std::thread second([&] { b = tool({"set", path, "C8", std::to_string(i)}); });
    first.join();
    second.join();
    EXPECT_EQ(a.exit_code, 0) << "round " << i << ": " << a.err;
    EXPECT_EQ(b.exit_code, 0) << "round " << i << ": " << b.err;
    RunResult r = tool({"show", path});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    std::string n = std::to_string(i);
    EXPECT_NE(r.out.find("\n7\t2023002\t学生2\t" + n + "\n8\t2023003\t学生3\t" + n + "\n"), std::string::npos)
        << "round " << i << ": " << r.out;
  }
  EXPECT_FALSE(fs::exists(dir.file(".~lock.plain.xlsx#")));
}

}  // namespace
}  // namespace rostertool_test
