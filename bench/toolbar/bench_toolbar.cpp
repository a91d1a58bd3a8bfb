// Prints: time from exec to the toolbar's window being mapped, resident
// memory, side by side with a bare Qt frameless window; CPU used by an idle
// docked toolbar.  Run under a display (scripts/bench.sh does).
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/qt/testing/x11_testkit.h"

using namespace x11_testkit;
using Clock = std::chrono::steady_clock;

namespace {

struct Start {
  double ms = -1;
  long rss = -1;
};

Start measure(const std::string& program, const std::string& title, bool keep, pid_t* out_pid) {
  const auto t0 = Clock::now();
  const pid_t pid = run_program(program);
  Start r;
  const bool mapped = wait_until([&] {
    for (Window w : find_windows_by_title(title)) {
      if (window_viewable(w)) return true;
    }
    return false;
  }, 20000);
  if (mapped) r.ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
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

int main(int argc, char** argv) {
  const bool short_mode = std::getenv("SUITE_BENCH_SHORT") != nullptr;
  const int runs = short_mode ? 1 : 5;
  const std::string bare = std::string(BENCH_DIR) + "/bare_window";
  double sum_bar = 0, sum_bare = 0;
  long rss_bar = 0, rss_bare = 0;
  for (int i = 0; i < runs; ++i) {
    pid_t unused;
    Start a = measure("Tutorbar", "Chalkwise", false, &unused);
    Start b = measure(bare, "bare-window", false, &unused);
    sum_bar += a.ms;
    sum_bare += b.ms;
    rss_bar = a.rss;
    rss_bare = b.rss;
  }
  std::printf("exec to mapped: Tutorbar %.1f ms, bare Qt window %.1f ms, ratio %.2f (mean of %d)\n", sum_bar / runs,
              sum_bare / runs, sum_bar / sum_bare, runs);
  std::printf("resident memory: Tutorbar %ld KiB, bare Qt window %ld KiB, ratio %.2f\n", rss_bar, rss_bare,
              static_cast<double>(rss_bar) / static_cast<double>(rss_bare));

  pid_t bar = -1;
  mouse_move(683, 600);
  measure("Tutorbar", "Chalkwise", true, &bar);
  wait_until([] { return false; }, 2000);  // slide-in done, docked and hidden
  const int idle_s = short_mode ? 2 : 30;
  const double c0 = cpu_seconds(bar);
  wait_until([] { return false; }, idle_s * 1000);
  const double c1 = cpu_seconds(bar);
  std::printf("idle docked toolbar: %.3f s CPU over %d s = %.3f %% of a core\n", c1 - c0, idle_s,
              100.0 * (c1 - c0) / idle_s);
  kill_program(bar);
  wait_program(bar, 5000);
  (void)argc;
  (void)argv;
  return 0;
}
