// Legacy .xls rosters on a machine without an office suite (this program
// is linked with the engines such a machine has): a round the roster cannot
// take (changed on disk, read-only) goes into a new .xls beside it, which
// the notice names, with the draw order in column C, every other cell as
// the roster had it, and the roster's open password.  Read back by xlrd
// (after msoffcrypto).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "office/xls/xls_workbook.h"
#include "rollcall/roster_rules.h"
#include "rollcall_rig.h"

namespace rollcall_test {
namespace {

const std::string kTitle = "随机点名程序提示：";

struct Roster {
  const char* what;
  std::string source;    // the fixture's path
  const char* password;  // "-": plain
  bool by_libreoffice;   // made by LibreOffice (skipped where it is missing)
};

// The cells after a round of `picks`: column C of the roster's rows
// cleared at loading, then the draw numbers.
Cells after_round(Cells cells, const std::vector<int>& picks, int total) {
  for (int row = 6; row <= total + 5; ++row) cells.erase("C" + std::to_string(row));
  for (std::size_t i = 0; i < picks.size(); ++i) cells["C" + std::to_string(picks[i] + 5)] = "n:" + std::to_string(i + 1);
  return cells;
}

// The roster as another program saved it meanwhile: one more cell.
std::string another_programs_version(Rig& r, const Roster& roster) {
  const std::string path = r.dir.file("别人的.xls");
  fs::copy_file(office::test::fs_path(roster.source), office::test::fs_path(path));
  auto theirs = office::xls::XlsWorkbook::open_file(path, "582qwt");
  theirs->worksheets("sheet1").set_cell(8, 4, office::CellValue::text("别人改的"));
  theirs->save();
  const std::string bytes = office::test::read_file(path);
  fs::remove(office::test::fs_path(path));
  return bytes;
}

TEST(LegacyRosterWithoutOffice, ARoundTheRosterCannotTakeGoesIntoANewXlsBesideIt) {
  const std::string office_fixtures = office::test::fixture_dir();
  const Roster rosters[] = {
      {"xlwt", office_fixtures + "/xlwt_roster.xls", "-", false},
      {"xlwt, protected", office_fixtures + "/xlwt_cryptoapi.xls", "582qwt", false},
      {"LibreOffice", fixture("roster40.xls"), "-", true},
      {"LibreOffice, protected", fixture("protected.xls"), "582qwt", true},
  };
  for (const Roster& roster : rosters) {
    if (roster.by_libreoffice && !have_libreoffice_fixtures()) continue;
    for (const rollcall::RosterRefused why : {rollcall::RosterRefused::ChangedOnDisk, rollcall::RosterRefused::ReadOnly}) {
      const bool changed = why == rollcall::RosterRefused::ChangedOnDisk;
      SCOPED_TRACE(std::string(roster.what) + (changed ? ", changed on disk" : ", read-only"));
      Rig r;
      const std::string path = r.dir.file("三年 二班.xls");
      fs::copy_file(office::test::fs_path(roster.source), office::test::fs_path(path));
      const Cells before = dump(path, roster.password);
      const std::string theirs = changed ? another_programs_version(r, roster) : office::test::read_file(path);
      if (!changed) {
        fs::permissions(office::test::fs_path(path),
                        fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove);
      }
      r.open_and_load(path);
      ASSERT_TRUE(r.open());
      const int total = r.f().TotalCount;
      if (changed) office::test::write_file(path, theirs);
      const std::vector<int> picks = r.draw_round();
      ASSERT_EQ(picks.size(), static_cast<std::size_t>(r.f().DrawCount));

      const std::string beside =
          rollcall::result_workbook_path(path, runtime::DateTime::from(r.sim.now()), 1, "", ".xls");
      EXPECT_EQ(r.f().ResultElsewhere, beside);
      EXPECT_EQ(r.boxes(), (std::vector<std::string>{
                               kTitle + "|" + rollcall::round_over_notice(),
                               kTitle + "|" + rollcall::saved_elsewhere_notice(why, path, beside)}));
      EXPECT_EQ(office::test::read_file(path), theirs) << "the roster as it was";
      EXPECT_EQ(dump(beside, roster.password), after_round(before, picks, total));
      if (std::string(roster.password) != "-") {
        EXPECT_THROW(dump(beside), std::runtime_error) << "nothing to read without the password";
      }
      r.press(r.f().Command1);
      // (A read-only file is one nobody may remove on some systems.)
      fs::permissions(office::test::fs_path(path), fs::perms::owner_write, fs::perm_options::add);
      std::vector<std::string> files;
      for (const auto& e : fs::directory_iterator(office::test::fs_path(r.dir.path()))) {
        if (!e.is_directory()) files.push_back(office::test::utf8_of(e.path().filename()));
      }
      std::sort(files.begin(), files.end());
      EXPECT_EQ(files, (std::vector<std::string>{"三年 二班.xls", platform::os::base_of(beside)}));
    }
  }
}

}  // namespace
}  // namespace rollcall_test
