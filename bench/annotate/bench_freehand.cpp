// Prints what freehand drawing costs per mouse move, the whole program and
// the X server, stroke after stroke over a growing drawing: Tutorbar's
// annotation against gromit-mpx, both driven by the same XTest strokes (five
// handwriting-like waves across the screen, one move every 2 ms).  The
// server's figures are net of the same strokes with no drawing program.
// Each round starts both programs afresh; medians over the rounds.  Also the
// number of rectangles in the surface's shape after each stroke.  Run under
// scripts/with-display.sh; short mode: one round of short strokes.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "annotate/help_text.h"
#include "bench/common/bench_kit.h"
#include "platform/qt/testing/x11_testkit.h"
#include "toolbar/tests/toolbar_driver.h"

using namespace x11_testkit;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kStrokes = 5;

void pause_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

std::optional<Window> viewable_titled(const std::string& title) {
  for (Window w : find_windows_by_title(title))
    if (window_viewable(w)) return w;
  return std::nullopt;
}

struct Point {
  int x, y;
};

Point stroke_point(int stroke, int i, int moves) {
  const double x = 80 + 1200.0 * i / moves;
  const double y = 140 + 115.0 * stroke + 30 * std::sin(x / 25.0 + stroke) + 10 * std::sin(x / 7.0);
  return Point{static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y))};
}

// Waits until the process has used no CPU for a while (it has drawn what it
// was sent), at most deadline_ms.
void wait_quiet(pid_t pid, int deadline_ms) {
  if (pid <= 0) return;
  const auto t0 = Clock::now();
  double last = bench_kit::cpu_ns(pid);
  int quiet_ms = 0;
  while (quiet_ms < 150 && std::chrono::duration<double, std::milli>(Clock::now() - t0).count() < deadline_ms) {
    pause_ms(25);
    const double now = bench_kit::cpu_ns(pid);
    quiet_ms = now - last < 1e6 ? quiet_ms + 25 : 0;  // under 1 ms of CPU in 25 ms
    last = now;
  }
}

struct StrokeCost {
  double program_us = 0, server_us = 0, compositor_us = 0;  // per move
};

// Draws one stroke and returns what it cost per move.
StrokeCost draw_stroke(int stroke, int moves, pid_t pid, pid_t server, pid_t compositor) {
  const Point start = stroke_point(stroke, 0, moves);
  mouse_move(start.x, start.y);
  wait_quiet(pid, 2000);
  const double p0 = pid > 0 ? bench_kit::cpu_ns(pid) : 0, s0 = server > 0 ? bench_kit::cpu_ns(server) : 0;
  const double c0 = compositor > 0 ? bench_kit::cpu_ns(compositor) : 0;
  mouse_press(1);
  const auto t0 = Clock::now();
  for (int i = 1; i <= moves; ++i) {
    std::this_thread::sleep_until(t0 + std::chrono::microseconds(2000 * i));
    const Point p = stroke_point(stroke, i, moves);
    mouse_move(p.x, p.y);
  }
  mouse_release(1);
  wait_quiet(pid, 5000);
  wait_quiet(compositor, 2000);
  const double p1 = pid > 0 ? bench_kit::cpu_ns(pid) : 0, s1 = server > 0 ? bench_kit::cpu_ns(server) : 0;
  const double c1 = compositor > 0 ? bench_kit::cpu_ns(compositor) : 0;
  return StrokeCost{(p1 - p0) / 1000.0 / moves, (s1 - s0) / 1000.0 / moves, (c1 - c0) / 1000.0 / moves};
}

bool answer_help_box() {
  if (!wait_until([] { return viewable_titled(annotate::kHelpTitle).has_value(); }, 10000)) return false;
  return wait_until([] {
    for (Window w : find_windows_by_title(annotate::kHelpTitle)) activate_window(w);
    key_tap("Return");
    return wait_until([] { return !viewable_titled(annotate::kHelpTitle); }, 300);
  }, 10000);
}

// Tutorbar with the annotation in freehand mode; its pid and the surface.
std::optional<std::pair<pid_t, Window>> start_suite(const std::string& program = "Tutorbar") {
  mouse_move(683, 500);
  const pid_t bar = run_program(program);
  if (bar < 0) return std::nullopt;
  auto fail = [&]() -> std::optional<std::pair<pid_t, Window>> {
    kill_program(bar);
    wait_program(bar, 5000);
    return std::nullopt;
  };
  if (!toolbar_driver::bar_at_y(2 - toolbar_driver::kBarHeight, 20000)) return fail();
  if (!toolbar_driver::click_button(2) || !answer_help_box()) return fail();
  mouse_move(683, 500);
  key_press("Control_L");
  key_press("Alt_L");
  key_press("r");
  const bool on = wait_until([] { return viewable_titled("SCRMARKQVN2") && viewable_titled("SCRMARKQVN1"); }, 10000);
  key_release("r");
  key_release("Alt_L");
  key_release("Control_L");
  if (!on) return fail();
  pause_ms(300);
  return std::make_pair(bar, *viewable_titled("SCRMARKQVN2"));
}

pid_t start_gromit(const std::string& exe, const std::string& config_home) {
  {
    std::ofstream ini(config_home + "/gromit-mpx.ini");
    ini << "[General]\nShowIntroOnStartup=false\n";
  }
  const pid_t pid = run_program(exe, {"--active"}, {{"XDG_CONFIG_HOME", config_home}});
  if (pid < 0) return -1;
  const bool up = wait_until([&] {
    for (Window w : find_windows_by_class("gromit-mpx"))
      if (window_viewable(w)) return true;
    return false;
  }, 10000);
  if (!up) {
    kill_program(pid);
    wait_program(pid, 5000);
    return -1;
  }
  pause_ms(1000);
  return pid;
}

// Some red along the last stroke: the program did draw.
bool drew_last_stroke(int moves) {
  int red = 0;
  for (int i = moves / 4; i <= moves; i += moves / 8) {
    const Point p = stroke_point(kStrokes - 1, i, moves);
    const Image img = grab_rect(Rect{p.x - 3, p.y - 3, 7, 7});
    for (int y = 0; y < img.height; ++y)
      for (int x = 0; x < img.width; ++x) {
        const Rgb c = img.at(x, y);
        red += c.r > 150 && c.g < 70 && c.b < 70;
      }
  }
  return red > 0;
}

}  // namespace

int main() {
  if (!display_available()) {
    std::printf("no display: skipped\n");
    return 0;
  }
  const bool short_mode = bench_kit::short_mode();
  const int rounds = bench_kit::setting("BENCH_FREEHAND_ROUNDS", short_mode ? 1 : 10);
  const int moves = bench_kit::setting("BENCH_FREEHAND_MOVES", short_mode ? 60 : 600);
  const pid_t server = bench_kit::x_server_pid();
  if (server < 0) std::printf("X server's process unknown (not under with-display.sh): server figures are zero\n");
  const std::optional<std::string> gromit = bench_kit::peer("gromit-mpx");
  if (!gromit) std::printf("gromit-mpx not installed: peer skipped\n");
  const std::optional<std::string> xcompmgr = bench_kit::peer("xcompmgr");
  if (!xcompmgr) std::printf("xcompmgr not installed: the composited desktop skipped\n");
  const std::string config = bench_kit::make_temp_dir("bench-freehand");

  // One desktop (with a compositor or without): both programs, round after
  // round, each round starting them afresh; what they cost per move.
  auto desktop = [&](const char* label, pid_t compositor) -> int {
    // [subject][stroke] -> per-round figures
    std::map<std::string, std::vector<std::vector<double>>> program, server_net, compositor_net;
    std::vector<std::vector<double>> rects(kStrokes);
    auto slot = [](auto& m, const std::string& k) -> std::vector<std::vector<double>>& {
      auto& v = m[k];
      if (v.empty()) v.resize(kStrokes);
      return v;
    };
    for (int r = 0; r < rounds; ++r) {
      std::vector<StrokeCost> base(kStrokes);
      for (int s = 0; s < kStrokes; ++s) base[s] = draw_stroke(s, moves, -1, server, compositor);
      auto run = [&](const std::string& name, pid_t pid, std::optional<Window> surface) {
        for (int s = 0; s < kStrokes; ++s) {
          const StrokeCost c = draw_stroke(s, moves, pid, server, compositor);
          slot(program, name)[s].push_back(c.program_us);
          slot(server_net, name)[s].push_back(c.server_us - base[s].server_us);
          slot(compositor_net, name)[s].push_back(c.compositor_us - base[s].compositor_us);
          if (surface) rects[s].push_back(bounding_shape_rectangles(*surface));
        }
        if (!drew_last_stroke(moves)) std::printf("  round %d: %s left no red along its last stroke\n", r + 1, name.c_str());
      };
      if (auto suite = start_suite()) {
        run("Tutorbar", suite->first, suite->second);
        kill_program(suite->first);
        wait_program(suite->first, 5000);
      } else {
        std::printf("the annotation did not reach freehand mode\n");
        return 1;
      }
      // Another build's toolbar beside this one (before and after a change).
      if (const char* before = std::getenv("BENCH_FREEHAND_BEFORE"); before && *before) {
        if (auto other = start_suite(std::string(before) + "/Tutorbar")) {
          run("Tutorbar before", other->first, other->second);
          kill_program(other->first);
          wait_program(other->first, 5000);
        } else {
          std::printf("the other build's annotation did not reach freehand mode: left out\n");
        }
      }
      if (gromit) {
        const pid_t peer = start_gromit(*gromit, config);
        if (peer < 0) {
          std::printf("gromit-mpx did not come up: peer skipped\n");
        } else {
          run("gromit-mpx", peer, std::nullopt);
          kill_program(peer);
          wait_program(peer, 5000);
        }
      }
    }
    std::printf("freehand %s, %d rounds of %d strokes x %d moves (one every 2 ms), per move, medians:\n", label, rounds,
                kStrokes, moves);
    for (const auto& [name, per_stroke] : program) {
      for (int s = 0; s < kStrokes; ++s) {
        std::printf("  %s stroke %d: program %s us, X server %s us", name.c_str(), s + 1,
                    bench_kit::describe(bench_kit::spread_of(per_stroke[s]), "%.1f").c_str(),
                    bench_kit::describe(bench_kit::spread_of(server_net[name][s]), "%.1f").c_str());
        if (compositor > 0)
          std::printf(", compositor %s us", bench_kit::describe(bench_kit::spread_of(compositor_net[name][s]), "%.1f").c_str());
        if (name == "Tutorbar") std::printf(", shape %.0f rectangles", bench_kit::spread_of(rects[s]).median);
        std::printf("\n");
      }
    }
    auto med = [&](auto& m, const std::string& n, int s) { return bench_kit::spread_of(m[n][s]).median; };
    const std::string where = std::string(" (") + label + ")";
    if (compositor <= 0) {
      const double p1 = med(program, "Tutorbar", 0), p5 = med(program, "Tutorbar", kStrokes - 1);
      const double s1 = med(server_net, "Tutorbar", 0), s5 = med(server_net, "Tutorbar", kStrokes - 1);
      bench_kit::check_goal("freehand, Tutorbar stroke 5 / stroke 1, program" + where, p1 > 0 ? p5 / p1 : -1,
                            bench_kit::Goal::AtMost, 1.2);
      bench_kit::check_goal("freehand, Tutorbar stroke 5 / stroke 1, X server" + where, s1 > 0 ? s5 / s1 : -1,
                            bench_kit::Goal::AtMost, 1.2);
    }
    auto total = [&](const std::string& n) {
      double t = 0;
      for (int s = 0; s < kStrokes; ++s)
        t += med(program, n, s) + std::max(0.0, med(server_net, n, s)) + std::max(0.0, med(compositor_net, n, s));
      return t;
    };
    if (program.count("Tutorbar before") && total("Tutorbar before") > 0)
      std::printf("  per move, all counted, Tutorbar / Tutorbar before%s: %.3f\n", where.c_str(),
                  total("Tutorbar") / total("Tutorbar before"));
    if (program.count("gromit-mpx")) {
      double ours = 0, theirs = 0;
      for (int s = 0; s < kStrokes; ++s) {
        ours += med(program, "Tutorbar", s) + std::max(0.0, med(server_net, "Tutorbar", s)) +
                std::max(0.0, med(compositor_net, "Tutorbar", s));
        theirs += med(program, "gromit-mpx", s) + std::max(0.0, med(server_net, "gromit-mpx", s)) +
                  std::max(0.0, med(compositor_net, "gromit-mpx", s));
      }
      bench_kit::check_goal(std::string("freehand, Tutorbar / gromit-mpx per move, program + X server") +
                                (compositor > 0 ? " + compositor" : "") + where,
                            theirs > 0 ? ours / theirs : -1, bench_kit::Goal::AtMost, compositor > 0 ? 0.5 : 0.25, "%.3f");
    }
    return 0;
  };

  int status = desktop("without a compositor", -1);
  if (status == 0 && xcompmgr) {
    // Its own complaints about windows that went away are no news here.
    const pid_t compositor = run_program("/bin/sh", {"-c", "exec \"$0\" 2>/dev/null", *xcompmgr});
    if (compositor < 0) {
      std::printf("xcompmgr did not start: the composited desktop skipped\n");
    } else {
      pause_ms(500);
      status = desktop("under xcompmgr", compositor);
      kill_program(compositor);
      wait_program(compositor, 5000);
    }
  }
  bench_kit::remove_tree(config);
  return status;
}
