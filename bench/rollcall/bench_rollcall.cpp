// Prints, for a 300-student roster as a plain .xlsx, a protected .xlsx in
// each scheme (Agile, Standard), an .xls and a protected .xls (the
// embedded engine) and the same .xls through LibreOffice (the setting
// xls_engine = libreoffice), with the real Tutorbar
// under a display:
// - from the 动态播放 click that loads the roster to the first animated
//   student on screen (the name box leaves its "?");
// - from the round's last 随机点名 click to the saved workbook on disk (the
//   file replaced: a new inode);
// and the animation's pace, ticks counted from the screen, with the window
// still and while it is dragged by its title bar.  Rosters are made by
// openpyxl and LibreOffice.  Run under a display (scripts/bench.sh is run
// under one); SUITE_BENCH_SHORT=1 runs each case once, SUITE_BENCH_RUNS=N
// N times (default 5), SUITE_BENCH_ROLLCALL_ONLY=TEXT only the cases whose
// file name holds TEXT (plain, agile, standard, legacy, office) and no pace.
//
// The per-user office profile template lives in a cache folder of the
// run's own: the first opening through LibreOffice makes it (the first a
// teacher ever does), the later ones start from it.  That first one is
// shown apart.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "bench/common/bench_kit.h"
#include "office/xlsx/xlsx_workbook.h"
#include "office/tests/test_support.h"
#include "rollcall/tests/rollcall_driver.h"
#include "rollcall/tests/roster_files.h"
#include "toolbar/tests/toolbar_driver.h"

namespace fs = std::filesystem;
using namespace x11_testkit;
using rollcall_driver::Box;
using rollcall_driver::Button;
using rollcall_driver::RollCall;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kDraws = 3;  // of 300: the save writes the whole roster anyway

double ms_since(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

// Polls `done` every 0.2 ms (finer than the test kit's wait) until deadline_ms.
template <class F>
bool poll(F done, int deadline_ms) {
  const auto end = Clock::now() + std::chrono::milliseconds(deadline_ms);
  while (Clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return done();
}

ino_t inode_of(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

struct Toolbar {
  Toolbar(const std::map<std::string, std::string>& env) {
    pid = run_program("Tutorbar", {}, env);
    ok = pid > 0 && toolbar_driver::bar_at_y(2 - toolbar_driver::kBarHeight);
  }
  ~Toolbar() {
    if (pid > 0) {
      kill_program(pid);
      wait_program(pid, 10000);
    }
  }
  pid_t pid = -1;
  bool ok = false;
};

struct Round {
  double first_name_ms = -1;
  double save_ms = -1;
};

// One opening of the roll call from the toolbar: the roster chosen, the
// timed 动态播放, a round of kDraws draws with the last one timed.
Round one_round(const std::map<std::string, std::string>& env, const std::string& path) {
  Round result;
  Toolbar bar(env);
  if (!bar.ok) return result;
  RollCall rc(bar.pid);
  if (!toolbar_driver::click_button(3) || !rc.shown() || !rc.buttons_become("E--E")) return result;
  mouse_move(683, 700);
  const Image question = rc.box(Box::Name);
  if (!rc.choose(path) || !rc.buttons_become("-E-E")) return result;
  const Rect name = rc.box_rect(Box::Name);
  const Rect play = rc.button_rect(Button::Play);
  mouse_move(play.x + play.width / 2, play.y + play.height / 2);
  wait_until([] { return false; }, 300);  // let the pointer's arrival settle
  const auto t0 = Clock::now();
  click(play.x + play.width / 2, play.y + play.height / 2);
  if (!poll([&] { return grab_rect(name).pixels != question.pixels; }, 10000)) return result;
  result.first_name_ms = ms_since(t0);

  for (int i = 1; i <= kDraws; ++i) {
    if (i > 1) {
      if (!rc.press_when_enabled(Button::Play, "--EE")) return result;
    } else if (!rc.buttons_become("--EE")) {
      return result;
    }
    const Rect draw = rc.button_rect(Button::Draw);
    if (i < kDraws) {
      if (!rc.press_when_enabled(Button::Draw, "-E-E")) return result;
      continue;
    }
    const ino_t before = inode_of(path);
    mouse_move(draw.x + draw.width / 2, draw.y + draw.height / 2);
    wait_until([] { return false; }, 300);
    const auto t1 = Clock::now();
    click(draw.x + draw.width / 2, draw.y + draw.height / 2);
    if (!poll([&] { return inode_of(path) != before && inode_of(path) != 0; }, 20000)) return result;
    result.save_ms = ms_since(t1);
  }
  rc.answer_notice();
  return result;
}

struct Pace {
  int ticks = 0;
  int moved_px = 0;  // how far the window went from where it started
  double elapsed_ms = 0, median_ms = 0, worst_ms = 0;
};

// Counts the animation's ticks for `ms` from changes of the name box,
// optionally while the window is dragged by its title bar to and fro.
Pace pace(const RollCall& rc, int ms, bool drag) {
  Pace p;
  std::vector<double> changes;
  const auto t0 = Clock::now();
  // The window found once: looking it up walks every window of the display.
  const auto found = rc.window();
  if (!found) return p;
  const Window window = *found;
  const auto client = window_geometry(window);
  if (!client) return p;
  const Rect box = rc.box_rect(Box::Name);
  auto box_at = [&](const Rect& c) { return Rect{box.x - client->x + c.x, box.y - client->y + c.y, box.width, box.height}; };
  const int grip_x = client->x + client->width / 2, grip_y = client->y - 10;
  if (drag) {
    mouse_move(grip_x, grip_y);
    mouse_press(1);
  }
  Image last;
  int step = 0;
  while (ms_since(t0) < ms) {
    if (drag) {
      // A hand's pace: 2 px every 4 ms, 100 px one way, then back.
      const int phase = (step / 50) % 2 == 0 ? step % 50 : 50 - step % 50;
      mouse_move(grip_x + 2 * phase, grip_y + phase);
      ++step;
    }
    const auto before = window_geometry(window);
    const Image now = before ? grab_rect(box_at(*before)) : Image{};
    const auto after = window_geometry(window);
    if (!before || !after || !(*before == *after)) continue;  // moved while grabbing
    p.moved_px = std::max(p.moved_px, std::abs(before->x - client->x) + std::abs(before->y - client->y));
    if (!last.pixels.empty() && now.pixels != last.pixels) changes.push_back(ms_since(t0));
    last = now;
    std::this_thread::sleep_for(std::chrono::milliseconds(drag ? 4 : 1));
  }
  if (drag) mouse_release(1);
  p.elapsed_ms = changes.size() > 1 ? changes.back() - changes.front() : 0;
  p.ticks = static_cast<int>(changes.size());
  std::vector<double> gaps;
  for (std::size_t i = 1; i < changes.size(); ++i) gaps.push_back(changes[i] - changes[i - 1]);
  if (!gaps.empty()) {
    std::sort(gaps.begin(), gaps.end());
    p.median_ms = gaps[gaps.size() / 2];
    p.worst_ms = gaps.back();
  }
  return p;
}

void print_pace(const char* what, const Pace& p) {
  const double per_tick = p.ticks > 1 ? p.elapsed_ms / (p.ticks - 1) : 0;
  std::printf("animation %s: %d changes of the name over %.0f ms, %.2f ms a tick on average, median %.1f ms, "
              "longest gap %.1f ms; the window went up to %d px from its place\n",
              what, p.ticks, p.elapsed_ms, per_tick, p.median_ms, p.worst_ms, p.moved_px);
}

}  // namespace

int main() {
  if (!display_available()) {
    std::printf("no display: skipped\n");
    return 0;
  }
  const bool short_mode = bench_kit::short_mode();
  const char* runs_env = std::getenv("SUITE_BENCH_RUNS");
  const int runs = short_mode ? 1 : runs_env && std::atoi(runs_env) > 0 ? std::atoi(runs_env) : 5;
  const char* only_env = std::getenv("SUITE_BENCH_ROLLCALL_ONLY");
  const std::string only = only_env ? only_env : "";
  office::test::TempDir dir;
  std::map<std::string, std::string> env{{"XDG_CONFIG_HOME", dir.file("config")},
                                         {"XDG_CACHE_HOME", dir.file("cache")}};
  // The same user, with every .xls sent to the office.
  std::map<std::string, std::string> office_env = env;
  office_env["XDG_CONFIG_HOME"] = dir.file("config-office");
  fs::create_directories(dir.file("config-office/chalkwise"));
  office::test::write_file(dir.file("config-office/chalkwise/settings.ini"), "xls_engine = libreoffice\n");
  const std::string source = dir.file("source.xlsx");
  rollcall_test::make_roster(source, 300, kDraws);
  struct Case {
    const char* what;
    std::string file, password;
    bool through_office = false;
  };
  // Protected rosters come in both schemes: Agile as the spreadsheet
  // application and our own saves write it (100000 SHA-512 rounds to the
  // key), Standard as LibreOffice writes it (50000 SHA-1 rounds).
  std::vector<Case> cases = {{"plain .xlsx", "plain.xlsx", "-"},
                             {"protected .xlsx (Agile)", "protected-agile.xlsx", "582qwt"},
                             {"protected .xlsx (Standard)", "protected-standard.xlsx", "582qwt"},
                             {".xls", "legacy.xls", "-"},
                             {"protected .xls", "protected-legacy.xls", "582qwt"},
                             {".xls through LibreOffice", "office-legacy.xls", "-", true}};
  fs::copy_file(source, dir.file(cases[0].file));
  office::test::write_file(dir.file(cases[1].file),
                           office::xlsx::protect_package(office::test::read_file(source), cases[1].password));
  const bool have_office = fs::exists("/usr/lib/libreoffice/program/soffice");
  if (have_office) {
    for (std::size_t i = 2; i < cases.size(); ++i) {
      rollcall_test::convert_roster(source, dir.file(cases[i].file), cases[i].password);
    }
  } else {
    cases.resize(2);
    std::printf("no LibreOffice: the Standard-protected and .xls cases are skipped\n");
  }
  std::map<std::string, double> first_median, save_median;

  int status = 0;
  for (const Case& c : cases) {
    if (!only.empty() && std::string(c.file).find(only) == std::string::npos) continue;
    std::vector<double> first, save;
    // The first office start of a user (no profile template yet), shown
    // apart and not counted in the medians.
    const bool office_case = c.through_office;
    for (int i = office_case ? -1 : 0; i < runs; ++i) {
      const std::string path = dir.file("run-" + std::to_string(i + 1) + "-" + c.file);
      fs::copy_file(dir.file(c.file), path, fs::copy_options::overwrite_existing);
      const Round r = one_round(office_case ? office_env : env, path);
      if (r.first_name_ms < 0 || r.save_ms < 0) {
        std::printf("%s: the round did not complete\n", c.what);
        status = 1;
        break;
      }
      if (i < 0) {
        std::printf("300 students, %s, the user's first office start: 动态播放 click to first animated name "
                    "%.1f ms; last 随机点名 click to saved workbook %.1f ms\n",
                    c.what, r.first_name_ms, r.save_ms);
        std::fflush(stdout);
        continue;
      }
      first.push_back(r.first_name_ms);
      save.push_back(r.save_ms);
    }
    if (first.empty()) continue;
    std::printf("  first animated name, run by run (ms):");
    for (double v : first) std::printf(" %.0f", v);
    std::printf("\n");
    std::sort(first.begin(), first.end());
    std::sort(save.begin(), save.end());
    std::printf("300 students, %s: 动态播放 click to first animated name %.1f ms median (best %.1f, worst %.1f); "
                "last 随机点名 click to saved workbook %.1f ms median (best %.1f, worst %.1f); %d runs\n",
                c.what, first[first.size() / 2], first.front(), first.back(), save[save.size() / 2], save.front(),
                save.back(), static_cast<int>(first.size()));
    first_median[c.file] = first[first.size() / 2];
    save_median[c.file] = save[save.size() / 2];
  }
  // The .xls cases beside the plain .xlsx one.
  if (first_median.count("plain.xlsx")) {
    const double plain = first_median["plain.xlsx"];
    for (const Case& c : cases) {
      if (!c.file.ends_with(".xls") || !first_median.count(c.file)) continue;
      std::printf("%s: first animated name %.2fx the plain .xlsx (goal for the embedded engine: at most 1.5x); "
                  "click to saved file %.1f ms, %.1f ms more than the plain .xlsx (the save alone: bench_workbook)\n",
                  c.what, first_median[c.file] / plain, save_median[c.file], save_median[c.file] - save_median["plain.xlsx"]);
    }
  }

  // The pace of the animation, still and dragged.
  if (only.empty()) {
    Toolbar bar(env);
    RollCall rc(bar.pid);
    const std::string path = dir.file("pace.xlsx");
    fs::copy_file(source, path, fs::copy_options::overwrite_existing);
    if (bar.ok && toolbar_driver::click_button(3) && rc.shown() && rc.buttons_become("E--E") && rc.choose(path) &&
        rc.buttons_become("-E-E")) {
      rc.press(Button::Play);
      if (rc.buttons_become("--EE")) {
        const int ms = short_mode ? 1000 : 5000;
        print_pace("with the window still", pace(rc, ms, false));
        print_pace("while the window is dragged", pace(rc, ms, true));
      } else {
        status = 1;
      }
    } else {
      std::printf("pace: the roll call did not start\n");
      status = 1;
    }
  }
  return status;
}
