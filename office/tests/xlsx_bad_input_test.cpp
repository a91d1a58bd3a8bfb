// Broken and hostile files give a clear error and never touch the file; a
// save that cannot complete leaves the original as it was.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "office/tests/test_support.h"
#include "office/xlsx/bytes.h"
#include "office/xlsx/limits.h"
#include "office/xlsx/xlsx_workbook.h"
#include "save_failure.h"

namespace office::xlsx {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Opens path with the roll call's steps and returns the kind of the first
// failure, or nothing when everything worked.
std::optional<SpreadsheetErrorKind> open_and_read(const std::string& path, const std::string& password) {
  try {
    auto book = XlsxWorkbook::open_file(path, password);
    Worksheet& sheet = book->worksheets("sheet1");
    for (int row = 2; row <= 4; ++row) sheet.cell_text(row, 3);
    return std::nullopt;
  } catch (const SpreadsheetError& e) {
    EXPECT_STRNE(e.what(), "");
    return e.kind();
  }
}

struct BadCase {
  const char* name;
  SpreadsheetErrorKind kind;
  // What rostertool says first, when more telling than the kind's text.
  const char* reason = nullptr;
};

void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

// Makes the named bad input in dir (from the fixtures where it can).
std::string make_bad(const TempDir& dir, const std::string& name) {
  if (name == "truncated.xlsx") {
    std::string bytes = test::read_file(test::fixture_dir() + "/plain.xlsx");
    test::write_file(dir.file(name), bytes.substr(0, bytes.size() / 2));
  } else if (name == "cycle.xlsx") {
    // The directory's first sector points back at itself in the FAT.
    ByteWriter bytes(test::read_file(test::fixture_dir() + "/lo_standard.xlsx"));
    ByteReader header(bytes.str(), "test");
    std::uint32_t dir_sector = header.u32(48);
    std::uint32_t fat_sector = header.u32(76);
    bytes.set_u32((fat_sector + 1) * 512 + 4 * dir_sector, dir_sector);
    test::write_file(dir.file(name), bytes.str());
  } else if (name == "folder.xlsx") {
    fs::create_directory(dir.file(name));
  } else if (name == "missing.xlsx") {
  } else {
    return dir.copy_fixture(name);
  }
  return dir.file(name);
}

class BadInput : public ::testing::TestWithParam<BadCase> {};

bool needs_libreoffice(const std::string& n) {
  return n == "cycle.xlsx" || n == "lo_standard.xlsx" || n == "lo_plain.xls";
}

TEST_P(BadInput, ClearErrorAndFileUnchanged) {
  const BadCase& c = GetParam();
  std::string n = c.name;
  if (needs_libreoffice(n) && !test::have_libreoffice_fixtures()) GTEST_SKIP() << "LibreOffice is not installed";
  TempDir dir;
  std::string path = make_bad(dir, n);
  std::string before = fs::is_regular_file(path) ? test::read_file(path) : "";
  std::string password = n == "lo_standard.xlsx" ? "wrong" : "582qwt";
  auto kind = open_and_read(path, password);
  ASSERT_TRUE(kind.has_value()) << n << " opened";
  EXPECT_EQ(static_cast<int>(*kind), static_cast<int>(c.kind)) << n;
  if (fs::is_regular_file(path)) EXPECT_EQ(test::read_file(path), before);
}

// Whether peak memory means anything in this build (not under sanitizers,
// not under Wine, which tells no other process's peak).
constexpr bool kMeasuresMemory = SUITE_MEASURES_MEMORY;

void expect_within_ceiling(const test::RunResult& r, const std::string& what) {
  if (!kMeasuresMemory) return;
  EXPECT_GT(r.max_rss_bytes, 0) << "measured";
  EXPECT_LE(r.max_rss_bytes, static_cast<long>(kMemoryCeilingBytes)) << what;
}

// rostertool as a user runs it on the same files: the same reason, and the
// whole program within the memory ceiling, looking and writing alike.
std::string rostertool() {
  const char* bin = std::getenv("SUITE_BIN_DIR");
  return std::string(bin ? bin : "build/bin") + "/rostertool";
}

TEST_P(BadInput, RostertoolStaysUnderTheMemoryCeiling) {
  const BadCase& c = GetParam();
  std::string n = c.name;
  if (needs_libreoffice(n) && !test::have_libreoffice_fixtures()) GTEST_SKIP() << "LibreOffice is not installed";
  // The package engine refuses an .xls, the tool's binary engine reads it.
  if (n == "lo_plain.xls") GTEST_SKIP() << "not a bad input for the tool";
  TempDir dir;
  std::string path = make_bad(dir, n);
  test::set_env("CHALKWISE_ROSTER_PASSWORD", n == "lo_standard.xlsx" ? "wrong" : "582qwt");
  for (const char* command : {"show", "set"}) {
    std::vector<std::string> argv = {rostertool(), command, path};
    if (std::string(command) == "set") argv.insert(argv.end(), {"C7", "1"});
    test::RunResult r = test::run_measured(argv);
    // Writing one cell reads no shared strings, so a broken strings part
    // does not stop it; looking at the roster always reads them.
    if (std::string(command) == "show" || r.exit_code != 0) {
      EXPECT_EQ(r.exit_code, 2) << n << " " << command << ": " << r.out;
      EXPECT_NE(r.err.find(c.reason ? c.reason : reason_text(c.kind)), std::string::npos)
          << n << " " << command << ": " << r.err;
    }
    expect_within_ceiling(r, n + " " + command);
  }
  test::set_env("CHALKWISE_ROSTER_PASSWORD", std::nullopt);
}

// The largest workbook the engine takes, plain and protected: it works, and
// within the same ceiling.
TEST(MemoryCeiling, TheLargestAcceptedWorkbookStaysUnderIt) {
  TempDir dir;
  std::string plain = dir.copy_fixture("ceiling.xlsx");
  std::string sealed = dir.file("ceiling-protected.xlsx");
  test::write_file(sealed, protect_package(test::read_file(plain), "582qwt"));
  test::set_env("CHALKWISE_ROSTER_PASSWORD", "582qwt");
  for (const std::string& path : {plain, sealed}) {
    test::RunResult shown = test::run_measured({rostertool(), "show", path});
    EXPECT_EQ(shown.exit_code, 0) << shown.err;
    EXPECT_NE(shown.out.find("\n305\t2023305\t学生305\t\n"), std::string::npos) << path;
    expect_within_ceiling(shown, path + " show");
    test::RunResult set = test::run_measured({rostertool(), "set", path, "C7", "1"});
    EXPECT_EQ(set.exit_code, 0) << set.err;
    expect_within_ceiling(set, path + " set");
  }
  test::set_env("CHALKWISE_ROSTER_PASSWORD", std::nullopt);
  EXPECT_EQ(XlsxWorkbook::open_file(sealed, "582qwt")->worksheets("sheet1").cell_text(7, 3), "1");
}

INSTANTIATE_TEST_SUITE_P(
    Table, BadInput,
    ::testing::Values(BadCase{"truncated.xlsx", SpreadsheetErrorKind::Damaged},
                      BadCase{"bomb.xlsx", SpreadsheetErrorKind::TooLarge},
                      BadCase{"liar.xlsx", SpreadsheetErrorKind::Damaged},
                      BadCase{"doctype.xlsx", SpreadsheetErrorKind::Damaged},
                      BadCase{"entity.xlsx", SpreadsheetErrorKind::Damaged},
                      BadCase{"cycle.xlsx", SpreadsheetErrorKind::Damaged},
                      BadCase{"lo_standard.xlsx", SpreadsheetErrorKind::WrongPassword},
                      BadCase{"nosheet.xlsx", SpreadsheetErrorKind::MissingSheet},
                      BadCase{"hugesst.xlsx", SpreadsheetErrorKind::TooLarge},
                      BadCase{"badindex.xlsx", SpreadsheetErrorKind::Damaged},
                      BadCase{"escape.xlsx", SpreadsheetErrorKind::Damaged},
                      BadCase{"notworkbook.xlsx", SpreadsheetErrorKind::UnsupportedFormat},
                      BadCase{"text.xlsx", SpreadsheetErrorKind::UnsupportedFormat},
                      BadCase{"lo_plain.xls", SpreadsheetErrorKind::UnsupportedFormat},
                      BadCase{"folder.xlsx", SpreadsheetErrorKind::Io, "这是一个文件夹"},
                      BadCase{"empty.xlsx", SpreadsheetErrorKind::Damaged},
                      BadCase{"missing.xlsx", SpreadsheetErrorKind::NotFound},
                      BadCase{"cells60m.xlsx", SpreadsheetErrorKind::TooLarge},
                      BadCase{"million_rows.xlsx", SpreadsheetErrorKind::TooLarge}),
    [](const ::testing::TestParamInfo<BadCase>& info) {
      std::string s = info.param.name;
      for (char& ch : s) {
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
      }
      return s;
    });

// ---------------------------------------------------------------- saving

}  // namespace

std::optional<SpreadsheetErrorKind> edit_and_save(const std::string& path) {
  auto book = XlsxWorkbook::open_file(path, "582qwt");
  for (int row = 6; row <= 45; ++row) book->worksheets("sheet1").set_cell(row, 3, CellValue::number(row));
  try {
    book->save();
    return std::nullopt;
  } catch (const SpreadsheetError& e) {
    return e.kind();
  }
}

namespace {

TEST(SaveFailure, AnotherProgramsLockFileStopsTheSave) {
  for (const char* lock : {".~lock.plain.xlsx#", "~$plain.xlsx"}) {
    TempDir dir;
    std::string path = dir.copy_fixture("plain.xlsx");
    std::string original = test::read_file(path);
    test::write_file(dir.file(lock), "someone,host,user;");
    auto kind = edit_and_save(path);
    ASSERT_TRUE(kind.has_value()) << lock;
    EXPECT_EQ(static_cast<int>(*kind), static_cast<int>(SpreadsheetErrorKind::Locked)) << lock;
    EXPECT_EQ(test::read_file(path), original);
  }
}

}  // namespace
}  // namespace office::xlsx
