#include <gtest/gtest.h>

#include "base/error.h"
#include "common/conversions.h"

namespace {

TEST(Conversions, RoundHalfEvenInto16And32Bits) {
  struct Case {
    double in;
    int out;
  };
  for (const Case& c : {Case{2.5, 2}, Case{3.5, 4}, Case{-2.5, -2}, Case{-3.5, -4}, Case{1200.0 / 60, 20},
                        Case{0.49999, 0}, Case{32767.4, 32767}, Case{-32768.5, -32768}}) {
    EXPECT_EQ(common::CInt(c.in), c.out) << c.in;
  }
  EXPECT_THROW(common::CInt(32767.5), base::Error);  // rounds to 32768
  EXPECT_THROW(common::CInt(-32768.51), base::Error);
  EXPECT_EQ(common::CLng(2147483647.4), 2147483647);
  EXPECT_THROW(common::CLng(2147483647.5), base::Error);
  EXPECT_THROW(common::add16(32767, 1), base::Error);
  EXPECT_EQ(common::Int(-1.5), -2);
}

TEST(Conversions, LeadingNumberOfText) {
  struct Case {
    const char* in;
    double out;
  };
  for (const Case& c : {Case{"40人", 40}, Case{"1e3x", 1000}, Case{"1.2.3", 1.2}, Case{"1e", 1}, Case{"1,000", 1},
                        Case{"- 5", -5}, Case{" 4 0 ", 40}, Case{"\t\r\n　7", 7}, Case{"三十", 0}, Case{"$5", 0},
                        Case{"0x10", 0}, Case{"--5", 0}, Case{"１２", 0}, Case{"", 0}, Case{"&HFFFF", -1},
                        Case{"&H10", 16}, Case{"&O17", 15}, Case{"2.5D2", 250}}) {
    EXPECT_DOUBLE_EQ(common::Val(c.in), c.out) << c.in;
  }
}

TEST(Conversions, PrintsNumbersLikeTheClassicRuntime) {
  EXPECT_EQ(common::Str(40), "40");
  EXPECT_EQ(common::Str(25.5), "25.5");
  EXPECT_EQ(common::Str(0.30000000000000004), "0.3");
  EXPECT_EQ(common::Str(1e16), "1E+16");
  EXPECT_EQ(common::Str(1.0000000000000001e-5), "1E-05");
  EXPECT_EQ(common::Str(-7), "-7");
}

TEST(Conversions, TrimOnlyAsciiBlanks) {
  EXPECT_EQ(common::Trim("  a b  "), "a b");
  EXPECT_EQ(common::Trim("　a　"), "　a　");
  EXPECT_EQ(common::LTrim("  x "), "x ");
  EXPECT_EQ(common::RTrim("  x "), "  x");
  EXPECT_TRUE(common::IsNumeric(" 12.5 "));
  EXPECT_FALSE(common::IsNumeric("12a"));
  EXPECT_FALSE(common::IsNumeric("0x1A"));
}

}  // namespace
