// Prints the idle cost of the suite against gromit-mpx and OpenBoard: CPU of
// the program and of the X server while nothing happens.  The suite is
// Tutorbar docked and hidden with the clock open and the annotation loaded;
// gromit-mpx is loaded and inactive; OpenBoard shows its board.  With
// BENCH_IDLE_BEFORE naming another build's program folder, that build's
// Tutorbar (started under another name, so both can run) is measured the
// same way beside this one.  All are set up once and then measured in
// alternating rounds (the others stopped with SIGSTOP, so the server serves
// only one), with a round of none for the server's own cost, which is
// subtracted.  Medians over the rounds, and the goals: program and server
// together at most 1.5 times OpenBoard's and 0.25 times gromit-mpx's.  Run
// under scripts/with-display.sh (it tells the server's process id); short
// mode: one brief round.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "annotate/help_text.h"
#include "bench/common/bench_kit.h"
#include "platform/qt/testing/x11_testkit.h"
#include "toolbar/tests/toolbar_driver.h"

using namespace x11_testkit;
namespace fs = std::filesystem;

namespace {

void pause_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

bool viewable_titled(const std::string& title) {
  for (Window w : find_windows_by_title(title))
    if (window_viewable(w)) return true;
  return false;
}

// The toolbar of this process (two builds' toolbars may be up at once).
std::optional<Rect> bar_of(pid_t pid) {
  for (Window w : find_windows_by_pid(pid))
    if (window_title(w) == "Chalkwise" && window_viewable(w)) return window_geometry(w);
  return std::nullopt;
}

bool bar_at(pid_t pid, int y) {
  return wait_until([&] {
    const auto g = bar_of(pid);
    return g && g->y == y;
  }, 20000);
}

bool click_button(pid_t pid, int i) {
  mouse_move(683, 1);
  if (!bar_at(pid, 0)) return false;
  click(toolbar_driver::bar_left() + (270 + 180 + 1700 * i + 180) / 15, (480 + 285 + 180) / 15);
  return true;
}

bool titled_of(pid_t pid, const std::string& title) {
  for (Window w : find_windows_by_pid(pid))
    if (window_title(w) == title && window_viewable(w)) return true;
  return false;
}

// Tutorbar docked, clock open, annotation loaded; its pid or -1.
pid_t start_suite(const std::string& program) {
  mouse_move(683, 500);
  const pid_t bar = run_program(program);
  if (bar < 0 || !bar_at(bar, 2 - toolbar_driver::kBarHeight)) return -1;
  if (!click_button(bar, 4)) return -1;  // 时间提醒
  if (!wait_until([&] { return titled_of(bar, "时间提醒"); }, 10000)) return -1;
  if (!click_button(bar, 2)) return -1;  // 屏幕标注: its help box first
  if (!wait_until([&] { return titled_of(bar, annotate::kHelpTitle); }, 10000)) return -1;
  const bool answered = wait_until([&] {
    for (Window w : find_windows_by_pid(bar))
      if (window_title(w) == annotate::kHelpTitle) activate_window(w);
    key_tap("Return");
    return wait_until([&] { return !titled_of(bar, annotate::kHelpTitle); }, 300);
  }, 10000);
  if (!answered) return -1;
  mouse_move(683, 500);
  if (!bar_at(bar, 2 - toolbar_driver::kBarHeight)) return -1;
  return bar;
}

// Waits until a process has come up with a visible window.
bool visible_window_of(pid_t pid) {
  return wait_until([&] {
    for (Window w : find_windows_by_pid(pid))
      if (window_viewable(w)) return true;
    return false;
  }, 20000);
}

pid_t start_gromit(const std::string& exe, const std::string& config_home) {
  {
    std::ofstream ini(config_home + "/gromit-mpx.ini");
    ini << "[General]\nShowIntroOnStartup=false\n";
  }
  const pid_t pid = run_program(exe, {}, {{"XDG_CONFIG_HOME", config_home}});
  if (pid < 0) return -1;
  const bool up = wait_until([&] {
    for (Window w : find_windows_by_class("gromit-mpx"))
      if (window_viewable(w)) return true;
    return false;
  }, 10000);
  return up ? pid : -1;
}

pid_t start_openboard(const std::string& exe, const std::string& home) {
  const pid_t pid = run_program(exe, {}, {{"HOME", home}, {"XDG_CONFIG_HOME", home + "/.config"}});
  return pid >= 0 && visible_window_of(pid) ? pid : -1;
}

struct Cost {
  double program_pct = 0, server_pct = 0;
};

// CPU of `pid` (if any) and of the server over `seconds`, in % of a core.
Cost measure(pid_t pid, pid_t server, int seconds) {
  const auto t0 = std::chrono::steady_clock::now();
  const double p0 = pid > 0 ? bench_kit::cpu_ns(pid) : 0, s0 = server > 0 ? bench_kit::cpu_ns(server) : 0;
  pause_ms(seconds * 1000);
  const double p1 = pid > 0 ? bench_kit::cpu_ns(pid) : 0, s1 = server > 0 ? bench_kit::cpu_ns(server) : 0;
  const double wall_ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
  return Cost{100.0 * (p1 - p0) / wall_ns, 100.0 * (s1 - s0) / wall_ns};
}

// A board over the whole screen would cover everyone else's windows while
// it is not the one measured: it is mapped only for its own rounds.
void show_windows_of(pid_t pid, bool shown) {
  const std::string verb = shown ? "windowmap" : "windowunmap";
  for (Window w : find_windows_by_pid(pid)) {
    if (window_title(w) != "OpenBoard") continue;
    const std::string cmd = "xdotool " + verb + " " + std::to_string(w) + " >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) std::printf("could not %s OpenBoard's window\n", verb.c_str() + 6);
  }
  x11_testkit::sync();
}

}  // namespace

int main() {
  if (!display_available()) {
    std::printf("no display: skipped\n");
    return 0;
  }
  const bool short_mode = bench_kit::short_mode();
  const int rounds = bench_kit::setting("BENCH_IDLE_ROUNDS", short_mode ? 1 : 8);
  const int seconds = bench_kit::setting("BENCH_IDLE_SECONDS", short_mode ? 1 : 10);
  const pid_t server = bench_kit::x_server_pid();
  if (server < 0) std::printf("X server's process unknown (not under with-display.sh): server figures left out\n");
  const std::string scratch = bench_kit::make_temp_dir("bench-idle");

  struct Subject {
    std::string name;
    pid_t pid = -1;
    bool board = false;
  };
  std::vector<Subject> subjects{{"none"}};
  // The other build first: while it is set up, it is the only toolbar.
  if (const char* before = std::getenv("BENCH_IDLE_BEFORE"); before && *before && !short_mode) {
    const std::string copy = scratch + "/before";
    fs::create_directories(copy);
    for (const auto& e : fs::directory_iterator(before))
      if (e.is_regular_file()) fs::copy_file(e.path(), copy + "/" + e.path().filename().string());
    fs::copy(std::string(before) + "/engines", copy + "/engines", fs::copy_options::recursive);
    fs::rename(copy + "/Tutorbar", copy + "/Tutorbar-before");  // its own instance
    const pid_t p = start_suite(copy + "/Tutorbar-before");
    if (p < 0) {
      std::printf("the other build's toolbar did not come up: left out\n");
    } else {
      ::kill(p, SIGSTOP);
      subjects.push_back({"Tutorbar before", p});
    }
  }
  const pid_t suite = start_suite("Tutorbar");
  if (suite < 0) {
    std::printf("the toolbar with clock and annotation did not come up\n");
    return 1;
  }
  subjects.push_back({"Tutorbar", suite});
  if (const auto gromit = bench_kit::peer("gromit-mpx")) {
    const pid_t p = start_gromit(*gromit, scratch);
    if (p > 0) subjects.push_back({"gromit-mpx", p});
    else std::printf("gromit-mpx did not come up: peer skipped\n");
  } else {
    std::printf("gromit-mpx not installed: peer skipped\n");
  }
  if (const auto board = bench_kit::peer("OpenBoard")) {
    fs::create_directories(scratch + "/home");
    const pid_t p = start_openboard(*board, scratch + "/home");
    if (p > 0) subjects.push_back({"OpenBoard", p, true});
    else std::printf("OpenBoard did not come up: peer skipped\n");
  } else {
    std::printf("OpenBoard not installed: peer skipped\n");
  }
  // Past every start-up: the toolbar's start-up count runs for about 22 s.
  pause_ms(short_mode ? 1000 : 25000);
  for (const Subject& s : subjects) {
    if (s.pid > 0) ::kill(s.pid, SIGSTOP);
    if (s.board) show_windows_of(s.pid, false);
  }

  std::map<std::string, std::vector<double>> program, server_net, total;
  for (int r = 0; r < rounds; ++r) {
    std::map<std::string, Cost> got;
    // Alternate the order so no one always follows the same one.
    std::vector<Subject> order = subjects;
    std::rotate(order.begin() + 1, order.begin() + 1 + r % (order.size() - 1), order.end());
    for (const Subject& s : order) {
      if (s.board) show_windows_of(s.pid, true);
      if (s.pid > 0) ::kill(s.pid, SIGCONT);
      pause_ms(short_mode ? 300 : 2000);  // catch up on what the stop delayed
      got[s.name] = measure(s.pid, server, seconds);
      if (s.pid > 0) ::kill(s.pid, SIGSTOP);
      if (s.board) show_windows_of(s.pid, false);
    }
    for (const Subject& s : subjects) {
      if (s.pid <= 0) continue;
      const double net = got[s.name].server_pct - got["none"].server_pct;
      program[s.name].push_back(got[s.name].program_pct);
      server_net[s.name].push_back(net);
      total[s.name].push_back(got[s.name].program_pct + std::max(0.0, net));
    }
    server_net["none"].push_back(got["none"].server_pct);
  }
  for (const Subject& s : subjects) {
    if (s.pid <= 0) continue;
    ::kill(s.pid, SIGCONT);
    kill_program(s.pid);
    wait_program(s.pid, 5000);
  }

  auto median = [](const std::vector<double>& v) { return bench_kit::spread_of(v).median; };
  std::printf("idle, %d rounds of %d s, %% of a core, medians:\n", rounds, seconds);
  std::printf("  X server on its own: %s\n", bench_kit::describe(bench_kit::spread_of(server_net["none"]), "%.4f").c_str());
  for (const Subject& s : subjects) {
    if (s.pid <= 0) continue;
    std::printf("  %s: program %s\n", s.name.c_str(), bench_kit::describe(bench_kit::spread_of(program[s.name]), "%.4f").c_str());
    if (server > 0)
      std::printf("  %s: X server's extra %s\n", s.name.c_str(),
                  bench_kit::describe(bench_kit::spread_of(server_net[s.name]), "%.4f").c_str());
    std::printf("  %s: program + X server %s\n", s.name.c_str(),
                bench_kit::describe(bench_kit::spread_of(total[s.name]), "%.4f").c_str());
  }
  const double ours = median(total["Tutorbar"]);
  if (total.count("Tutorbar before") && median(total["Tutorbar before"]) > 0)
    std::printf("  Tutorbar / Tutorbar before: %.2f\n", ours / median(total["Tutorbar before"]));
  if (total.count("OpenBoard") && median(total["OpenBoard"]) > 0)
    bench_kit::check_goal("idle, program + X server, Tutorbar / OpenBoard", ours / median(total["OpenBoard"]),
                          bench_kit::Goal::AtMost, 1.5);
  if (total.count("gromit-mpx") && median(total["gromit-mpx"]) > 0)
    bench_kit::check_goal("idle, program + X server, Tutorbar / gromit-mpx", ours / median(total["gromit-mpx"]),
                          bench_kit::Goal::AtMost, 0.25);
  bench_kit::remove_tree(scratch);
  return 0;
}
