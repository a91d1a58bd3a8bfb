// Where a round's draw order goes when the roster cannot take it: a roster
// the user may not write, a full or read-only folder (real small tmpfs
// mounts), a format that can only be read, and nowhere at all.  The roster
// is never changed then, and the notice says where the round went, or why
// it went nowhere.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "rollcall/roster_rules.h"
#include "rollcall_rig.h"

namespace rollcall_test {
namespace {

const std::string kTitle = "随机点名程序提示：";

// A tmpfs of its own at a folder, for as long as the object lives.
class Tmpfs {
 public:
  Tmpfs(const std::string& path, int size_kb) : path_(path) {
    fs::create_directories(path);
    const std::string options = "size=" + std::to_string(size_kb) + "k,mode=0755";
    if (::mount("tmpfs", path.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0) {
      mounted_ = true;
    } else {
      error_ = std::strerror(errno);
    }
  }
  ~Tmpfs() {
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }
  const std::string& error() const { return error_; }
  // Fills it to the last byte.
  void fill() {
    std::FILE* f = std::fopen((path_ + "/filler").c_str(), "wb");
    if (!f) return;
    std::setvbuf(f, nullptr, _IONBF, 0);
    const std::string chunk(4096, 'x');
    while (std::fwrite(chunk.data(), 1, chunk.size(), f) == chunk.size()) {
    }
    for (int i = 0; i < 4096 && std::fputc('x', f) != EOF; ++i) {
    }
    std::fclose(f);
  }
  bool read_only() {
    return ::mount(nullptr, path_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr) == 0;
  }

 private:
  std::string path_;
  bool mounted_ = false;
  std::string error_;
};

// Why a test of mounts cannot run here, or nothing when it can.
std::optional<std::string> cannot_mount(const std::string& dir) {
  if (::geteuid() != 0) return "needs root, to mount a small tmpfs";
  Tmpfs probe(dir + "/probe", 64);
  if (!probe.mounted()) return "cannot mount a tmpfs here: " + probe.error();
  return std::nullopt;
}

std::string result_in(Rig& r, const std::string& roster, const std::string& folder,
                      const std::string& extension = ".xlsx") {
  return rollcall::result_workbook_path(roster, runtime::DateTime::from(r.sim.now()), 1, folder, extension);
}

TEST(RosterSaving, ARosterTheUserMayNotWriteHasItsRoundBesideIt) {
  Rig r;
  const std::string path = r.copy("one.xlsx");
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  const std::string bytes = office::test::read_file(path);
  r.open_and_load(path);
  ASSERT_EQ(r.draw_round(), std::vector<int>{1});
  const std::string beside = result_in(r, path, "");
  EXPECT_EQ(r.boxes(), (std::vector<std::string>{
                           kTitle + "|" + rollcall::round_over_notice(),
                           kTitle + "|" + rollcall::saved_elsewhere_notice(rollcall::RosterRefused::ReadOnly, path, beside)}));
  EXPECT_EQ(office::test::read_file(path), bytes);
  EXPECT_EQ(dump(beside).at("C6"), "n:1");
}

// A roster in the old Excel 5.0/95 format opens (through LibreOffice),
// which cannot write that format: the round goes beside it as .xlsx, and
// nothing of the office's own wording reaches the teacher.
TEST(RosterSaving, AnExcel95RosterHasItsRoundBesideItAsANewWorkbook) {
  if (!have_libreoffice_fixtures()) GTEST_SKIP() << "no LibreOffice";
  Rig r;
  const std::string path = r.copy("excel95.xls");
  const std::string bytes = office::test::read_file(path);
  r.open_and_load(path);
  ASSERT_TRUE(r.open());
  EXPECT_EQ(r.f().TotalCount, 6);
  EXPECT_EQ(r.f().ClassName, "五年级");
  const std::vector<int> picks = r.draw_round();
  ASSERT_EQ(picks.size(), 3u);
  const std::string beside = result_in(r, path, "");
  EXPECT_EQ(r.boxes(), (std::vector<std::string>{kTitle + "|" + rollcall::round_over_notice(),
                                                 kTitle + "|" + rollcall::saved_elsewhere_notice(
                                                                    rollcall::RosterRefused::CannotWriteBack, path, beside)}));
  EXPECT_EQ(office::test::read_file(path), bytes);
  const Cells result = dump(beside);
  for (std::size_t i = 0; i < picks.size(); ++i) {
    EXPECT_EQ(result.at("C" + std::to_string(picks[i] + 5)), "n:" + std::to_string(i + 1));
  }
  EXPECT_EQ(result.at("C4"), "s:五年级");
}

enum class Goes { Desktop, Nowhere };

struct Place {
  const char* what;
  const char* fixture;
  bool full;            // the roster's folder has no room left
  bool read_only;       // the roster's folder is a read-only mount
  bool nowhere_else;    // the desktop and the home folder are read-only too
  Goes goes;
  rollcall::RosterRefused why;
  const char* detail;   // of the notice (the reasons, when it goes nowhere)
};

TEST(RosterSaving, AFullOrReadOnlyFolderSendsTheRoundToTheDesktopElseItSaysWhy) {
  const Place places[] = {
      {"folder full", "one.xlsx", true, false, false, Goes::Desktop, rollcall::RosterRefused::CannotWrite, "磁盘空间不足"},
      {"read-only folder", "one.xlsx", false, true, false, Goes::Desktop, rollcall::RosterRefused::ReadOnly, ""},
      {"the sample, installed read-only", "DEMO.XLS", false, true, false, Goes::Desktop,
       rollcall::RosterRefused::ReadOnly, ""},
      {"nowhere to write", "one.xlsx", true, false, true, Goes::Nowhere, rollcall::RosterRefused::CannotWrite,
       "磁盘空间不足；所在位置是只读的"},
  };
  for (const Place& p : places) {
    SCOPED_TRACE(p.what);
    Rig r;
    if (auto why = cannot_mount(r.dir.path())) GTEST_SKIP() << *why;
    const bool sample = std::string(p.fixture) == "DEMO.XLS";
    Tmpfs folder(r.dir.file("班级"), 200);
    ASSERT_TRUE(folder.mounted()) << folder.error();
    const std::string path = r.dir.file("班级/") + p.fixture;
    if (sample) {
      const char* bin = std::getenv("SUITE_BIN_DIR");
      ASSERT_NE(bin, nullptr);
      fs::copy_file(std::string(bin) + "/DEMO.XLS", path);
    } else {
      fs::copy_file(fixture(p.fixture), path);
    }
    const std::string bytes = office::test::read_file(path);
    if (p.full) folder.fill();
    if (p.read_only) ASSERT_TRUE(folder.read_only());
    std::optional<Tmpfs> elsewhere;
    if (p.nowhere_else) {
      elsewhere.emplace(r.dir.file("别处"), 64);
      ASSERT_TRUE(elsewhere->mounted());
      fs::create_directories(r.dir.file("别处/桌面"));
      fs::create_directories(r.dir.file("别处/home"));
      ASSERT_TRUE(elsewhere->read_only());
      r.sim.set_desktop_folder(r.dir.file("别处/桌面"));
      ::setenv("HOME", r.dir.file("别处/home").c_str(), 1);
    }

    r.open_and_load(path);
    ASSERT_TRUE(r.open());
    const std::vector<int> picks = r.draw_round();
    ASSERT_FALSE(picks.empty());
    const auto shown = r.boxes();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], kTitle + "|" + rollcall::round_over_notice());
    if (p.goes == Goes::Desktop) {
      // The sample is a legacy workbook: its copy is one too.
      const std::string target = result_in(r, path, r.desktop(), sample ? ".xls" : ".xlsx");
      EXPECT_EQ(shown[1], kTitle + "|" + rollcall::saved_elsewhere_notice(p.why, path, target, p.detail));
      EXPECT_EQ(r.f().ResultElsewhere, target);
      const Cells result = dump(target);
      for (std::size_t i = 0; i < picks.size(); ++i) {
        EXPECT_EQ(result.at("C" + std::to_string(picks[i] + 5)), "n:" + std::to_string(i + 1));
      }
    } else {
      EXPECT_EQ(shown[1], kTitle + "|" + rollcall::not_saved_notice(path, p.detail));
      EXPECT_EQ(r.f().ResultElsewhere, "");
    }
    EXPECT_EQ(r.buttons(), "---E");
    EXPECT_EQ(office::test::read_file(path), bytes);
    r.press(r.f().Command1);
    // Nothing of ours is left in the roster's folder.
    for (const auto& e : fs::directory_iterator(r.dir.file("班级"))) {
      const std::string name = e.path().filename().string();
      EXPECT_TRUE(name == p.fixture || name == "filler") << name;
    }
  }
}

}  // namespace
}  // namespace rollcall_test
