// The embedded engine on legacy binary workbooks made by other tools
// (LibreOffice, xlwt, and the format tool's row index and RC4 CryptoAPI),
// read back by others (xlrd after msoffcrypto, LibreOffice): every cell of
// every sheet reads as they read it, a save changes the written cells and
// nothing else, and a copy (where the roster cannot take the round) is the
// same file under a new name, made without an office suite.
#include <gtest/gtest.h>

#include <charconv>
#include <functional>
#include <filesystem>
#include <map>
#include <sstream>

#include "office/cell_text.h"
#include "office/spreadsheet.h"
#include "office/xls/biff_records.h"
#include "office/xls/xls_workbook.h"
#include "office/xlsx/compound_file.h"
#include "test_support.h"

namespace office::xls {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

struct Fixture {
  const char* name;
  const char* password;  // "-": plain
  bool by_libreoffice;   // the fixture needs LibreOffice to be made
};

void PrintTo(const Fixture& f, std::ostream* os) { *os << f.name; }

const Fixture kFixtures[] = {
    {"lo_plain.xls", "-", true},           {"lo_protected.xls", "582qwt", true},
    {"lo_cells.xls", "-", true},           {"lo_rich.xls", "-", true},
    {"lo_rich_protected.xls", "582qwt", true}, {"rich_indexed.xls", "-", true},
    {"rich_cryptoapi.xls", "582qwt", true}, {"plain_cryptoapi40.xls", "582qwt", true},
    {"xlwt_roster.xls", "-", false},       {"xlwt_cryptoapi.xls", "582qwt", false},
    {"xlwt_rc4.xls", "582qwt", false},     {"DEMO.XLS", "-", false},
};

std::string unhex(std::string_view hex) {
  std::string out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    out.push_back(static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  }
  return out;
}

std::vector<std::string> split(const std::string& line, char sep) {
  std::vector<std::string> out;
  std::string part;
  std::istringstream in(line);
  while (std::getline(in, part, sep)) out.push_back(part);
  return out;
}

// Every cell xlrd finds, by sheet and (row, column): its kind and the text
// the engine is to read for it ("n:40", "s:三年二班", "b:TRUE", "e:#N/A").
using Cells = std::map<std::string, std::map<std::pair<int, int>, std::string>>;

std::string text_of(const std::string& kind_and_text) { return kind_and_text.substr(kind_and_text.find(':') + 1); }

Cells xlrd_cells(const std::string& path, const std::string& password) {
  auto r = test::run({test::python(), test::tool("xls_tool.py"), "dump", path, password});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  Cells cells;
  std::istringstream in(r.out);
  std::string line;
  while (std::getline(in, line)) {
    auto f = split(line, '\t');
    if (f.size() < 4) continue;
    std::string value = f.size() > 4 ? f[4] : "";
    std::string text;
    if (f[3] == "n") {
      text = format_number(std::stod(value));
    } else if (f[3] == "s") {
      text = unhex(value);
    } else if (f[3] == "b") {
      text = value == "1" ? "TRUE" : "FALSE";
    } else {
      text = value;
    }
    cells[unhex(f[0])][{std::stoi(f[1]), std::stoi(f[2])}] = f[3] + ":" + text;
  }
  return cells;
}

std::string layout(const std::string& path, const std::string& password) {
  auto r = test::run({test::python(), test::tool("xls_tool.py"), "layout", path, password});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  return r.out;
}

std::string index_problems(const std::string& path, const std::string& password) {
  auto r = test::run({test::python(), test::tool("xls_tool.py"), "check-index", path, password});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  return r.out;
}

std::string open_password(const Fixture& f) { return std::string(f.password) == "-" ? "582qwt" : f.password; }

// Each cell xlrd has reads the same here, and the cells around them read
// empty.
void expect_reads(XlsWorkbook& book, const Cells& cells, const std::string& what) {
  for (const auto& [name, sheet_cells] : cells) {
    Worksheet& sheet = book.worksheets(name);
    int rows = 1, columns = 1;
    for (const auto& [at, value] : sheet_cells) {
      rows = std::max(rows, at.first);
      columns = std::max(columns, at.second);
    }
    for (int r = 1; r <= rows + 1; ++r) {
      for (int c = 1; c <= columns + 1; ++c) {
        auto it = sheet_cells.find({r, c});
        std::string expected = it == sheet_cells.end() ? "" : text_of(it->second);
        EXPECT_EQ(sheet.cell_text(r, c), expected) << what << " " << name << " " << r << "," << c;
      }
    }
  }
}

class XlsFixture : public ::testing::TestWithParam<Fixture> {
 protected:
  void SetUp() override {
    if (GetParam().by_libreoffice && !test::have_libreoffice_fixtures()) GTEST_SKIP() << "LibreOffice is not installed";
  }
};

TEST_P(XlsFixture, ReadsEveryCellOfEverySheetAsXlrdDoes) {
  const Fixture& f = GetParam();
  TempDir dir;
  std::string path = dir.copy_fixture(f.name);
  Cells cells = xlrd_cells(path, f.password);
  ASSERT_FALSE(cells.empty());
  auto book = XlsWorkbook::open_file(path, open_password(f));
  EXPECT_EQ(book->is_protected(), std::string(f.password) != "-");
  expect_reads(*book, cells, f.name);
}

// What the roll call and rostertool write: numbers into column C (over
// numbers, text, empty and formatted cells, in rows that exist and rows
// that do not, past the row blocks there are), cleared cells, and a few
// cells beyond: in the middle of a run of numbers, a formatted empty cell
// of a run, a cell of a shared formula that is not its first, text.
struct Write {
  int row, column;
  std::optional<double> number;
  const char* text;  // when not a number; "" clears
};

std::vector<Write> roll_call_writes() {
  std::vector<Write> w;
  for (int r = 6; r <= 45; ++r) w.push_back({r, 3, std::nullopt, ""});
  for (int r = 6; r <= 45; r += 3) w.push_back({r, 3, static_cast<double>(r - 5), nullptr});
  w.push_back({7, 3, 2.5, nullptr});
  w.push_back({9, 3, std::nullopt, ""});
  w.push_back({6, 4, std::nullopt, "张三"});
  w.push_back({300, 3, 7, nullptr});
  w.push_back({1000, 3, 8, nullptr});
  w.push_back({50, 6, 99, nullptr});
  w.push_back({50, 8, std::nullopt, ""});
  w.push_back({51, 5, std::nullopt, ""});
  w.push_back({7, 5, 5, nullptr});
  return w;
}

void apply(Worksheet& sheet, std::map<std::pair<int, int>, std::string>& expected, const std::vector<Write>& writes) {
  for (const Write& w : writes) {
    if (w.number) {
      sheet.set_cell(w.row, w.column, CellValue::number(*w.number));
      expected[{w.row, w.column}] = "n:" + format_number(*w.number);
    } else {
      sheet.set_cell(w.row, w.column, CellValue::text(w.text));
      if (std::string(w.text).empty()) {
        expected.erase({w.row, w.column});
      } else {
        expected[{w.row, w.column}] = std::string("s:") + w.text;
      }
    }
  }
}

std::string roster_sheet(const Cells& cells) {
  for (const auto& [name, _] : cells) {
    if (name == "sheet1" || name == "Sheet1") return name;
  }
  return "sheet1";
}

// The FILEPASS record's body: salt and verifier of the key in use.
std::string file_pass(const std::string& path) {
  std::string bytes = test::read_file(path);
  auto stream = xlsx::CompoundFileReader(bytes).read_stream({"Workbook"});
  RecordWalker walk(*stream);
  Record r;
  while (walk.next(r)) {
    if (r.type == rt::kFilePass) return std::string(r.body);
  }
  return {};
}

TEST_P(XlsFixture, TheWritesChangeThoseCellsAndNothingElse) {
  const Fixture& f = GetParam();
  TempDir dir;
  std::string path = dir.copy_fixture(f.name);
  Cells expected = xlrd_cells(path, f.password);
  const std::string kept = layout(path, f.password);
  const std::string sheet_name = roster_sheet(expected);
  const std::string salt = file_pass(path);
  {
    auto book = XlsWorkbook::open_file(path, open_password(f));
    apply(book->worksheets(sheet_name), expected[sheet_name], roll_call_writes());
    book->save();
    // A second round on the same workbook starts from what was saved.
    apply(book->worksheets(sheet_name), expected[sheet_name], {{8, 3, 40, nullptr}, {300, 3, std::nullopt, ""}});
    book->save();
  }
  EXPECT_EQ(xlrd_cells(path, f.password), expected) << "every cell of every sheet";
  EXPECT_EQ(layout(path, f.password), kept) << "every other record and stream";
  EXPECT_EQ(index_problems(path, f.password), "");
  if (!salt.empty()) EXPECT_NE(file_pass(path), salt) << "a new salt";
  auto again = XlsWorkbook::open_file(path, open_password(f));
  EXPECT_EQ(again->is_protected(), std::string(f.password) != "-");
  expect_reads(*again, expected, std::string(f.name) + " written");
}

INSTANTIATE_TEST_SUITE_P(Xls, XlsFixture, ::testing::ValuesIn(kFixtures),
                         [](const ::testing::TestParamInfo<Fixture>& i) {
                           std::string n = i.param.name;
                           for (char& c : n) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return n;
                         });

// LibreOffice reads what the engine wrote the same way, protected files
// only with the password.  (LibreOffice 7.4 opens no file with a 40-bit RC4
// CryptoAPI key, which it derives otherwise than the format and msoffcrypto
// do; the spreadsheet application writes 128-bit keys.)
TEST(Xls, LibreOfficeReadsTheWrittenFilesAlike) {
  if (!test::have_libreoffice_fixtures()) GTEST_SKIP() << "LibreOffice is not installed";
  TempDir dir;
  std::string jobs = "[";
  std::vector<std::string> names;
  std::size_t protected_files = 0;
  for (const Fixture& f : kFixtures) {
    if (std::string(f.name) == "plain_cryptoapi40.xls") continue;
    std::string path = dir.copy_fixture(f.name);
    auto book = XlsWorkbook::open_file(path, open_password(f));
    std::map<std::pair<int, int>, std::string> unused;
    const std::string sheet = f.by_libreoffice && std::string(f.name) != "lo_cells.xls" ? "Sheet1" : "sheet1";
    apply(book->worksheets(sheet), unused, roll_call_writes());
    book->save();
    std::string pw = std::string(f.password) == "-" ? "null" : std::string("\"") + f.password + "\"";
    jobs += std::string(jobs.size() > 1 ? "," : "") + "{\"file\":\"" + test::host_path(path) + "\",\"password\":" + pw + ",\"sheet\":\"" +
            sheet + "\",\"cells\":[[6,3],[7,3],[9,3],[6,4],[300,3],[1000,3],[50,6],[50,8],[7,5]]}";
    if (pw != "null") {
      jobs += ",{\"file\":\"" + test::host_path(path) + "\",\"password\":null,\"cells\":[]}";
      ++protected_files;
    }
    names.push_back(f.name);
  }
  jobs += "]";
  auto r = test::run({test::python(), test::tool("lo_tool.py"), "check"}, jobs);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::string written =
      R"("cells": [{"string": "1", "value": 1.0, "type": "VALUE"}, {"string": "2.5", "value": 2.5, "type": "VALUE"}, )"
      R"({"string": "", "value": 0.0, "type": "EMPTY"}, {"string": "张三", "value": 0.0, "type": "TEXT"}, )"
      R"({"string": "7", "value": 7.0, "type": "VALUE"}, {"string": "8", "value": 8.0, "type": "VALUE"}, )"
      R"({"string": "99", "value": 99.0, "type": "VALUE"}, {"string": "", "value": 0.0, "type": "EMPTY"}, )"
      R"({"string": "5", "value": 5.0, "type": "VALUE"}])";
  std::size_t count = 0;
  for (std::size_t at = r.out.find(written); at != std::string::npos; at = r.out.find(written, at + 1)) ++count;
  EXPECT_EQ(count, names.size()) << r.out;
  count = 0;
  const std::string refused = R"({"opened": false, "cells": []})";
  for (std::size_t at = r.out.find(refused); at != std::string::npos; at = r.out.find(refused, at + 1)) ++count;
  EXPECT_EQ(count, protected_files) << "still protected: " << r.out;
}

TEST(Xls, AWrongPasswordOpensNothingAndLeavesTheFile) {
  TempDir dir;
  for (const char* name : {"xlwt_cryptoapi.xls", "xlwt_rc4.xls"}) {
    std::string path = dir.copy_fixture(name);
    std::string before = test::read_file(path);
    try {
      XlsWorkbook::open_file(path, "582qwu");
      ADD_FAILURE() << name << " opened with a wrong password";
    } catch (const SpreadsheetError& e) {
      EXPECT_EQ(e.kind(), SpreadsheetErrorKind::WrongPassword) << name;
    }
    EXPECT_EQ(test::read_file(path), before);
  }
}

// A workbook encrypted only to open read-only for those without the
// password to modify carries the applications' fixed password: it opens
// with the roster password and is saved with its own.
TEST(Xls, TheFixedPasswordOpensAndStays) {
  TempDir dir;
  std::string path = dir.copy_fixture("velvet.xls");
  {
    auto book = XlsWorkbook::open_file(path, "582qwt");
    EXPECT_EQ(book->worksheets("sheet1").cell_text(4, 3), "三年二班");
    book->worksheets("sheet1").set_cell(7, 3, CellValue::number(1));
    book->save();
  }
  Cells cells = xlrd_cells(path, "VelvetSweatshop");
  EXPECT_EQ(cells["Sheet1"][std::make_pair(7, 3)], "n:1");
}

// Streams encrypted beside the workbook stream with the file's key (the
// document properties) stay readable: the key does not change.
TEST(Xls, AKeyOtherStreamsUseStays) {
  TempDir dir;
  std::string path = dir.copy_fixture("xlwt_properties.xls");
  const std::string salt = file_pass(path);
  auto other = [&] { return xlsx::CompoundFileReader(test::read_file(path)).read_stream({"encryption"}); };
  const auto before = other();
  ASSERT_TRUE(before);
  {
    auto book = XlsWorkbook::open_file(path, "582qwt");
    book->worksheets("sheet1").set_cell(7, 3, CellValue::number(1));
    book->save();
  }
  EXPECT_EQ(file_pass(path), salt);
  EXPECT_EQ(other(), before);
  EXPECT_EQ(xlrd_cells(path, "582qwt")["Sheet1"][std::make_pair(7, 3)], "n:1");
}

TEST(Xls, RefusesWhatItDoesNotReadWithAReason) {
  TempDir dir;
  // The format before BIFF8.
  std::string biff5 = dir.copy_fixture("biff5.xls");
  try {
    XlsWorkbook::open_file(biff5, "582qwt");
    ADD_FAILURE() << "opened BIFF5";
  } catch (const SpreadsheetError& e) {
    EXPECT_EQ(e.kind(), SpreadsheetErrorKind::UnsupportedFormat);
    EXPECT_NE(std::string(e.what()).find("BIFF5"), std::string::npos) << e.what();
  }
  // XOR obfuscation, the oldest open password.
  std::string bytes = test::read_file(test::fixture_dir() + "/xlwt_roster.xls");
  xlsx::CompoundNode tree = xlsx::CompoundFileReader(bytes).tree();
  xlsx::CompoundNode* stream = xlsx::find_stream(tree, {"Workbook"});
  std::string filepass;
  append_record(filepass, rt::kFilePass, std::string("\0\0\x12\x34\x56\x78", 6));
  stream->data.insert(20, filepass);  // after the BOF
  std::string xor_path = dir.file("xor.xls");
  test::write_file(xor_path, xlsx::write_compound_file(tree));
  try {
    XlsWorkbook::open_file(xor_path, "582qwt");
    ADD_FAILURE() << "opened XOR obfuscation";
  } catch (const SpreadsheetError& e) {
    EXPECT_EQ(e.kind(), SpreadsheetErrorKind::UnsupportedFormat);
  }
}

// The writes the cell records cannot take are refused before anything
// changes.
TEST(Xls, RefusesWritesBeyondWhatACellRecordHolds) {
  TempDir dir;
  std::string path = dir.copy_fixture("xlwt_roster.xls");
  auto book = XlsWorkbook::open_file(path, "");
  Worksheet& sheet = book->worksheets("sheet1");
  EXPECT_THROW(sheet.set_cell(65537, 3, CellValue::number(1)), SpreadsheetError);
  EXPECT_THROW(sheet.set_cell(6, 257, CellValue::number(1)), SpreadsheetError);
  EXPECT_THROW(sheet.set_cell(6, 3, CellValue::text(std::string(256, 'x'))), SpreadsheetError);
  EXPECT_THROW(sheet.set_cell(0, 3, CellValue::number(1)), base::Error);
  EXPECT_EQ(sheet.cell_text(65537, 3), "");
  EXPECT_EQ(sheet.cell_text(1048576, 16384), "");
  EXPECT_FALSE(book->modified());
  sheet.set_cell(6, 3, CellValue::text(std::string(255, 'x')));
  EXPECT_EQ(sheet.cell_text(6, 3), std::string(255, 'x'));
}

// ---------------------------------------------------------------- a copy

SpreadsheetErrorKind kind_of(const std::function<void()>& f) {
  try {
    f();
  } catch (const SpreadsheetError& e) {
    return e.kind();
  }
  ADD_FAILURE() << "no error";
  return SpreadsheetErrorKind::Io;
}

// The roster as another program saved it meanwhile: one more cell.
std::string another_programs_version(const TempDir& dir, const Fixture& f) {
  const std::string path = dir.copy_fixture(f.name, std::string("theirs-") + f.name);
  auto theirs = XlsWorkbook::open_file(path, open_password(f));
  theirs->worksheets("sheet1").set_cell(8, 4, CellValue::text("别人改的"));
  theirs->save();
  return test::read_file(path);
}

// A roster that cannot take the round (changed on disk, read-only), on a
// machine without an office suite: the round goes into a new .xls, the file
// save() would have written, with every other record and stream as the
// roster has them and the same open password, never over a file that
// exists.  xlrd (after msoffcrypto) and LibreOffice read it back.
TEST(XlsCopy, ARosterThatCannotTakeTheRoundHasItInANewXlsWithEverythingElse) {
  const Fixture rosters[] = {{"xlwt_roster.xls", "-", false},
                             {"xlwt_cryptoapi.xls", "582qwt", false},
                             {"xlwt_rc4.xls", "582qwt", false},
                             {"lo_plain.xls", "-", true},
                             {"lo_protected.xls", "582qwt", true}};
  TempDir dir;
  std::string jobs;
  int copies = 0, protected_copies = 0;
  for (const Fixture& f : rosters) {
    if (f.by_libreoffice && !test::have_libreoffice_fixtures()) continue;
    const bool is_protected = std::string(f.password) != "-";
    for (const bool changed : {true, false}) {
      SCOPED_TRACE(std::string(f.name) + (changed ? ", changed on disk" : ", read-only"));
      const std::string folder = std::string(f.name) + (changed ? "-changed" : "-read-only");
      fs::create_directory(test::fs_path(dir.file(folder)));
      const std::string path = dir.copy_fixture(f.name, folder + "/三年 二班.xls");
      Cells expected = xlrd_cells(path, f.password);
      const std::string kept = layout(path, f.password);
      const std::string sheet_name = roster_sheet(expected);

      auto app = create_application();
      Workbook& book = app->workbooks_open(path, "582qwt");
      // A round: the old order cleared, five students drawn.
      std::vector<Write> round;
      for (int r = 6; r <= 45; ++r) round.push_back({r, 3, std::nullopt, ""});
      int n = 0;
      for (int r : {12, 7, 30, 45, 6}) round.push_back({r, 3, static_cast<double>(++n), nullptr});
      apply(book.worksheets("sheet1"), expected[sheet_name], round);
      std::string on_disk = test::read_file(path);
      if (changed) {
        on_disk = another_programs_version(dir, f);
        test::write_file(path, on_disk);
      } else {
        fs::permissions(test::fs_path(path), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove);
      }
      EXPECT_EQ(kind_of([&] { book.save(); }),
                changed ? SpreadsheetErrorKind::ChangedOnDisk : SpreadsheetErrorKind::ReadOnly);

      ASSERT_EQ(book.copy_extension(), ".xls");
      const std::string copy = dir.file(folder + "/三年 二班（点名结果 2026-12-24 10时05分）.xls");
      book.save_as(copy);
      const std::string written = test::read_file(copy);
      EXPECT_EQ(kind_of([&] { book.save_as(copy); }), SpreadsheetErrorKind::AlreadyExists);
      EXPECT_EQ(kind_of([&] { book.save_as(dir.file(folder + "/另存.xlsx")); }), SpreadsheetErrorKind::UnsupportedFormat);
      app->quit();
      EXPECT_EQ(test::read_file(copy), written) << "not written over";
      EXPECT_FALSE(fs::exists(test::fs_path(dir.file(folder + "/另存.xlsx"))));
      EXPECT_EQ(test::read_file(path), on_disk) << "the roster as it was";

      EXPECT_EQ(xlrd_cells(copy, f.password), expected) << "column C as drawn, every other cell as it was";
      EXPECT_EQ(layout(copy, f.password), kept) << "every other record and stream";
      EXPECT_EQ(index_problems(copy, f.password), "");
      auto again = XlsWorkbook::open_file(copy, open_password(f));
      EXPECT_EQ(again->is_protected(), is_protected);
      expect_reads(*again, expected, copy);
      if (is_protected) {
        EXPECT_NE(test::run({test::python(), test::tool("xls_tool.py"), "dump", copy, "-"}).exit_code, 0)
            << "xlrd reads nothing without the password";
        EXPECT_EQ(kind_of([&] { XlsWorkbook::open_file(copy, "582qwu"); }), SpreadsheetErrorKind::WrongPassword);
      }
      const std::string file = "\"file\":\"" + test::host_path(copy) + "\"";
      const std::string pw = is_protected ? std::string("\"") + f.password + "\"" : "null";
      jobs += std::string(jobs.empty() ? "" : ",") + "{" + file + ",\"password\":" + pw + ",\"sheet\":\"" +
              sheet_name + "\",\"cells\":[[12,3],[6,3],[13,3]]}";
      if (is_protected) {
        jobs += ",{" + file + ",\"password\":null,\"cells\":[]}";
        ++protected_copies;
      }
      ++copies;
    }
  }
  if (!test::have_libreoffice_fixtures()) return;
  auto r = test::run({test::python(), test::tool("lo_tool.py"), "check"}, "[" + jobs + "]");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  auto count = [&](const std::string& what) {
    int found = 0;
    for (std::size_t at = r.out.find(what); at != std::string::npos; at = r.out.find(what, at + 1)) ++found;
    return found;
  };
  EXPECT_EQ(count(R"("cells": [{"string": "1", "value": 1.0, "type": "VALUE"}, )"
                  R"({"string": "5", "value": 5.0, "type": "VALUE"}, {"string": "", "value": 0.0, "type": "EMPTY"}])"),
            copies)
      << r.out;
  EXPECT_EQ(count(R"({"opened": false, "cells": []})"), protected_copies) << "still protected: " << r.out;
}

}  // namespace
}  // namespace office::xls
