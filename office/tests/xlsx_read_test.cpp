// Reading cells as text from workbooks written by other programs.
#include <gtest/gtest.h>

#include "office/tests/test_support.h"
#include "office/xlsx/xlsx_workbook.h"

namespace office::xlsx {
namespace {

using test::fixture_dir;

struct ReadCase {
  const char* file;
  const char* password;
  const char* sheet;
  int row, column;
  const char* text;
};

void PrintTo(const ReadCase& c, std::ostream* os) {
  *os << c.file << " " << c.sheet << " R" << c.row << "C" << c.column;
}

std::string case_name(const ::testing::TestParamInfo<ReadCase>& info) {
  std::string n = std::string(info.param.file) + "_R" + std::to_string(info.param.row) + "C" +
                  std::to_string(info.param.column) + "_" + std::to_string(info.index);
  for (char& c : n) {
    if (!isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return n;
}

class ReadCell : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadCell, ReadsValueAsText) {
  const ReadCase& c = GetParam();
  if (std::string(c.file).rfind("lo_", 0) == 0 && !test::have_libreoffice_fixtures()) {
    GTEST_SKIP() << "LibreOffice is not installed";
  }
  auto book = XlsxWorkbook::open_file(fixture_dir() + "/" + c.file, c.password);
  EXPECT_EQ(book->worksheets(c.sheet).cell_text(c.row, c.column), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, ReadCell,
    ::testing::Values(
        // openpyxl, the plain layout; any password opens an unprotected file
        ReadCase{"plain.xlsx", "582qwt", "sheet1", 2, 3, "40"},
        ReadCase{"plain.xlsx", "", "SHEET1", 4, 3, "三年二班"},
        ReadCase{"plain.xlsx", "wrong", "sheet1", 6, 1, "2023001"},
        ReadCase{"plain.xlsx", "582qwt", "sheet1", 45, 2, "学生40"},
        ReadCase{"plain.xlsx", "582qwt", "sheet1", 46, 2, ""},
        // openpyxl with styles, a first sheet of another name, numbers that
        // print in the original runtime's way, booleans, an uncomputed formula
        ReadCase{"rich.xlsx", "582qwt", "sheet1", 7, 3, "3"},
        ReadCase{"rich.xlsx", "582qwt", "sheet1", 2, 5, "25.5"},
        ReadCase{"rich.xlsx", "582qwt", "sheet1", 3, 5, "0.3"},
        ReadCase{"rich.xlsx", "582qwt", "sheet1", 4, 5, "1E+16"},
        ReadCase{"rich.xlsx", "582qwt", "sheet1", 5, 5, "1E-05"},
        ReadCase{"rich.xlsx", "582qwt", "sheet1", 6, 5, "TRUE"},
        ReadCase{"rich.xlsx", "582qwt", "sheet1", 7, 5, "FALSE"},
        ReadCase{"rich.xlsx", "582qwt", "sheet1", 8, 5, "0"},
        ReadCase{"rich.xlsx", "582qwt", "sheet1", 9, 5, "1.23456789012346E+17"},
        ReadCase{"rich.xlsx", "582qwt", "sheet1", 2, 6, ""},
        ReadCase{"rich.xlsx", "582qwt", "sheet1", 3, 6, "  leading and trailing  "},
        ReadCase{"rich.xlsx", "582qwt", "说明", 1, 1, "这一页不是名单"},
        // hand-written: prefixes, implied references, rich text with a
        // phonetic run, escapes, errors, a cached formula result
        ReadCase{"hand.xlsx", "582qwt", "sheet1", 2, 3, "40"},
        ReadCase{"hand.xlsx", "582qwt", "sheet1", 2, 5, "TRUE"},
        ReadCase{"hand.xlsx", "582qwt", "sheet1", 3, 3, "25"},
        ReadCase{"hand.xlsx", "582qwt", "sheet1", 3, 5, "#N/A"},
        ReadCase{"hand.xlsx", "582qwt", "sheet1", 4, 3, "三年二班"},
        ReadCase{"hand.xlsx", "582qwt", "sheet1", 4, 5, "xy"},
        ReadCase{"hand.xlsx", "582qwt", "sheet1", 5, 3, ""},
        ReadCase{"hand.xlsx", "582qwt", "sheet1", 6, 1, "2023001"},
        ReadCase{"hand.xlsx", "582qwt", "sheet1", 6, 2, "张三 "},
        ReadCase{"hand.xlsx", "582qwt", "sheet1", 6, 3, ""},
        ReadCase{"hand.xlsx", "582qwt", "sheet1", 6, 4, "a\rb_x0041_"},
        ReadCase{"hand.xlsx", "582qwt", "sheet1", 6, 5, "<&>"},
        ReadCase{"hand.xlsx", "582qwt", "sheet1", 7, 1, "2023002"},
        ReadCase{"hand.xlsx", "582qwt", "sheet1", 7, 2, "FALSE"},
        ReadCase{"hand.xlsx", "582qwt", "other", 2, 3, "99"},
        // LibreOffice: shared strings; Standard encryption with the password
        ReadCase{"lo_plain.xlsx", "582qwt", "sheet1", 2, 3, "40"},
        ReadCase{"lo_plain.xlsx", "582qwt", "sheet1", 4, 3, "三年二班"},
        ReadCase{"lo_plain.xlsx", "582qwt", "sheet1", 5, 3, "25.5"},
        ReadCase{"lo_plain.xlsx", "582qwt", "sheet1", 6, 2, "学生1"},
        ReadCase{"lo_standard.xlsx", "582qwt", "sheet1", 2, 3, "40"},
        ReadCase{"lo_standard.xlsx", "582qwt", "sheet1", 45, 1, "2023040"}),
    case_name);

TEST(OpenPassword, WrongPasswordIsReportedAsSuch) {
  if (!test::have_libreoffice_fixtures()) GTEST_SKIP() << "LibreOffice is not installed";
  try {
    XlsxWorkbook::open_file(fixture_dir() + "/lo_standard.xlsx", "582qwu");
    FAIL() << "opened with a wrong password";
  } catch (const SpreadsheetError& e) {
    EXPECT_EQ(e.kind(), SpreadsheetErrorKind::WrongPassword);
  }
}

TEST(OpenPassword, AgileRoundTripWithTheSamePassword) {
  // A protected file of our own making opens only with its password; the
  // other tools' view of it is checked in the write tests.
  std::string plain = test::read_file(fixture_dir() + "/plain.xlsx");
  std::string sealed = protect_package(plain, "密码 ü");
  EXPECT_EQ(detect_file_kind(sealed), FileKind::Protected);
  auto book = XlsxWorkbook::open_bytes(sealed, "密码 ü", "/nonexistent");
  EXPECT_EQ(book->worksheets("sheet1").cell_text(4, 3), "三年二班");
  EXPECT_THROW(XlsxWorkbook::open_bytes(sealed, "密码 u", "/nonexistent"), SpreadsheetError);
}

}  // namespace
}  // namespace office::xlsx
