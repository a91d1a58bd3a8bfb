// Prints the idle cost of the suite against gromit-mpx: CPU of the program
// and of the X server while nothing happens.  The suite is Tutorbar docked
// and hidden with the clock open and the annotation loaded; the peer is
// gromit-mpx loaded and inactive.  Both are set up once and then measured in
// alternating rounds (the other one stopped with SIGSTOP, so the server
// serves only one), with a round of neither for the server's own cost, which
// is subtracted.  Medians over the rounds.  Run under scripts/with-display.sh
// (it tells the server's process id); short mode: one brief round.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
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

namespace {

void pause_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

bool viewable_titled(const std::string& title) {
  for (Window w : find_windows_by_title(title))
    if (window_viewable(w)) return true;
  return false;
}

// Tutorbar docked, clock open, annotation loaded; its pid or -1.
pid_t start_suite() {
  mouse_move(683, 500);
  const pid_t bar = run_program("Tutorbar");
  if (bar < 0 || !toolbar_driver::bar_at_y(2 - toolbar_driver::kBarHeight, 20000)) return -1;
  if (!toolbar_driver::click_button(4)) return -1;  // 时间提醒
  if (!wait_until([] { return viewable_titled("时间提醒"); }, 10000)) return -1;
  if (!toolbar_driver::click_button(2)) return -1;  // 屏幕标注: its help box first
  if (!wait_until([] { return viewable_titled(annotate::kHelpTitle); }, 10000)) return -1;
  const bool answered = wait_until([] {
    for (Window w : find_windows_by_title(annotate::kHelpTitle)) activate_window(w);
    key_tap("Return");
    return wait_until([] { return !viewable_titled(annotate::kHelpTitle); }, 300);
  }, 10000);
  if (!answered) return -1;
  mouse_move(683, 500);
  // The clock flies in for about 1.2 s; the toolbar docks again.
  if (!toolbar_driver::bar_at_y(2 - toolbar_driver::kBarHeight, 20000)) return -1;
  pause_ms(1500);
  return bar;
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
  if (!up) return -1;
  pause_ms(1500);
  return pid;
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

}  // namespace

int main() {
  if (!display_available()) {
    std::printf("no display: skipped\n");
    return 0;
  }
  const bool short_mode = bench_kit::short_mode();
  const int rounds = bench_kit::setting("BENCH_IDLE_ROUNDS", short_mode ? 1 : 10);
  const int seconds = bench_kit::setting("BENCH_IDLE_SECONDS", short_mode ? 1 : 10);
  const pid_t server = bench_kit::x_server_pid();
  if (server < 0) std::printf("X server's process unknown (not under with-display.sh): server figures left out\n");

  const pid_t suite = start_suite();
  if (suite < 0) {
    std::printf("the toolbar with clock and annotation did not come up\n");
    return 1;
  }
  const std::optional<std::string> gromit = bench_kit::peer("gromit-mpx");
  const std::string config = bench_kit::make_temp_dir("bench-idle");
  pid_t peer = -1;
  if (!gromit) {
    std::printf("gromit-mpx not installed: peer skipped\n");
  } else if ((peer = start_gromit(*gromit, config)) < 0) {
    std::printf("gromit-mpx did not come up: peer skipped\n");
  }

  struct Subject {
    const char* name;
    pid_t pid;
  };
  std::vector<Subject> subjects{{"none", -1}, {"Tutorbar", suite}};
  if (peer > 0) subjects.push_back({"gromit-mpx", peer});
  for (const Subject& s : subjects)
    if (s.pid > 0) ::kill(s.pid, SIGSTOP);

  std::map<std::string, std::vector<double>> program, server_net;
  for (int r = 0; r < rounds; ++r) {
    std::map<std::string, Cost> got;
    // Alternate the order so neither side always follows the other.
    std::vector<Subject> order = subjects;
    if (r % 2) std::reverse(order.begin() + 1, order.end());
    for (const Subject& s : order) {
      if (s.pid > 0) ::kill(s.pid, SIGCONT);
      pause_ms(short_mode ? 300 : 1000);  // catch up on what the stop delayed
      got[s.name] = measure(s.pid, server, seconds);
      if (s.pid > 0) ::kill(s.pid, SIGSTOP);
    }
    for (const Subject& s : subjects) {
      if (s.pid <= 0) continue;
      program[s.name].push_back(got[s.name].program_pct);
      server_net[s.name].push_back(got[s.name].server_pct - got["none"].server_pct);
    }
    server_net["none"].push_back(got["none"].server_pct);
  }
  for (const Subject& s : subjects)
    if (s.pid > 0) ::kill(s.pid, SIGCONT);

  std::printf("idle, %d rounds of %d s, %% of a core, medians:\n", rounds, seconds);
  std::printf("  X server on its own: %s\n", bench_kit::describe(bench_kit::spread_of(server_net["none"]), "%.4f").c_str());
  for (const Subject& s : subjects) {
    if (s.pid <= 0) continue;
    std::printf("  %s: program %s\n", s.name, bench_kit::describe(bench_kit::spread_of(program[s.name]), "%.4f").c_str());
    if (server > 0)
      std::printf("  %s: X server's extra %s\n", s.name,
                  bench_kit::describe(bench_kit::spread_of(server_net[s.name]), "%.4f").c_str());
  }
  if (peer > 0) {
    const double ours = bench_kit::spread_of(program["Tutorbar"]).median;
    const double theirs = bench_kit::spread_of(program["gromit-mpx"]).median;
    std::printf("  program ratio Tutorbar / gromit-mpx: %.2f (goal at most 0.5; Tutorbar at most 0.05 %%)\n",
                theirs > 0 ? ours / theirs : 0.0);
  }
  kill_program(suite);
  wait_program(suite, 5000);
  if (peer > 0) {
    kill_program(peer);
    wait_program(peer, 5000);
  }
  bench_kit::remove_tree(config);
  return 0;
}
