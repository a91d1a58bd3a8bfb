// Prints: time from exec of `Pagewell FILE.docx` to the page visible in its
// frame, side by side in one run with LibreOffice alone opening the same
// file to its page visible; resident memory of the viewer, of the office
// showing its page, of the office it keeps started for the next opening, and
// of LibreOffice alone.  The document is made by LibreOffice at run time; its
// first line is pure red, so the page is told from an office's own chrome.
// Both offices start from a profile that has done one run (Pagewell's
// per-user template, and a copy of it for LibreOffice alone), as a teacher's
// would.  Run under a display (scripts/bench.sh does).
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "bench/common/bench_kit.h"
#include "platform/qt/testing/x11_testkit.h"

using namespace x11_testkit;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

namespace {

const char* kOffice = "/usr/lib/libreoffice/program/soffice.bin";

int red_pixels(const Rect& r) {
  const Image img = grab_rect(r);
  int n = 0;
  for (std::uint32_t p : img.pixels) n += ((p >> 16) & 0xFF) > 200 && ((p >> 8) & 0xFF) < 60 && (p & 0xFF) < 60;
  return n;
}

int green_pixels(const Rect& r) {
  const Image img = grab_rect(r);
  int n = 0;
  for (std::uint32_t p : img.pixels) n += ((p >> 16) & 0xFF) < 60 && ((p >> 8) & 0xFF) > 160 && (p & 0xFF) < 60;
  return n;
}

// The large red first line: thousands of pixels of it (an office's own
// icons have a few red ones).
constexpr int kPageVisiblePixels = 1000;

std::optional<Window> viewer_window() {
  for (Window w : find_windows_by_title("Leafwell"))
    if (window_viewable(w)) return w;
  return std::nullopt;
}

struct ViewerRun {
  double page_ms = -1;
  double reopen_ms = -1;  // Return in 打开's dialog to the next page visible
  long viewer_kib = -1, office_kib = -1, spare_kib = -1;
};

// 打开, the path typed into the dialog and Return; on a loaded machine the
// field's completion popup may take some keys, and the path is typed again.
// The time of the Return that closed the dialog, or nothing.
std::optional<Clock::time_point> open_through_dialog(const Rect& client, const std::string& path) {
  TextTyping typing(path);
  if (!typing.ok()) return std::nullopt;
  auto dialogs = [] {
    std::vector<Window> out;
    for (Window w : find_windows_by_title("打开"))
      if (window_viewable(w)) out.push_back(w);
    return out;
  };
  if (!wait_until([&] {
        click(client.x + (3480 + 300) / 15, client.y + (5250 + 172) / 15);
        return wait_until([&] { return !dialogs().empty(); }, 2000);
      }, 15000))
    return std::nullopt;
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (attempt > 0) {
      if (dialogs().size() > 1) key_tap("Return");  // the "file not found" warning
      wait_until([&] { return dialogs().size() <= 1; }, 3000);
      key_press("Control_L");
      key_tap("a");
      key_release("Control_L");
    }
    if (!dialogs().empty()) activate_window(dialogs().front());
    typing.type();
    const auto pressed = Clock::now();
    key_tap("Return");
    if (wait_until([&] { return dialogs().empty(); }, 5000)) return pressed;
  }
  return std::nullopt;
}

// Pagewell FILE: exec to the red line inside the frame (Frame2 below the
// title strip: client (8, 28), 700 x 318 px).
ViewerRun run_viewer(const std::string& file, const std::string& next_file,
                     const std::map<std::string, std::string>& env, bool exit_by_button) {
  ViewerRun r;
  const auto t0 = Clock::now();
  const pid_t pid = run_program("Pagewell", {file}, env);
  std::optional<Window> w;
  const bool seen = wait_until([&] {
    if (!w) w = viewer_window();
    if (!w) return false;
    const auto g = window_geometry(*w);
    return g && red_pixels(Rect{g->x + 8, g->y + 28, 700, 318}) >= kPageVisiblePixels;
  }, 60000);
  if (seen) r.page_ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
  // The next opening's office starts right after the page shows: let it.
  wait_until([] { return false; }, 2500);
  r.viewer_kib = resident_kib(pid);
  const auto offices = children_of(pid, "soffice.bin");
  if (!offices.empty()) r.office_kib = resident_kib(offices.front());
  if (offices.size() > 1) r.spare_kib = resident_kib(offices.back());
  // The next document through 打开: its office has been started meanwhile.
  if (!next_file.empty() && w) {
    const auto g = window_geometry(*w);
    const auto returned = g ? open_through_dialog(*g, next_file) : std::nullopt;
    if (returned &&
        wait_until([&] { return green_pixels(Rect{g->x + 8, g->y + 28, 700, 318}) >= kPageVisiblePixels; }, 60000))
      r.reopen_ms = std::chrono::duration<double, std::milli>(Clock::now() - *returned).count();
  }
  if (exit_by_button && w) {
    // 退出 (5940, 5250, 600 x 345 twips): ends the offices cleanly, which
    // leaves the first one's profile as the template.
    const auto g = window_geometry(*w);
    if (g) click(g->x + (5940 + 300) / 15, g->y + (5250 + 172) / 15);
    if (!wait_program(pid, 15000)) kill_program(pid);
  } else {
    kill_program(pid);
  }
  wait_program(pid, 10000);
  return r;
}

struct AloneRun {
  double page_ms = -1;
  long kib = -1;
};

// LibreOffice alone with a private copy of a used profile: exec to the red
// line anywhere on the screen.
AloneRun run_alone(const std::string& file, const fs::path& profile_template, const fs::path& work) {
  AloneRun r;
  const fs::path profile = work / "alone-profile";
  std::error_code ec;
  fs::remove_all(profile, ec);
  fs::copy(profile_template, profile, fs::copy_options::recursive, ec);
  const Rect screen = screen_rect();
  const auto t0 = Clock::now();
  const pid_t pid = run_program(kOffice, {"--norestore", "--nologo", "-env:UserInstallation=file://" + profile.string(),
                                          file});
  if (wait_until([&] { return red_pixels(screen) >= kPageVisiblePixels; }, 60000))
    r.page_ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
  wait_until([] { return false; }, 2500);
  r.kib = resident_kib(pid);
  kill_program(pid, SIGKILL);
  wait_program(pid, 10000);
  fs::remove_all(profile, ec);
  return r;
}

}  // namespace

int main() {
  if (!display_available()) {
    std::printf("no display: skipped\n");
    return 0;
  }
  if (!fs::exists(kOffice)) {
    std::printf("LibreOffice is not installed: skipped\n");
    return 0;
  }
  const bool short_mode = bench_kit::short_mode();
  const int runs = short_mode ? 1 : 7;
  char tmpl[] = "/tmp/pagewell-writer-bench-XXXXXX";
  const fs::path work = mkdtemp(tmpl);
  fs::create_directories(work / "home" / "Desktop");
  const std::map<std::string, std::string> env = {{"HOME", (work / "home").string()},
                                                  {"XDG_CONFIG_HOME", (work / "home" / ".config").string()},
                                                  {"XDG_CACHE_HOME", (work / "cache").string()}};
  const std::string maker = std::string(BENCH_SOURCE_DIR) + "/office/tests/tools/make_writer_docs.py";
  const int made = std::system(("/usr/bin/python3 '" + maker + "' '" + (work / "docs").string() + "'").c_str());
  const std::string file = (work / "docs" / "first_line_red.docx").string();
  int status = 0;
  if (made != 0 || !fs::exists(file)) {
    std::printf("could not make the document\n");
    status = 1;
  }

  // One run first, ended with 退出, makes the per-user profile template.
  // Alone in its folder, so the dialog has nothing to complete it into.
  fs::create_directories(work / "next");
  std::error_code copy_ec;
  fs::copy_file(work / "docs" / "first_line_green.docx", work / "next" / "green.docx", copy_ec);
  const std::string next_file = (work / "next" / "green.docx").string();
  if (status == 0) run_viewer(file, "", env, true);
  const fs::path profile_template = work / "cache" / "chalkwise" / "writer-profile";
  if (status == 0 && !fs::exists(profile_template / "user")) {
    std::printf("the viewer left no profile template\n");
    status = 1;
  }

  std::vector<double> viewer_ms, reopen_ms, alone_ms;
  ViewerRun last_viewer;
  AloneRun last_alone;
  for (int i = 0; i < runs && status == 0; ++i) {
    // Side by side, alternating, so both meet the same load.
    const ViewerRun v = run_viewer(file, next_file, env, false);
    const AloneRun a = run_alone(file, profile_template, work);
    if (v.page_ms < 0 || v.reopen_ms < 0 || a.page_ms < 0) {
      std::printf("run %d: a page never showed (Pagewell %.0f ms, then %.0f ms; LibreOffice alone %.0f ms)\n", i + 1, v.page_ms,
                  v.reopen_ms, a.page_ms);
      status = 1;
      break;
    }
    viewer_ms.push_back(v.page_ms);
    reopen_ms.push_back(v.reopen_ms);
    alone_ms.push_back(a.page_ms);
    last_viewer = v;
    last_alone = a;
  }
  if (status == 0) {
    const double vm = bench_kit::spread_of(viewer_ms).median, am = bench_kit::spread_of(alone_ms).median;
    std::printf("exec to the page visible: Pagewell FILE.docx %.0f ms, LibreOffice alone %.0f ms, ratio %.2f "
                "(median of %d)\n",
                vm, am, vm / am, runs);
    std::printf("  of which Pagewell's own start-up delay before it opens (five 200 ms ticks): about 1000 ms; "
                "after it: %.0f ms\n",
                vm - 1000);
    const double rm = bench_kit::spread_of(reopen_ms).median;
    std::printf("打开 of the next document, Return in the dialog to its page visible: Pagewell %.0f ms, "
                "ratio to LibreOffice alone %.2f (median of %d)\n",
                rm, rm / am, runs);
    std::printf("resident memory: Pagewell %ld KiB, its office showing the page %ld KiB, "
                "the office kept started for the next opening %ld KiB; LibreOffice alone %ld KiB\n",
                last_viewer.viewer_kib, last_viewer.office_kib, last_viewer.spare_kib, last_alone.kib);
    std::printf("  Pagewell with the office showing the page: %.2f times LibreOffice alone\n",
                static_cast<double>(last_viewer.viewer_kib + last_viewer.office_kib) / last_alone.kib);
  }
  std::error_code ec;
  fs::remove_all(work, ec);
  return status;
}
