// Writing cells and saving, checked by other programs: openpyxl reads the
// values, msoffcrypto decrypts protected output, the package entries that
// were not edited keep their compressed bytes, LibreOffice opens the result.
#include <gtest/gtest.h>

#include <filesystem>

#include "office/cell_address.h"
#include "office/cell_text.h"
#include "office/tests/test_support.h"
#include "office/xlsx/compound_file.h"
#include "office/xlsx/sheet_document.h"
#include "office/xlsx/utf16.h"
#include "office/xlsx/xlsx_workbook.h"

namespace office::xlsx {
namespace {

using test::run;
using test::TempDir;

struct WriteCase {
  const char* file;
  const char* password;  // "-" for a plain file
  const char* sheet_part;
};

void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.file; }

std::string case_name(const ::testing::TestParamInfo<WriteCase>& info) {
  std::string n = info.param.file;
  for (char& c : n) {
    if (!isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return n;
}

// The roll call's own pattern: clear column C of the roster, mark draws,
// plus text, text with blanks at its ends and a cell far below the roster.
void edit(Worksheet& sheet) {
  for (int row = 6; row <= 45; ++row) sheet.set_cell(row, 3, CellValue::text(""));
  sheet.set_cell(7, 3, CellValue::number(3));
  sheet.set_cell(8, 3, CellValue::number(1));
  sheet.set_cell(6, 4, CellValue::text("张三"));
  sheet.set_cell(7, 4, CellValue::text(" 空格 "));
  sheet.set_cell(300, 3, CellValue::number(12.5));
  sheet.set_cell(5, 3, CellValue::number(7));
}

void expect_edited(Worksheet& sheet) {
  EXPECT_EQ(sheet.cell_text(6, 3), "");
  EXPECT_EQ(sheet.cell_text(7, 3), "3");
  EXPECT_EQ(sheet.cell_text(8, 3), "1");
  EXPECT_EQ(sheet.cell_text(6, 4), "张三");
  EXPECT_EQ(sheet.cell_text(7, 4), " 空格 ");
  EXPECT_EQ(sheet.cell_text(300, 3), "12.5");
  EXPECT_EQ(sheet.cell_text(5, 3), "7");
  EXPECT_EQ(sheet.cell_text(4, 3), "三年二班");
  EXPECT_EQ(sheet.cell_text(6, 1), "2023001");
}

class WriteBack : public ::testing::TestWithParam<WriteCase> {};

TEST_P(WriteBack, OtherToolsSeeOurValuesAndUntouchedParts) {
  const WriteCase& c = GetParam();
  if (std::string(c.file).rfind("lo_", 0) == 0 && !test::have_libreoffice_fixtures()) {
    GTEST_SKIP() << "LibreOffice is not installed";
  }
  TempDir dir;
  std::string path = dir.copy_fixture(c.file);
  std::string before = dir.copy_fixture(c.file, std::string("before-") + c.file);
  std::string password = std::string(c.password) == "-" ? "ignored" : c.password;
  namespace fs = std::filesystem;
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  const fs::perms kept = fs::status(path).permissions();  // what this system made of them
  {
    auto book = XlsxWorkbook::open_file(path, password);
    edit(book->worksheets("sheet1"));
    book->save();
    // A second save from the same instance works on the new file.
    book->worksheets("sheet1").set_cell(8, 3, CellValue::number(2));
    book->worksheets("sheet1").set_cell(8, 3, CellValue::number(1));
    book->save();
  }
  EXPECT_EQ(fs::status(path).permissions(), kept);
  EXPECT_EQ(std::filesystem::directory_iterator(dir.path())->path().filename().string().rfind(".chalkwise", 0),
            std::string::npos);

  auto again = XlsxWorkbook::open_file(path, password);
  expect_edited(again->worksheets("sheet1"));
  if (std::string(c.password) != "-") {
    // Saved protected again, in the Agile form.
    std::string bytes = test::read_file(path);
    CompoundFileReader cfb(bytes);
    auto info = cfb.read_stream({"EncryptionInfo"});
    ASSERT_TRUE(info);
    EXPECT_EQ(info->substr(0, 4), std::string("\x04\x00\x04\x00", 4));
    EXPECT_THROW(XlsxWorkbook::open_file(path, "not the password"), SpreadsheetError);
  }

  auto r = run({test::python(), test::tool("read_openpyxl.py"), path, c.password, "sheet1", "C6", "C7", "C8", "D6",
                "D7", "C300", "C5", "C4"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find(R"("values": [null, 3, 1, "张三", " 空格 ", 12.5, 7, "三年二班"])"), std::string::npos)
      << r.out;

  auto cmp = run({test::python(), test::tool("compare_packages.py"), before, path, c.password, c.sheet_part});
  EXPECT_EQ(cmp.exit_code, 0) << cmp.out << cmp.err;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, WriteBack,
                         ::testing::Values(WriteCase{"plain.xlsx", "-", "xl/worksheets/sheet1.xml"},
                                           WriteCase{"rich.xlsx", "-", "xl/worksheets/sheet2.xml"},
                                           WriteCase{"hand.xlsx", "-", "xl/worksheets/roster.xml"},
                                           WriteCase{"lo_plain.xlsx", "-", "xl/worksheets/sheet1.xml"},
                                           WriteCase{"lo_standard.xlsx", "582qwt", "xl/worksheets/sheet1.xml"}),
                         case_name);

TEST(WriteBack, KeepsStylesAndReplacesFormulas) {
  TempDir dir;
  std::string path = dir.copy_fixture("rich.xlsx");
  {
    auto book = XlsxWorkbook::open_file(path, "");
    Worksheet& sheet = book->worksheets("sheet1");
    sheet.set_cell(6, 3, CellValue::text(""));  // styled: the cell stays, empty
    sheet.set_cell(7, 3, CellValue::number(9));
    sheet.set_cell(2, 6, CellValue::number(5));  // was the formula =C2*2
    book->save();
  }
  auto r = run({test::python(), test::tool("read_openpyxl.py"), path, "-", "sheet1", "C6", "C7", "F2", "E2"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find(R"("values": [null, 9, 5, 25.5], "bold": [true, true, false, false])"), std::string::npos)
      << r.out;
}

TEST(WriteBack, RefusesToOverwriteTheMasterOfASharedFormula) {
  TempDir dir;
  std::string sheet =
      R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)"
      R"(<row r="1"><c r="A1"><f t="shared" ref="A1:A2" si="0">B1</f><v>1</v></c></row>)"
      R"(<row r="2"><c r="A2"><f t="shared" si="0"/><v>2</v></c></row></sheetData></worksheet>)";
  SheetDocument doc(sheet, "sheet");
  EXPECT_THROW(doc.set_cell(1, 1, CellValue::number(3)), SpreadsheetError);
  doc.set_cell(2, 1, CellValue::number(3));  // a dependent cell may change
  EXPECT_TRUE(doc.removed_formula());
  EXPECT_EQ(doc.serialise().find("<f t=\"shared\" si=\"0\"/>"), std::string::npos);
}

// ---------------------------------------------------------------- worksheet text

const std::string kMainNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";

std::string sheet_xml(const std::string& data, const std::string& before = "", const std::string& after = "") {
  return "<?xml version=\"1.0\"?>\n<worksheet xmlns=\"" + kMainNs + "\">" + before + data + after + "</worksheet>";
}

TEST(SheetText, AnEditReplacesItsRowAndKeepsEveryOtherByte) {
  std::string before = "<!-- made by hand -->\n <dimension ref=\"A2:C900\"/>\r\n<sheetData>";
  std::string rows_before = "\n <row r=\"2\"><c r=\"C2\"><v>40</v></c></row><?keep this?>\n";
  std::string row3 = "<row r=\"3\" spans=\"1:3\"><c r=\"A3\" s=\"2\"><v>1</v></c>  <c r=\"C3\"><v>2</v></c></row>";
  std::string rows_after = "\t<row r=\"900\"><c r=\"C900\"><v>&amp;</v></c></row>\n";
  std::string after = "</sheetData><mergeCells count=\"1\"><mergeCell ref=\"A1:B1\"/></mergeCells>";
  std::string xml = sheet_xml(rows_before + row3 + rows_after, before, after);
  SheetDocument doc(xml, "sheet");
  doc.set_cell(3, 2, CellValue::number(5));
  std::string out = doc.serialise();
  std::size_t at = xml.find(row3);
  EXPECT_EQ(out.substr(0, at), xml.substr(0, at));
  std::size_t tail = xml.size() - at - row3.size();
  EXPECT_EQ(out.substr(out.size() - tail), xml.substr(at + row3.size()));
  EXPECT_EQ(out.substr(at, out.size() - tail - at),
            "<row r=\"3\" spans=\"1:3\"><c r=\"A3\" s=\"2\"><v>1</v></c>  <c r=\"B3\"><v>5</v></c><c r=\"C3\"><v>2</v></c></row>");
}

struct SheetCase {
  const char* name;
  std::string xml;
  std::vector<std::pair<std::string, std::string>> writes;  // cell, text ("" clears)
  std::vector<std::pair<std::string, std::string>> reads;   // after the writes and a re-read
};

void PrintTo(const SheetCase& c, std::ostream* os) { *os << c.name; }

class SheetText : public ::testing::TestWithParam<SheetCase> {};

TEST_P(SheetText, WritesReadBackAfterSerialising) {
  const SheetCase& c = GetParam();
  SharedStrings none{std::function<std::string()>()};
  SheetDocument doc(c.xml, "sheet");
  for (const auto& [ref, text] : c.writes) {
    auto a = parse_cell_address(ref);
    auto n = whole_text_number(text);
    doc.set_cell(a->row, a->column, n ? CellValue::number(*n) : CellValue::text(text));
  }
  std::string out = doc.serialise();
  SheetDocument again(out, "sheet");
  for (const auto& [ref, text] : c.reads) {
    auto a = parse_cell_address(ref);
    EXPECT_EQ(again.cell_text(a->row, a->column, none), text) << ref << " in " << out;
    EXPECT_EQ(doc.cell_text(a->row, a->column, none), text) << ref << " before serialising";
  }
}

std::string utf16le(const std::string& utf8) { return "\xFF\xFE" + utf8_to_utf16le(utf8); }

INSTANTIATE_TEST_SUITE_P(
    Cases, SheetText,
    ::testing::Values(
        SheetCase{"rows_out_of_order",
                  sheet_xml("<sheetData><row r=\"5\"><c r=\"C5\"><v>5</v></c></row><row r=\"2\"><c r=\"C2\"><v>2</v>"
                            "</c></row><row r=\"9\"><c r=\"C9\"><v>9</v></c></row></sheetData>"),
                  {{"C3", "3"}, {"C7", "7"}, {"C2", "20"}},
                  {{"C2", "20"}, {"C3", "3"}, {"C5", "5"}, {"C7", "7"}, {"C9", "9"}}},
        SheetCase{"empty_sheet_data",
                  sheet_xml("<dimension ref=\"A1\"/><sheetData/>"),
                  {{"C7", "1"}, {"C8", "二"}},
                  {{"C7", "1"}, {"C8", "二"}, {"A1", ""}}},
        SheetCase{"empty_row_element",
                  sheet_xml("<sheetData><row r=\"7\" spans=\"1:2\"/><row r=\"8\"/></sheetData>"),
                  {{"C7", "x"}, {"A8", " 前后有空格 "}},
                  {{"C7", "x"}, {"A8", " 前后有空格 "}}},
        SheetCase{"cleared_cell_before_cells_without_reference",
                  sheet_xml("<sheetData><row r=\"6\"><c><v>1</v></c><c><v>2</v></c><c><v>3</v></c></row></sheetData>"),
                  {{"B6", ""}},
                  {{"A6", "1"}, {"B6", ""}, {"C6", "3"}, {"D6", ""}}},
        SheetCase{"text_with_markup_characters",
                  sheet_xml("<sheetData/>"),
                  {{"B6", "<a & \"b\">\r\n"}},
                  {{"B6", "<a & \"b\">\r\n"}}},
        SheetCase{"utf16_part",
                  utf16le(sheet_xml("<sheetData><row r=\"2\"><c r=\"C2\" t=\"inlineStr\"><is><t>四十</t></is></c></row>"
                                    "</sheetData>").replace(0, 21, "<?xml version=\"1.0\" encoding=\"UTF-16\"?>")),
                  {{"C3", "5"}},
                  {{"C2", "四十"}, {"C3", "5"}}},
        // Rows the roll call never reaches are not even looked at.
        SheetCase{"broken_rows_beyond_those_read",
                  sheet_xml("<sheetData><row r=\"2\"><c r=\"C2\"><v>40</v></c></row><row r=\"400\"><c r=\"?\"/></row>"
                            "<row r=\"500\"><c r=\"A500\"/><c r=\"A500\"/></row><row r=\"x\"/></sheetData>"),
                  {{"C7", "1"}},
                  {{"C2", "40"}, {"C7", "1"}, {"B305", ""}}}),
    [](const ::testing::TestParamInfo<SheetCase>& info) { return std::string(info.param.name); });

TEST(SheetText, RowsAndCellsThatAreReadMustMakeSense) {
  SharedStrings none{std::function<std::string()>()};
  // (reading row 3 looks at every row up to it)
  for (const char* data : {"<row r=\"2\"/><row r=\"2\"/>", "<row r=\"0\"/>", "<row r=\"two\"/>", "<row r=\"1048577\"/>",
                           "<row r=\"3\"><c r=\"C3\"/><c r=\"C3\"/></row>", "<row r=\"3\"><c r=\"3C\"/></row>"}) {
    SheetDocument doc(sheet_xml(std::string("<sheetData>") + data + "</sheetData>"), "sheet");
    EXPECT_THROW(doc.cell_text(3, 3, none), SpreadsheetError) << data;
  }
  for (const char* broken : {"<sheetData><row></sheetData>", "<sheetData><row r='2'><c></row></sheetData>",
                             "<sheetData/><sheetData", "<sheetData>&bogus;</sheetData>", "<sheetData a=b/>"}) {
    EXPECT_THROW(SheetDocument(sheet_xml(broken), "sheet"), SpreadsheetError) << broken;
  }
}

TEST(WriteBack, LibreOfficeOpensWhatWeSaved) {
  if (!test::have_libreoffice_fixtures()) GTEST_SKIP() << "LibreOffice is not installed";
  TempDir dir;
  // Calc renames a sheet called "sheet1" in lower case on import, so the
  // plain file here is the one whose sheet is "Sheet1".
  std::string plain = dir.copy_fixture("lo_source.xlsx");
  std::string sealed = dir.copy_fixture("lo_standard.xlsx");
  for (const std::string& path : {plain, sealed}) {
    auto book = XlsxWorkbook::open_file(path, "582qwt");
    edit(book->worksheets("sheet1"));
    book->save();
  }
  std::string cells = "[[7,3],[6,4],[7,4],[300,3],[4,3],[6,3]]";
  const std::string plain_file = test::host_path(plain), sealed_file = test::host_path(sealed);
  std::string jobs = "[{\"file\":\"" + plain_file + "\",\"password\":null,\"cells\":" + cells + "}," +
                     "{\"file\":\"" + sealed_file + "\",\"password\":\"582qwt\",\"cells\":" + cells + "}," +
                     "{\"file\":\"" + sealed_file + "\",\"password\":\"582qwu\",\"cells\":[]}]";
  auto r = run({test::python(), test::tool("lo_tool.py"), "check"}, jobs);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  std::string expect_cells =
      R"("cells": [{"string": "3", "value": 3.0, "type": "VALUE"}, {"string": "张三", "value": 0.0, "type": "TEXT"}, )"
      R"({"string": " 空格 ", "value": 0.0, "type": "TEXT"}, {"string": "12.5", "value": 12.5, "type": "VALUE"}, )"
      R"({"string": "三年二班", "value": 0.0, "type": "TEXT"}, {"string": "", "value": 0.0, "type": "EMPTY"}])";
  std::size_t first = r.out.find(expect_cells);
  ASSERT_NE(first, std::string::npos) << r.out;
  EXPECT_NE(r.out.find(expect_cells, first + 1), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(R"({"opened": false, "cells": []}])"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace office::xlsx
