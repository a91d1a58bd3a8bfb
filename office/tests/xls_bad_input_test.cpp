// Broken and hostile legacy binary workbooks give a clear error and never
// touch the file, and no input, however built, takes the roster tool past
// the engine's memory ceiling, reading or writing.
#include <gtest/gtest.h>

#include <functional>

#include "office/spreadsheet_error.h"
#include "office/xls/biff_records.h"
#include "office/xls/xls_workbook.h"
#include "office/xlsx/bytes.h"
#include "office/xlsx/compound_file.h"
#include "office/xlsx/limits.h"
#include "test_support.h"

namespace office::xls {
namespace {

using test::TempDir;

// Opens path as the roll call does (C2 to C4, a student) and returns the
// kind of the first failure, or nothing when everything worked.
std::optional<SpreadsheetErrorKind> open_and_read(const std::string& path) {
  try {
    auto book = XlsWorkbook::open_file(path, "582qwt");
    Worksheet& sheet = book->worksheets("sheet1");
    for (int row = 2; row <= 6; ++row) sheet.cell_text(row, 3);
    sheet.cell_text(6, 2);
    return std::nullopt;
  } catch (const SpreadsheetError& e) {
    EXPECT_STRNE(e.what(), "");
    return e.kind();
  }
}

// The workbook stream of a fixture, changed by `change`, in a file again.
std::string changed(const TempDir& dir, const std::string& fixture, const std::string& name,
                    const std::function<void(std::string& stream)>& change) {
  xlsx::CompoundNode tree = xlsx::CompoundFileReader(test::read_file(test::fixture_dir() + "/" + fixture)).tree();
  xlsx::CompoundNode* stream = xlsx::find_stream(tree, {"Workbook"});
  change(stream->data);
  test::write_file(dir.file(name), xlsx::write_compound_file(tree));
  return dir.file(name);
}

// Where the first record of `type` is, from `from`.
std::size_t find_record(const std::string& stream, std::uint16_t type, std::size_t from = 0) {
  RecordWalker walk(stream, from, stream.size());
  Record r;
  while (walk.next(r)) {
    if (r.type == type) return r.offset;
  }
  ADD_FAILURE() << "no record " << type;
  return 0;
}

void set_le(std::string& s, std::size_t at, std::uint32_t v, int n) {
  ASSERT_LE(at + n, s.size());
  for (int i = 0; i < n; ++i) s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
void set_u16(std::string& s, std::size_t at, std::uint16_t v) { set_le(s, at, v, 2); }
void set_u32(std::string& s, std::size_t at, std::uint32_t v) { set_le(s, at, v, 4); }

struct BadCase {
  const char* name;
  SpreadsheetErrorKind kind;
};

void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

std::string make_bad(const TempDir& dir, const std::string& name) {
  const std::string plain = "xlwt_roster.xls";
  if (name == "truncated.xls") {
    std::string bytes = test::read_file(test::fixture_dir() + "/" + plain);
    test::write_file(dir.file(name), bytes.substr(0, bytes.size() / 2));
    return dir.file(name);
  }
  if (name == "record_past_end.xls") {
    return changed(dir, plain, name, [](std::string& s) {
      std::size_t eof = s.size();
      RecordWalker walk(s);
      Record r;
      while (walk.next(r)) {
        if (r.type == rt::kEof) eof = r.offset;
      }
      set_u16(s, eof + 2, 0x7FFF);
    });
  }
  if (name == "sheet_inside_record.xls" || name == "sheet_past_end.xls") {
    return changed(dir, plain, name, [&](std::string& s) {
      std::size_t at = find_record(s, rt::kBoundSheet) + 4;
      xlsx::ByteReader in(s, "test");
      set_u32(s, at, name == "sheet_past_end.xls" ? 0x7FFFFFF0u : in.u32(at) + 2);
    });
  }
  if (name == "globals_without_end.xls") {
    return changed(dir, plain, name, [](std::string& s) { set_u16(s, find_record(s, rt::kEof), 0x0001); });
  }
  if (name == "many_strings.xls" || name == "string_past_end.xls") {
    return changed(dir, plain, name, [&](std::string& s) {
      std::size_t sst = find_record(s, rt::kSst) + 4;
      if (name == "many_strings.xls") {
        set_u32(s, sst + 4, 0xFFFFFFFFu);
      } else {
        set_u16(s, sst + 8, 0xFFFF);  // the first string's length
      }
    });
  }
  if (name == "string_index.xls") {
    return changed(dir, plain, name, [](std::string& s) {
      // Every shared-string cell of the sheets points past the table.
      std::vector<std::size_t> cells;
      RecordWalker walk(s);
      Record r;
      while (walk.next(r)) {
        if (r.type == rt::kLabelSst) cells.push_back(r.offset);
      }
      for (std::size_t at : cells) set_u32(s, at + 4 + 6, 0x00FFFFFFu);
    });
  }
  if (name == "password_header.xls") {
    return changed(dir, "xlwt_cryptoapi.xls", name,
                   [](std::string& s) { set_u32(s, find_record(s, rt::kFilePass) + 4 + 10, 0x7FFFFFFFu); });
  }
  return dir.copy_fixture(name);
}

class BadXls : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadXls, ClearErrorAndFileUnchanged) {
  const BadCase& c = GetParam();
  TempDir dir;
  std::string path = make_bad(dir, c.name);
  std::string before = test::read_file(path);
  auto kind = open_and_read(path);
  ASSERT_TRUE(kind.has_value()) << c.name << " opened";
  EXPECT_EQ(static_cast<int>(*kind), static_cast<int>(c.kind)) << c.name;
  EXPECT_EQ(test::read_file(path), before);
}

constexpr bool kMeasuresMemory = SUITE_MEASURES_MEMORY;

std::string rostertool() {
  const char* bin = std::getenv("SUITE_BIN_DIR");
  return std::string(bin ? bin : "build/bin") + "/rostertool";
}

// The tool as a user runs it: the same reason, within the ceiling.
TEST_P(BadXls, RostertoolStaysUnderTheMemoryCeiling) {
  const BadCase& c = GetParam();
  TempDir dir;
  std::string path = make_bad(dir, c.name);
  for (const char* command : {"show", "set"}) {
    std::vector<std::string> argv = {rostertool(), command, path};
    if (std::string(command) == "set") argv.insert(argv.end(), {"C7", "1"});
    test::RunResult r = test::run_measured(argv);
    // A write reads no shared strings, so broken ones do not stop it.
    if (std::string(command) == "show" || r.exit_code != 0) {
      EXPECT_EQ(r.exit_code, 2) << c.name << " " << command << ": " << r.out;
      EXPECT_NE(r.err.find(reason_text(c.kind)), std::string::npos) << c.name << " " << command << ": " << r.err;
    }
    if (kMeasuresMemory) {
      EXPECT_GT(r.max_rss_bytes, 0);
      EXPECT_LE(r.max_rss_bytes, static_cast<long>(xlsx::kMemoryCeilingBytes)) << c.name;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Table, BadXls,
                         ::testing::Values(BadCase{"truncated.xls", SpreadsheetErrorKind::Damaged},
                                           BadCase{"record_past_end.xls", SpreadsheetErrorKind::Damaged},
                                           BadCase{"sheet_inside_record.xls", SpreadsheetErrorKind::Damaged},
                                           BadCase{"sheet_past_end.xls", SpreadsheetErrorKind::Damaged},
                                           BadCase{"globals_without_end.xls", SpreadsheetErrorKind::Damaged},
                                           BadCase{"many_strings.xls", SpreadsheetErrorKind::TooLarge},
                                           BadCase{"string_past_end.xls", SpreadsheetErrorKind::Damaged},
                                           BadCase{"string_index.xls", SpreadsheetErrorKind::Damaged},
                                           BadCase{"password_header.xls", SpreadsheetErrorKind::Damaged},
                                           BadCase{"too_big.xls", SpreadsheetErrorKind::TooLarge}),
                         [](const ::testing::TestParamInfo<BadCase>& i) {
                           std::string n = i.param.name;
                           return n.substr(0, n.size() - 4);
                         });

// The costliest workbooks the engine takes for their size (a cell record
// every ten bytes; a million shared strings) work, within the ceiling,
// looking and writing alike.
TEST(XlsMemoryCeiling, TheCostliestAcceptedWorkbooksStayUnderIt) {
  TempDir dir;
  for (const char* name : {"blanks.xls", "strings.xls"}) {
    std::string path = dir.copy_fixture(name);
    for (const char* command : {"show", "set"}) {
      std::vector<std::string> argv = {rostertool(), command, path};
      if (std::string(command) == "set") argv.insert(argv.end(), {"C7", "1"});
      test::RunResult r = test::run_measured(argv);
      EXPECT_EQ(r.exit_code, 0) << name << " " << command << ": " << r.err;
      if (kMeasuresMemory) EXPECT_LE(r.max_rss_bytes, static_cast<long>(xlsx::kMemoryCeilingBytes)) << name;
    }
    auto book = XlsWorkbook::open_file(path, "");
    EXPECT_EQ(book->worksheets("sheet1").cell_text(7, 3), "1");
  }
}

}  // namespace
}  // namespace office::xls
