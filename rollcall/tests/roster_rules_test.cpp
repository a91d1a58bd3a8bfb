#include <gtest/gtest.h>

#include "rollcall/roster_rules.h"

namespace {

using rollcall::random_index;
using rollcall::roster_count;

TEST(RosterCount, LeadingNumberRoundedHalfToEvenWithinOneTo300) {
  struct Case {
    const char* text;
    int want;  // 0: wrong
  } cases[] = {
      {"40", 40},    {"40人", 40},   {" 4 0", 40},  {"25.5", 26},  {"24.5", 24}, {"300", 300}, {"1", 1},
      {"1.5", 2},    {"0.5", 0},     {"0.4", 0},    {"0", 0},      {"", 0},      {"四十", 0},  {"-3", 0},
      {"-0.4", 0},   {"301", 0},     {"300.4", 0},  {"1e2", 100},  {"1e999", 0}, {"-1e999", 0}, {"２０", 0},
      {"  7班", 7},
  };
  for (const Case& c : cases) {
    const auto got = roster_count(c.text);
    if (c.want == 0) {
      EXPECT_FALSE(got.has_value()) << c.text << " read as " << (got ? *got : 0);
    } else {
      ASSERT_TRUE(got.has_value()) << c.text;
      EXPECT_EQ(*got, c.want) << c.text;
    }
  }
}

TEST(RandomIndex, SinglePrecisionIntOfTotalTimesRPlusOne) {
  EXPECT_EQ(random_index(40, 0.0f), 1);
  EXPECT_EQ(random_index(40, 0.5f), 21);
  EXPECT_EQ(random_index(40, 0.999f), 40);
  // The largest value below 1 the 24-bit generator gives.
  EXPECT_EQ(random_index(300, 16777215.0f / 16777216.0f), 300);
  EXPECT_EQ(random_index(1, 0.99f), 1);
  // 3 x 0.33333334f is 1.0000001 in single precision: the second student.
  EXPECT_EQ(random_index(3, 1.0f / 3.0f), 2);
}

TEST(ResultWorkbook, NamedAfterTheRosterAndTheMinuteBesideIt) {
  const runtime::DateTime when{2026, 12, 24, 10, 5, 7, 0};
  EXPECT_EQ(rollcall::result_workbook_path("/home/t/桌面/三年 二班.xls", when, 1),
            "/home/t/桌面/三年 二班（点名结果 2026-12-24 10时05分）.xlsx");
  EXPECT_EQ(rollcall::result_workbook_path("/r/名单.v2.xlsx", when, 3), "/r/名单.v2（点名结果 2026-12-24 10时05分） (3).xlsx");
  EXPECT_EQ(rollcall::result_workbook_path("/r/.名单", when, 1), "/r/.名单（点名结果 2026-12-24 10时05分）.xlsx");
  // A legacy roster's copy, in the format the engine writes it.
  EXPECT_EQ(rollcall::result_workbook_path("/r/旧名单.XLS", when, 2, "/home/t/桌面", ".xls"),
            "/home/t/桌面/旧名单（点名结果 2026-12-24 10时05分） (2).xls");
}

TEST(RollCallTexts, FramedWithCarriageReturnAndSixBlanks) {
  EXPECT_EQ(rollcall::wrong_total_notice(),
            "\r      对不起，抽签“总人数”填写不正确。请参照本软件安装文件夹下的DEMO.XLS文件格式编辑“抽签名单”再试！\r\n");
  EXPECT_EQ(rollcall::wrong_draw_count_notice(),
            "\r      对不起，“参加抽签人数”填写不正确。请参照本软件安装文件夹下的DEMO.XLS文件格式编辑“抽签名单”再试！\r\n");
  EXPECT_EQ(rollcall::empty_class_notice(),
            "\r      对不起，“班级名称”不能为空。请参照本软件安装文件夹下的DEMO.XLS文件格式编辑“抽签名单”再试！\r\n");
  EXPECT_EQ(rollcall::round_over_notice(), "\r          本轮随机点名结束！！！        \r\n");
  EXPECT_EQ(std::string(rollcall::kNoRosterText), "         请先选取抽签名单（需按指定格式）！    ");
  EXPECT_EQ(std::string(rollcall::kNoRosterTitle), "提示：没有选择抽签名单！     ");
}

TEST(RollCallTexts, WhereTheDrawOrderWentWhenTheRosterCouldNotTakeIt) {
  EXPECT_EQ(rollcall::saved_elsewhere_notice(rollcall::RosterRefused::ChangedOnDisk, "/r/三年二班.xlsx", "/r/新.xlsx"),
            "\r      抽签名单“三年二班.xlsx”在点名期间已被其他程序修改，为保留这些修改，本轮点名结果已另存为“/r/新.xlsx”。\r\n");
  EXPECT_EQ(rollcall::saved_elsewhere_notice(rollcall::RosterRefused::InUse, "/r/三年二班.xls", "/r/新.xlsx"),
            "\r      抽签名单“三年二班.xls”正被其他程序使用，本轮点名结果已另存为“/r/新.xlsx”。\r\n");
  EXPECT_EQ(rollcall::not_saved_notice("/r/三年二班.xlsx", "磁盘已满"),
            "\r      对不起，本轮点名结果未能保存（磁盘已满），抽签名单“三年二班.xlsx”保持原样。\r\n");
}

}  // namespace
