// Prints: time from exec to the first fitted paint of Lumenpane for a
// 24-megapixel and a 1-megapixel JPEG side by side with feh (scaled down to
// fit the screen, `feh -.`) and eog in alternating rounds, the ratios round
// by round and the resident memory at that moment; and Lumenpane alone for
// 1-megapixel BMP and GIF files.  The pictures are made here with
// ImageMagick; each has a block of one colour at its centre, which is on
// screen exactly when the fitted picture has been painted.  Medians with
// their spread.  Run under a display (scripts/bench.sh is run under one).
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "bench/common/bench_kit.h"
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
  long pss = -1;
};

// How a viewer is started and which of its windows shows the picture.
struct Viewer {
  std::string name;
  std::string program;
  std::vector<std::string> args_before_path;
  std::function<bool(Window)> picture_window;
  int bottom_bar_px = 0;  // below the picture (Lumenpane's buttons)
};

// The block's colour somewhere along the middle row of the picture's
// window: painted (a side panel may push the picture off the window's centre).
bool shows_centre_block(const Viewer& v, pid_t pid) {
  for (Window w : find_windows_by_pid(pid)) {
    if (!v.picture_window(w) || !window_viewable(w)) continue;
    const auto g = window_geometry(w);
    if (!g || g->width < 50 || g->height < 50) continue;
    const Image row = grab_rect(Rect{g->x, g->y + (g->height - v.bottom_bar_px) / 2, g->width, 1});
    for (int x = 0; x < row.width; x += 4)
      if (centre_colour(row.at(x, 0))) return true;
  }
  return false;
}

Run first_fitted_paint(const Viewer& v, const std::string& path) {
  std::vector<std::string> args = v.args_before_path;
  args.push_back(path);
  const auto t0 = Clock::now();
  const pid_t pid = run_program(v.program, args);
  Run r;
  const bool painted = wait_until([&] { return shows_centre_block(v, pid); }, 30000);
  if (painted) r.ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
  wait_until([] { return false; }, 300);  // settle before reading memory
  r.rss = resident_kib(pid);
  r.pss = bench_kit::pss_kib(pid);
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
  const int rounds = bench_kit::setting("BENCH_PICTURE_ROUNDS", short_mode ? 1 : 10);
  const std::string dir = bench_kit::make_temp_dir("lumenpane-bench");
  struct Case {
    const char* what;
    std::string file;
    int w, h;
    bool with_peers;
    bool small = false;          // the goals: time and memory against feh
    bool beside_toolbar = false;  // as the toolbar starts it, the toolbar running
    const char* setting = "";
  };
  const std::vector<Case> cases = {
      {"24-megapixel JPEG (6000 x 4000)", dir + "/large.jpg", 6000, 4000, true},
      {"1-megapixel JPEG (1200 x 834)", dir + "/one.jpg", 1200, 834, true, true, false, " (alone)"},
      {"1-megapixel JPEG (1200 x 834), the toolbar running", dir + "/one.jpg", 1200, 834, true, true, true,
       " (beside the toolbar, which shares its libraries)"},
      {"1-megapixel BMP (1200 x 834)", dir + "/one.bmp", 1200, 834, false},
      {"1-megapixel GIF (1200 x 834)", dir + "/one.gif", 1200, 834, false},
  };
  for (const Case& c : cases) {
    if (c.beside_toolbar) continue;  // the same file as the one before
    if (!make_picture(c.file, c.w, c.h, !short_mode)) {
      std::printf("%s: could not be made\n", c.what);
      return 1;
    }
  }
  std::vector<Viewer> viewers{
      {"Lumenpane", "Lumenpane", {}, [](Window w) { return window_title(w) == "Prismly"; }, 28}};
  if (auto feh = bench_kit::peer("feh")) {
    viewers.push_back({"feh", *feh, {"-."}, [](Window) { return true; }});
  } else {
    std::printf("feh not installed: peer skipped\n");
  }
  // Another build's viewer beside this one (before and after a change).
  if (const char* before = std::getenv("BENCH_PICTURE_BEFORE"); before && *before)
    viewers.push_back({"Lumenpane before", std::string(before) + "/Lumenpane", {},
                       [](Window w) { return window_title(w) == "Prismly"; }, 28});
  if (auto eog = bench_kit::peer("eog")) {
    // The picture's own window is the one titled with the file's name.
    viewers.push_back({"eog", *eog, {}, [](Window w) { return window_title(w).find(".jpg") != std::string::npos; }});
  } else {
    std::printf("eog not installed: peer skipped\n");
  }

  int status = 0;
  for (const Case& c : cases) {
    pid_t toolbar = -1;
    if (c.beside_toolbar) {
      mouse_move(683, 500);
      toolbar = run_program("Tutorbar");
      if (toolbar < 0 || !wait_until([] { return !find_windows_by_title("Chalkwise").empty(); }, 10000)) {
        std::printf("%s: the toolbar did not come up\n", c.what);
        continue;
      }
      wait_until([] { return false; }, 2000);  // docked
    }
    std::map<std::string, std::vector<double>> ms, rss, pss, ratio, pss_ratio;
    const std::size_t n = c.with_peers ? viewers.size() : 1;
    for (int r = 0; r < rounds && status == 0; ++r) {
      std::map<std::string, double> got;
      for (std::size_t i = 0; i < n; ++i) {
        const Viewer& v = viewers[(i + static_cast<std::size_t>(r)) % n];
        const Run run = first_fitted_paint(v, c.file);
        if (run.ms < 0) {
          std::printf("%s, %s: never painted\n", c.what, v.name.c_str());
          if (v.name == "Lumenpane") status = 1;
          continue;
        }
        got[v.name] = run.ms;
        ms[v.name].push_back(run.ms);
        rss[v.name].push_back(static_cast<double>(run.rss) / 1024.0);
        pss[v.name].push_back(static_cast<double>(run.pss) / 1024.0);
        got[v.name + " pss"] = static_cast<double>(run.pss);
      }
      for (std::size_t i = 1; i < n; ++i)
        if (got.count("Lumenpane") && got.count(viewers[i].name)) {
          ratio[viewers[i].name].push_back(got["Lumenpane"] / got[viewers[i].name]);
          if (got[viewers[i].name + " pss"] > 0)
            pss_ratio[viewers[i].name].push_back(got["Lumenpane pss"] / got[viewers[i].name + " pss"]);
        }
    }
    if (status) break;
    std::printf("exec to first fitted paint, %s, %d rounds:\n", c.what, rounds);
    for (std::size_t i = 0; i < n; ++i) {
      const std::string& name = viewers[i].name;
      if (!ms.count(name)) continue;
      std::printf("  %s: %s ms; resident %s MiB; proportional %s MiB\n", name.c_str(),
                  bench_kit::describe(bench_kit::spread_of(ms[name]), "%.1f").c_str(),
                  bench_kit::describe(bench_kit::spread_of(rss[name]), "%.1f").c_str(),
                  bench_kit::describe(bench_kit::spread_of(pss[name]), "%.1f").c_str());
    }
    for (std::size_t i = 1; i < n; ++i) {
      const std::string& name = viewers[i].name;
      if (!ratio.count(name)) continue;
      const bench_kit::Spread time = bench_kit::spread_of(ratio[name]), memory = bench_kit::spread_of(pss_ratio[name]);
      const double ours = bench_kit::spread_of(rss["Lumenpane"]).median, theirs = bench_kit::spread_of(rss[name]).median;
      std::printf("  resident memory ratio Lumenpane / %s: %.2f\n", name.c_str(), theirs > 0 ? ours / theirs : 0.0);
      if (c.small && name == "feh") {
        bench_kit::check_goal(std::string(c.what) + ", time Lumenpane / feh", time.median, bench_kit::Goal::AtMost, 1.0,
                              "%.2f", "", "(" + bench_kit::describe(time) + ")");
        bench_kit::check_goal(std::string(c.what) + ", PSS Lumenpane / feh" + c.setting, memory.n ? memory.median : -1,
                              bench_kit::Goal::AtMost, 2.0, "%.2f", "", "(" + bench_kit::describe(memory) + ")");
      } else {
        std::printf("  time ratio Lumenpane / %s: %s\n", name.c_str(), bench_kit::describe(time).c_str());
        std::printf("  PSS ratio Lumenpane / %s: %s\n", name.c_str(), bench_kit::describe(memory).c_str());
      }
    }
    if (toolbar > 0) {
      kill_program(toolbar);
      wait_program(toolbar, 5000);
    }
  }
  bench_kit::remove_tree(dir);
  return status;
}
