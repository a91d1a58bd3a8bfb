// Prints: time from exec to Pagewell's prompt window mapped (and to its
// prompt painted), its resident memory and the shared libraries it has
// loaded when its window maps, side by side in one run with the bare Qt
// frameless window the toolbar benchmark uses; and the program's size.  Run
// under a display (scripts/bench.sh does).
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench/common/bench_kit.h"
#include "platform/qt/testing/x11_testkit.h"

using namespace x11_testkit;
using Clock = std::chrono::steady_clock;

namespace {

struct Start {
  double mapped_ms = -1;
  double painted_ms = -1;
  long rss_kib = -1;
  int libraries = -1;
};

// The prompt's blue text at its place in the window (Label4, 2980, 600 twips).
bool prompt_painted(Window w) {
  const auto g = window_geometry(w);
  if (!g) return false;
  const Image img = grab_rect(Rect{g->x + 200, g->y + 40, 290, 19});
  for (std::uint32_t p : img.pixels) {
    if ((p & 0xFF) > 180 && ((p >> 8) & 0xFF) < 80 && ((p >> 16) & 0xFF) < 80) return true;
  }
  return false;
}

Start measure(const std::string& program, const std::string& title, bool prompt,
              const std::map<std::string, std::string>& env) {
  const auto t0 = Clock::now();
  const pid_t pid = run_program(program, {}, env);
  Start r;
  Window shown = 0;
  const bool mapped = bench_kit::wait_closely([&] {
    for (Window w : find_windows_by_title(title)) {
      if (window_viewable(w)) {
        shown = w;
        return true;
      }
    }
    return false;
  }, 20000);
  if (mapped) {
    r.mapped_ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    r.libraries = bench_kit::shared_objects(pid);
  }
  if (mapped && prompt && bench_kit::wait_closely([&] { return prompt_painted(shown); }, 10000))
    r.painted_ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
  wait_until([] { return false; }, 300);  // let it settle before reading memory
  r.rss_kib = resident_kib(pid);
  kill_program(pid);
  wait_program(pid, 5000);
  return r;
}

}  // namespace

int main() {
  if (!display_available()) {
    std::printf("no display: skipped\n");
    return 0;
  }
  const bool short_mode = bench_kit::short_mode();
  const int runs = short_mode ? 1 : 9;
  // A home of its own: no desktop file, so the viewer shows its prompt.
  char tmpl[] = "/tmp/pagewell-bench-XXXXXX";
  const std::string home = mkdtemp(tmpl);
  const std::map<std::string, std::string> env = {{"HOME", home}, {"XDG_CONFIG_HOME", home + "/.config"}};
  const std::string bare = std::string(BENCH_DIR) + "/bare_window";

  std::vector<double> viewer_mapped, viewer_painted, bare_mapped, viewer_libraries, bare_libraries;
  long viewer_rss = -1, bare_rss = -1;
  int status = 0;
  for (int i = 0; i < runs; ++i) {
    // Side by side, alternating, so both meet the same load.
    const Start a = measure("Pagewell", "Leafwell", true, env);
    const Start b = measure(bare, "bare-window", false, env);
    if (a.mapped_ms < 0 || a.painted_ms < 0 || b.mapped_ms < 0) {
      std::printf("a window never showed (Pagewell %.1f / %.1f ms, bare %.1f ms)\n", a.mapped_ms, a.painted_ms,
                  b.mapped_ms);
      status = 1;
      break;
    }
    viewer_mapped.push_back(a.mapped_ms);
    viewer_painted.push_back(a.painted_ms);
    bare_mapped.push_back(b.mapped_ms);
    viewer_libraries.push_back(a.libraries);
    bare_libraries.push_back(b.libraries);
    viewer_rss = a.rss_kib;
    bare_rss = b.rss_kib;
  }
  if (status == 0) {
    const double vm = bench_kit::spread_of(viewer_mapped).median, bm = bench_kit::spread_of(bare_mapped).median;
    std::printf("exec to mapped: Pagewell prompt %.1f ms, bare Qt window %.1f ms, ratio %.2f (median of %d)\n", vm,
                bm, vm / bm, runs);
    std::printf("exec to the prompt painted: Pagewell %.1f ms (median of %d)\n", bench_kit::spread_of(viewer_painted).median, runs);
    std::printf("resident memory: Pagewell %ld KiB, bare Qt window %ld KiB, ratio %.2f\n", viewer_rss, bare_rss,
                static_cast<double>(viewer_rss) / static_cast<double>(bare_rss));
    std::printf("shared libraries loaded when the window maps: Pagewell %.0f, bare Qt window %.0f (median)\n",
                bench_kit::spread_of(viewer_libraries).median, bench_kit::spread_of(bare_libraries).median);
    std::printf("program size: Pagewell %.0f KiB\n", bench_kit::file_kib(bin_dir() + "/Pagewell"));
  }
  std::filesystem::remove_all(home);
  return status;
}
