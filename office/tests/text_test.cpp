// Conversions between cell values and text (the settings file has tests
// of its own for each system).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "office/cell_address.h"
#include "office/cell_text.h"
#include "office/xlsx/text_escape.h"

namespace office {
namespace {

TEST(FormatNumber, PrintsLikeTheOriginalRuntime) {
  struct Case {
    double value;
    const char* text;
  } cases[] = {
      {40, "40"},          {25.5, "25.5"},       {0.1 + 0.2, "0.3"},    {1e16, "1E+16"},
      {1e15, "1E+15"},     {999999999999999, "999999999999999"},    {1.0000000000000001e-5, "1E-05"},
      {0.0001, "0.0001"},  {-2.5, "-2.5"},       {-0.0, "0"},           {1.0 / 3, "0.333333333333333"},
      {123456789012345678.0, "1.23456789012346E+17"}, {2.5e-300, "2.5E-300"},
  };
  for (const Case& c : cases) EXPECT_EQ(format_number(c.value), c.text) << c.value;
}

TEST(WholeTextNumber, AcceptsOnlyAWholeNumber) {
  struct Case {
    const char* text;
    bool number;
    double value;
  } cases[] = {
      {"40", true, 40}, {" -2.5e3 ", true, -2500}, {"+7", true, 7}, {".5", true, 0.5},
      {"40人", false, 0}, {"", false, 0}, {"1,000", false, 0}, {"+-5", false, 0}, {"inf", false, 0},
      {"0x10", false, 0}, {"1e", false, 0}, {"三十", false, 0},
  };
  for (const Case& c : cases) {
    auto v = whole_text_number(c.text);
    EXPECT_EQ(v.has_value(), c.number) << c.text;
    if (v && c.number) EXPECT_EQ(*v, c.value) << c.text;
  }
}

TEST(CellAddress, ParsesAndFormats) {
  EXPECT_EQ(parse_cell_address("C7"), (CellAddress{7, 3}));
  EXPECT_EQ(parse_cell_address("ab12"), (CellAddress{12, 28}));
  EXPECT_EQ(parse_cell_address("$XFD$1048576"), (CellAddress{1048576, 16384}));
  for (const char* bad : {"", "C", "7", "C0", "XFE1", "C1048577", "C7x", "AAAA1"}) {
    EXPECT_FALSE(parse_cell_address(bad)) << bad;
  }
  EXPECT_EQ(format_cell_address(305, 3), "C305");
  EXPECT_EQ(column_letters(16384), "XFD");
}

TEST(TextEscapes, RoundTripThroughTheWorkbookForm) {
  struct Case {
    const char* text;
    const char* stored;
  } cases[] = {
      {"plain", "plain"},
      {"a\rb", "a_x000D_b"},
      {"_x0041_", "_x005F_x0041_"},
      {"tab\tline\n", "tab\tline\n"},
      {"\x01", "_x0001_"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(xlsx::encode_escapes(c.text), c.stored);
    EXPECT_EQ(xlsx::decode_escapes(c.stored), c.text);
  }
  EXPECT_EQ(xlsx::decode_escapes("_xD83D__xDE00_"), "\xF0\x9F\x98\x80");
}

}  // namespace
}  // namespace office
