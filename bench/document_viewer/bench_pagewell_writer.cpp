// Prints, side by side in one run with LibreOffice alone on the same files:
// - exec of `Pagewell FILE.docx` to the page visible in its frame, and how
//   long after Timer2's fifth tick (1 s after the window showed) that was,
//   against LibreOffice alone from exec to the same page visible;
// - 打开 of a second document, from Return in the dialog to its page
//   visible, against LibreOffice opening a second document into its running
//   instance (a second `soffice.bin FILE` that hands it over), from exec;
// - memory while one page is shown: every process of ours (the viewer, its
//   offices, their helpers) against every process of LibreOffice alone, as
//   resident (RSS, pages shared between processes counted in each) and as
//   proportional set size (PSS, each shared page divided among its users).
// The documents are made by LibreOffice at run time; their first line is
// pure red (green for the second), so a page is told from an office's own
// chrome.  Both offices start from a profile that has done one run
// (Pagewell's per-user template, and a copy of it for LibreOffice alone), as
// a teacher's would.  Run under a display (scripts/bench.sh does).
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

double ms_since(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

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

// The large coloured first line: thousands of pixels of it (an office's own
// icons have a few such ones).
constexpr int kPageVisiblePixels = 1000;

std::optional<Window> viewer_window() {
  for (Window w : find_windows_by_title("Leafwell"))
    if (window_viewable(w)) return w;
  return std::nullopt;
}

// Frame2 below the title strip: client (8, 28), 700 x 318 px.
Rect frame_of(const Rect& client) { return Rect{client.x + 8, client.y + 28, 700, 318}; }

// Memory of a process and all its descendants, KiB.
struct Memory {
  long rss_kib = 0, pss_kib = 0;
  int processes = 0;
};

long pss_kib(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
  std::string key;
  long value = 0;
  while (in >> key) {
    if (key == "Pss:" && in >> value) return value;
    in.ignore(1 << 12, '\n');
  }
  return 0;
}

void add_tree(pid_t pid, Memory& m) {
  m.rss_kib += std::max(0L, resident_kib(pid));
  m.pss_kib += pss_kib(pid);
  ++m.processes;
  for (pid_t child : children_of(pid)) add_tree(child, m);
}

Memory memory_of(pid_t root) {
  Memory m;
  add_tree(root, m);
  return m;
}

struct ViewerRun {
  double page_ms = -1;
  double after_tick_ms = 0;  // page visible after the fifth tick (window shown + 1000 ms)
  double reopen_ms = -1;     // Return in 打开's dialog to the next page visible
  Memory memory;             // while the first page is shown
  int offices_while_shown = 0;
};

// 打开, the path typed into the dialog and Return, each once; the time of
// the Return, or nothing when the dialog did not take the path.
std::optional<Clock::time_point> open_through_dialog(const Rect& client, const std::string& path) {
  TextTyping typing(file_dialog_text(path));
  if (!typing.ok()) return std::nullopt;
  auto dialog = []() -> std::optional<Window> {
    for (Window w : find_windows_by_title("打开"))
      if (window_viewable(w)) return w;
    return std::nullopt;
  };
  click(client.x + (3480 + 300) / 15, client.y + (5250 + 172) / 15);
  if (!wait_until([&] { return dialog().has_value(); }, 10000) || !focus_window(*dialog())) return std::nullopt;
  typing.type();
  const auto pressed = Clock::now();
  key_tap("Return");
  if (!wait_until([&] { return !dialog().has_value(); }, 10000)) return std::nullopt;
  return pressed;
}

ViewerRun run_viewer(const std::string& file, const std::string& next_file,
                     const std::map<std::string, std::string>& env, bool exit_by_button) {
  ViewerRun r;
  const auto t0 = Clock::now();
  const pid_t pid = run_program("Pagewell", {file}, env);
  std::optional<Window> w;
  double window_ms = -1;
  const bool seen = wait_until([&] {
    if (!w) {
      w = viewer_window();
      if (w) window_ms = ms_since(t0);
    }
    if (!w) return false;
    const auto g = window_geometry(*w);
    return g && red_pixels(frame_of(*g)) >= kPageVisiblePixels;
  }, 60000);
  if (seen) {
    r.page_ms = ms_since(t0);
    r.after_tick_ms = r.page_ms - (window_ms + 1000);
  }
  // Whatever the viewer does after the page shows, done.
  wait_until([] { return false; }, 2500);
  r.memory = memory_of(pid);
  r.offices_while_shown = static_cast<int>(children_of(pid, "soffice.bin").size());
  if (!next_file.empty() && w) {
    const auto g = window_geometry(*w);
    const auto returned = g ? open_through_dialog(*g, next_file) : std::nullopt;
    if (returned && wait_until([&] { return green_pixels(frame_of(*g)) >= kPageVisiblePixels; }, 60000))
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
  double second_ms = -1;  // exec of the second `soffice.bin FILE` to its page visible
  Memory memory;          // while the first page is shown
};

// LibreOffice alone with a private copy of a used profile: exec to the red
// line anywhere on the screen, then a second document handed to it.
AloneRun run_alone(const std::string& file, const std::string& next_file, const fs::path& profile_template,
                   const fs::path& work) {
  AloneRun r;
  const fs::path profile = work / "alone-profile";
  std::error_code ec;
  fs::remove_all(profile, ec);
  fs::copy(profile_template, profile, fs::copy_options::recursive, ec);
  const Rect screen = screen_rect();
  const std::string installation = "-env:UserInstallation=file://" + profile.string();
  const auto t0 = Clock::now();
  const pid_t pid = run_program(kOffice, {"--norestore", "--nologo", installation, file});
  if (wait_until([&] { return red_pixels(screen) >= kPageVisiblePixels; }, 60000)) r.page_ms = ms_since(t0);
  wait_until([] { return false; }, 2500);
  r.memory = memory_of(pid);
  if (!next_file.empty() && r.page_ms >= 0) {
    const auto t1 = Clock::now();
    const pid_t second = run_program(kOffice, {"--norestore", "--nologo", installation, next_file});
    if (wait_until([&] { return green_pixels(screen) >= kPageVisiblePixels; }, 60000)) r.second_ms = ms_since(t1);
    if (!wait_program(second, 5000)) kill_program(second, SIGKILL);
    wait_program(second, 5000);
  }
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
  // The next document alone in its folder, so the dialog has nothing to
  // complete it into.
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

  std::vector<double> viewer_ms, after_tick_ms, reopen_ms, alone_ms, second_ms;
  ViewerRun last_viewer;
  AloneRun last_alone;
  for (int i = 0; i < runs && status == 0; ++i) {
    // Side by side, alternating, so both meet the same load.
    const ViewerRun v = run_viewer(file, next_file, env, false);
    const AloneRun a = run_alone(file, next_file, profile_template, work);
    if (v.page_ms < 0 || v.reopen_ms < 0 || a.page_ms < 0 || a.second_ms < 0) {
      std::printf("run %d: a page never showed (Pagewell %.0f ms, then %.0f ms; LibreOffice alone %.0f ms, "
                  "then %.0f ms)\n",
                  i + 1, v.page_ms, v.reopen_ms, a.page_ms, a.second_ms);
      status = 1;
      break;
    }
    viewer_ms.push_back(v.page_ms);
    after_tick_ms.push_back(v.after_tick_ms);
    reopen_ms.push_back(v.reopen_ms);
    alone_ms.push_back(a.page_ms);
    second_ms.push_back(a.second_ms);
    last_viewer = v;
    last_alone = a;
  }
  if (status == 0) {
    const auto median = [](const std::vector<double>& v) { return bench_kit::spread_of(v).median; };
    const double vm = median(viewer_ms), am = median(alone_ms);
    std::printf("exec to the page visible: Pagewell FILE.docx %.0f ms, LibreOffice alone %.0f ms, ratio %.2f "
                "(median of %d)\n",
                vm, am, vm / am, runs);
    std::printf("  Pagewell's page after Timer2's fifth tick (its window shown + 1000 ms): %.0f ms "
                "(median; the window shows its loading line until then)\n",
                median(after_tick_ms));
    const double rm = median(reopen_ms), sm = median(second_ms);
    std::printf("a second document to its page visible: Pagewell 打开 (Return in the dialog) %.0f ms, "
                "LibreOffice into its running instance (exec) %.0f ms, ratio %.2f (median of %d)\n",
                rm, sm, rm / sm, runs);
    const Memory& pm = last_viewer.memory;
    const Memory& lm = last_alone.memory;
    std::printf("memory while one page is shown: Pagewell's %d processes (%d offices) RSS %ld KiB, PSS %ld KiB; "
                "LibreOffice alone's %d RSS %ld KiB, PSS %ld KiB\n",
                pm.processes, last_viewer.offices_while_shown, pm.rss_kib, pm.pss_kib, lm.processes, lm.rss_kib,
                lm.pss_kib);
    std::printf("  Pagewell against LibreOffice alone: %.2f times by RSS, %.2f times by PSS\n",
                static_cast<double>(pm.rss_kib) / lm.rss_kib, static_cast<double>(pm.pss_kib) / lm.pss_kib);
  }
  std::error_code ec;
  fs::remove_all(work, ec);
  return status;
}
