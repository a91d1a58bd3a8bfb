// Legacy binary workbooks through the suite's default application: what
// the embedded engine refuses, or cannot answer for as the spreadsheet
// application would, goes to LibreOffice, with the edits made so far.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "office/spreadsheet.h"
#include "office/xls/xls_workbook.h"
#include "test_support.h"

namespace office {
namespace {

using test::TempDir;

// The lines of xlrd's dump for sheet1 at the given cells ("row\tcol\tkind\tvalue").
std::string xlrd_line(const std::string& path, int row, int column) {
  auto r = test::run({test::python(), test::tool("xls_tool.py"), "dump", path, "-"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  std::istringstream in(r.out);
  std::string line, want = "\t" + std::to_string(row) + "\t" + std::to_string(column) + "\t";
  while (std::getline(in, line)) {
    if (line.rfind("536865657431\t", 0) != 0 && line.rfind("736865657431\t", 0) != 0) continue;  // Sheet1, sheet1
    if (line.find(want) != std::string::npos) return line.substr(line.find(want) + 1);
  }
  return {};
}

// xlwt stores no computed value for a formula (and the file says nothing
// of a computation); the spreadsheet application computes it on open.
TEST(XlsFallback, FormulasTheirWriterDidNotComputeAreComputedByLibreOffice) {
  if (!test::have_libreoffice_fixtures()) GTEST_SKIP() << "LibreOffice is not installed";
  TempDir dir;
  std::string path = dir.copy_fixture("xlwt_roster.xls");
  EXPECT_EQ(xls::XlsWorkbook::open_file(path, "")->worksheets("sheet1").cell_text(7, 4), "") << "as stored";
  auto app = create_application();
  Worksheet& sheet = app->workbooks_open(path, "582qwt").worksheets("sheet1");
  sheet.set_cell(8, 3, CellValue::number(1));
  EXPECT_EQ(sheet.cell_text(7, 4), "80");  // =C2*2
  EXPECT_EQ(sheet.cell_text(8, 3), "1") << "the edit made before went along";
  sheet.set_cell(9, 3, CellValue::number(2));
  app->active_workbook().save();
  app->quit();
  EXPECT_EQ(xlrd_line(path, 8, 3), "8\t3\tn\t1.0");
  EXPECT_EQ(xlrd_line(path, 9, 3), "9\t3\tn\t2.0");
  EXPECT_EQ(xlrd_line(path, 7, 4), "7\t4\tn\t80.0");
}

// A formula filled down is stored once, with its first cell: writing over
// that cell is the spreadsheet application's to do.
TEST(XlsFallback, AWriteOverASharedFormulasFirstCellGoesToLibreOffice) {
  if (!test::have_libreoffice_fixtures()) GTEST_SKIP() << "LibreOffice is not installed";
  TempDir dir;
  std::string path = dir.copy_fixture("lo_rich.xls");
  auto app = create_application();
  Worksheet& sheet = app->workbooks_open(path, "582qwt").worksheets("Sheet1");
  sheet.set_cell(7, 3, CellValue::number(1));
  sheet.set_cell(6, 5, CellValue::number(5));
  EXPECT_EQ(sheet.cell_text(6, 5), "5");
  EXPECT_EQ(sheet.cell_text(7, 5), "2023002学生2");
  EXPECT_EQ(sheet.cell_text(7, 3), "1");
  app->active_workbook().save();
  app->quit();
  EXPECT_EQ(xlrd_line(path, 6, 5), "6\t5\tn\t5.0");
  EXPECT_EQ(xlrd_line(path, 7, 3), "7\t3\tn\t1.0");
  // The cells below keep their formula.  (LibreOffice stores 0 as their
  // value once the first cell is gone, so it is read back by itself.)
  auto r = test::run({test::python(), test::tool("lo_tool.py"), "check"},
                     "[{\"file\":\"" + path + "\",\"password\":null,\"cells\":[[7,5]]}]");
  EXPECT_NE(r.out.find(R"({"string": "2023002学生2", "value": 0.0, "type": "FORMULA"})"), std::string::npos) << r.out;
}

TEST(XlsFallback, AFormatTheEngineDoesNotReadOpensInLibreOffice) {
  if (!test::have_libreoffice_fixtures()) GTEST_SKIP() << "LibreOffice is not installed";
  TempDir dir;
  std::string path = dir.copy_fixture("biff5.xls");
  auto app = create_application();
  Worksheet& sheet = app->workbooks_open(path, "582qwt").worksheets("sheet1");
  EXPECT_EQ(sheet.cell_text(4, 3), "三年二班");
  EXPECT_EQ(sheet.cell_text(6, 2), "学生1");
  EXPECT_EQ(&app->workbooks_open(path, "582qwt"), &app->active_workbook()) << "opened once";
  app->quit();
}

// A school can send every .xls to the office.  (The cell is text under a
// number format that adds to it: LibreOffice reads it as shown.)
TEST(XlsFallback, TheSettingSendsEveryBinaryWorkbookToLibreOffice) {
  if (!test::have_libreoffice_fixtures()) GTEST_SKIP() << "LibreOffice is not installed";
  TempDir dir, config;
  std::string path = dir.copy_fixture("lo_cells.xls");
  const char* old = std::getenv("XDG_CONFIG_HOME");
  const std::string saved = old ? old : "";
  ::setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
  EXPECT_EQ(create_application()->workbooks_open(path, "").worksheets("sheet1").cell_text(10, 1), "007");
  std::filesystem::create_directory(config.file("chalkwise"));
  test::write_file(config.file("chalkwise/settings.ini"), "xls_engine = libreoffice\n");
  EXPECT_EQ(create_application()->workbooks_open(path, "").worksheets("sheet1").cell_text(10, 1), "学号：007");
  if (old) {
    ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  } else {
    ::unsetenv("XDG_CONFIG_HOME");
  }
}

}  // namespace
}  // namespace office
