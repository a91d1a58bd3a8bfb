// Prints: time from exec to the first fitted paint of Lumenpane for a
// 24-megapixel JPEG and for 1-megapixel JPEG, BMP and GIF files, and the
// resident memory with the large picture open.  The pictures are made here
// with ImageMagick; each has a block of one colour at its centre, which is
// on screen exactly when the fitted picture has been painted.  Run under a
// display (scripts/bench.sh is run under one).
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/qt/testing/x11_testkit.h"

using namespace x11_testkit;
using Clock = std::chrono::steady_clock;

namespace {

// A photo-like picture: a gradient with noise, and the centre block.
bool make_picture(const std::string& path, int w, int h, bool noise) {
  const std::string cmd = "convert -size " + std::to_string(w) + "x" + std::to_string(h) +
                          " 'gradient:rgb(40,160,60)-rgb(20,60,160)' " +
                          (noise ? "-attenuate 0.4 +noise Gaussian " : "") + "-fill 'rgb(230,200,20)' -draw 'rectangle " +
                          std::to_string(w * 3 / 8) + "," + std::to_string(h * 3 / 8) + " " +
                          std::to_string(w * 5 / 8) + "," + std::to_string(h * 5 / 8) + "' -quality 90 '" + path + "'";
  return std::system(cmd.c_str()) == 0;
}

bool centre_colour(const Rgb& p) {
  return std::abs(p.r - 230) < 30 && std::abs(p.g - 200) < 30 && std::abs(p.b - 20) < 40;
}

struct Run {
  double ms = -1;
  long rss = -1;
};

Run first_fitted_paint(const std::string& path) {
  const auto t0 = Clock::now();
  const pid_t pid = run_program("Lumenpane", {path});
  Run r;
  std::optional<Window> win;
  const bool painted = wait_until([&] {
    if (!win) {
      for (Window w : find_windows_by_pid(pid))
        if (window_title(w) == "Prismly" && window_viewable(w)) win = w;
      if (!win) return false;
    }
    const auto g = window_geometry(*win);
    if (!g) return false;
    return centre_colour(pixel_at(g->x + g->width / 2, g->y + (g->height - 28) / 2));
  }, 30000);
  if (painted) r.ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
  wait_until([] { return false; }, 300);  // settle before reading memory
  r.rss = resident_kib(pid);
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
  const bool short_mode = std::getenv("SUITE_BENCH_SHORT") != nullptr;
  const int runs = short_mode ? 1 : 5;
  char tmpl[] = "/tmp/lumenpane-bench-XXXXXX";
  const std::string dir = mkdtemp(tmpl);
  struct Case {
    const char* what;
    std::string file;
    int w, h;
  };
  const std::vector<Case> cases = {
      {"24-megapixel JPEG (6000 x 4000)", dir + "/large.jpg", 6000, 4000},
      {"1-megapixel JPEG (1200 x 834)", dir + "/one.jpg", 1200, 834},
      {"1-megapixel BMP (1200 x 834)", dir + "/one.bmp", 1200, 834},
      {"1-megapixel GIF (1200 x 834)", dir + "/one.gif", 1200, 834},
  };
  for (const Case& c : cases) {
    if (!make_picture(c.file, c.w, c.h, !short_mode)) {
      std::printf("%s: could not be made\n", c.what);
      return 1;
    }
  }
  int status = 0;
  for (const Case& c : cases) {
    double sum = 0, best = 1e18;
    long rss = -1;
    for (int i = 0; i < runs; ++i) {
      const Run r = first_fitted_paint(c.file);
      if (r.ms < 0) {
        std::printf("%s: never painted\n", c.what);
        status = 1;
        break;
      }
      sum += r.ms;
      best = std::min(best, r.ms);
      rss = r.rss;
    }
    if (status) break;
    std::printf("exec to first fitted paint, %s: %.1f ms mean, %.1f ms best of %d; resident memory %ld KiB\n", c.what,
                sum / runs, best, runs, rss);
  }
  std::system(("rm -rf '" + dir + "'").c_str());
  return status;
}
