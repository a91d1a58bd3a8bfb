// Prints: time from exec to the toolbar's window being mapped, side by side
// with two yardsticks in alternating rounds: a bare Qt frameless window, and
// the fair anchor, a bare Qt window that draws one Chinese caption in the
// toolbar's font before it is mapped.  The ratios are taken round by round
// and given as medians with their spread.  Also resident memory, and the CPU
// of an idle docked toolbar, the shared libraries each has loaded when its
// window maps, and the size of the program (and of the office engines'
// module it loads on first use).  Run under a display (scripts/bench.sh
// does).
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "bench/common/bench_kit.h"
#include "platform/qt/testing/x11_testkit.h"

using namespace x11_testkit;
using Clock = std::chrono::steady_clock;

namespace {

struct Start {
  double ms = -1;
  double painted_ms = -1;
  long rss = -1;
  int libraries = -1;
};

// The panel colour every contestant paints behind its buttons or caption,
// at a point of the window away from any text.
constexpr Rgb kPanel{236, 238, 243};
constexpr int kPanelX = 268 + 400, kPanelY = 80 + 40;

Start measure(const std::string& program, const std::string& title, bool keep, pid_t* out_pid) {
  const auto t0 = Clock::now();
  // The suite's fontconfig file for every contestant, so the fonts are the same.
  const pid_t pid = run_program(program, {}, {{"FONTCONFIG_FILE", bin_dir() + "/fonts.conf"}});
  Start r;
  const bool mapped = bench_kit::wait_closely([&] {
    for (Window w : find_windows_by_title(title)) {
      if (window_viewable(w)) return true;
    }
    return false;
  }, 20000);
  if (mapped) {
    r.ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    r.libraries = bench_kit::shared_objects(pid);
    // (The bare window paints no panel: it has no painted time.)
    if (program.find("bare_window") == std::string::npos &&
        bench_kit::wait_closely([&] { return pixel_at(kPanelX, kPanelY) == kPanel; }, 20000))
      r.painted_ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
  }
  wait_until([] { return false; }, 300);  // let it settle before reading memory
  r.rss = resident_kib(pid);
  if (keep) {
    *out_pid = pid;
  } else {
    kill_program(pid);
    wait_program(pid, 5000);
  }
  return r;
}

}  // namespace

int main() {
  if (!display_available()) {
    std::printf("no display: skipped\n");
    return 0;
  }
  const bool short_mode = bench_kit::short_mode();
  const int rounds = bench_kit::setting("BENCH_TOOLBAR_ROUNDS", short_mode ? 1 : 12);
  const std::string tools = BENCH_DIR;
  struct Contestant {
    const char* name;
    std::string program, title;
  };
  std::vector<Contestant> contestants{{"Tutorbar", "Tutorbar", "Chalkwise"},
                                      {"bare Qt window", tools + "/bare_window", "bare-window"},
                                      {"Qt window with a caption", tools + "/caption_window", "caption-window"}};
  // Another build's toolbar beside this one (before and after a change).
  if (const char* before = std::getenv("BENCH_TOOLBAR_BEFORE"); before && *before)
    contestants.push_back({"Tutorbar before", std::string(before) + "/Tutorbar", "Chalkwise"});
  std::map<std::string, std::vector<double>> ms, painted, rss, libraries;
  std::vector<double> ratio_bare, ratio_caption, painted_caption, ratio_before, painted_before;
  for (int r = 0; r < rounds; ++r) {
    std::map<std::string, double> got;
    for (std::size_t i = 0; i < contestants.size(); ++i) {
      // Rotate the order from round to round.
      const Contestant& c = contestants[(i + static_cast<std::size_t>(r)) % contestants.size()];
      pid_t unused = -1;
      const Start s = measure(c.program, c.title, false, &unused);
      if (s.ms < 0) {
        std::printf("%s never mapped its window\n", c.name);
        return 1;
      }
      got[c.name] = s.ms;
      got[std::string(c.name) + " painted"] = s.painted_ms;
      ms[c.name].push_back(s.ms);
      if (s.painted_ms > 0) painted[c.name].push_back(s.painted_ms);
      rss[c.name].push_back(static_cast<double>(s.rss));
      libraries[c.name].push_back(s.libraries);
    }
    ratio_bare.push_back(got["Tutorbar"] / got["bare Qt window"]);
    ratio_caption.push_back(got["Tutorbar"] / got["Qt window with a caption"]);
    if (got.count("Tutorbar before")) {
      ratio_before.push_back(got["Tutorbar"] / got["Tutorbar before"]);
      if (got["Tutorbar painted"] > 0 && got["Tutorbar before painted"] > 0)
        painted_before.push_back(got["Tutorbar painted"] / got["Tutorbar before painted"]);
    }
    if (got["Tutorbar painted"] > 0 && got["Qt window with a caption painted"] > 0)
      painted_caption.push_back(got["Tutorbar painted"] / got["Qt window with a caption painted"]);
  }
  std::printf("exec to mapped, %d alternating rounds, medians:\n", rounds);
  for (const Contestant& c : contestants)
    std::printf("  %s: %s ms, resident %s KiB\n", c.name, bench_kit::describe(bench_kit::spread_of(ms[c.name]), "%.1f").c_str(),
                bench_kit::describe(bench_kit::spread_of(rss[c.name]), "%.0f").c_str());
  for (const Contestant& c : contestants)
    std::printf("  %s: %.0f shared libraries loaded when its window maps (median)\n", c.name,
                bench_kit::spread_of(libraries[c.name]).median);
  std::printf("exec to painted (the panel colour on screen), medians:\n");
  for (const Contestant& c : contestants)
    if (painted.count(c.name))
      std::printf("  %s: %s ms\n", c.name, bench_kit::describe(bench_kit::spread_of(painted[c.name]), "%.1f").c_str());
  std::printf("ratios, round by round (both yardsticks bypass the window manager, as the toolbar does):\n");
  std::printf("  mapped, Tutorbar / bare Qt window: %s\n", bench_kit::describe(bench_kit::spread_of(ratio_bare)).c_str());
  if (!ratio_before.empty()) {
    std::printf("  mapped, Tutorbar / Tutorbar before: %s\n", bench_kit::describe(bench_kit::spread_of(ratio_before)).c_str());
    std::printf("  painted, Tutorbar / Tutorbar before: %s\n", bench_kit::describe(bench_kit::spread_of(painted_before)).c_str());
  }
  const bench_kit::Spread mapped = bench_kit::spread_of(ratio_caption), shown = bench_kit::spread_of(painted_caption);
  bench_kit::check_goal("mapped, Tutorbar / Qt window with a caption (the fair anchor)", mapped.median,
                        bench_kit::Goal::AtMost, 1.1, "%.2f", "", "(IQR " + std::to_string(mapped.q1).substr(0, 4) + "-" +
                                                                   std::to_string(mapped.q3).substr(0, 4) + ")");
  bench_kit::check_goal("painted, Tutorbar / Qt window with a caption", shown.n ? shown.median : -1,
                        bench_kit::Goal::AtMost, 1.1, "%.2f", "", "(IQR " + std::to_string(shown.q1).substr(0, 4) + "-" +
                                                                   std::to_string(shown.q3).substr(0, 4) + ")");

  std::printf("program size: Tutorbar %.0f KiB; office engines' module, loaded on first use: %.0f KiB\n",
              bench_kit::file_kib(bin_dir() + "/Tutorbar"), bench_kit::file_kib(bin_dir() + "/engines/libchalkwise_office.so"));

  pid_t bar = -1;
  mouse_move(683, 600);
  measure("Tutorbar", "Chalkwise", true, &bar);
  wait_until([] { return false; }, 2000);  // slide-in done, docked and hidden
  const int idle_s = short_mode ? 2 : 30;
  const double c0 = bench_kit::cpu_ns(bar);
  wait_until([] { return false; }, idle_s * 1000);
  const double c1 = bench_kit::cpu_ns(bar);
  std::printf("idle docked toolbar: %.4f s CPU over %d s = %.4f %% of a core\n", (c1 - c0) / 1e9, idle_s,
              100.0 * (c1 - c0) / 1e9 / idle_s);
  kill_program(bar);
  wait_program(bar, 5000);
  return 0;
}
