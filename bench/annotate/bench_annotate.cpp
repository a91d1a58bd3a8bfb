// Prints figures of the annotation on the real backend: CPU of the idle
// hotkey polling, the time to switch between see-through and capture, and
// freehand drawing at 1000 mouse moves a second over an already busy
// surface (time from each move to its pixels and shape being at the X
// server, CPU), and taking a stroke back over it.  --short or
// SUITE_BENCH_SHORT=1: a quick pass.  Without a display it runs itself
// under a private Xvfb + openbox.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "bench/common/bench_kit.h"
#include "annotate/annotation_forms.h"
#include "platform/qt/qt_platform.h"
#include "platform/qt/testing/x11_testkit.h"
#include "runtime/session.h"

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

double cpu_seconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

struct Stats {
  double median = 0, p99 = 0, worst = 0;
};
Stats stats_of(std::vector<double> v) {
  Stats s;
  if (v.empty()) return s;
  std::sort(v.begin(), v.end());
  s.median = v[v.size() / 2];
  s.p99 = v[std::min(v.size() - 1, static_cast<std::size_t>(std::ceil(v.size() * 0.99)) - 1)];
  s.worst = v.back();
  return s;
}

// The real platform with scripted keys and message boxes answered at once;
// it also keeps the event sinks of the views so moves can be fed in exactly
// as the backend delivers them.
class BenchPlatform : public platform::Platform {
 public:
  explicit BenchPlatform(platform_qt::QtPlatform& real) : real_(real) {}
  std::set<int> keys;
  std::map<std::string, platform::ViewEvents*> sinks;

  platform::SizePx screen_size_px() const override { return real_.screen_size_px(); }
  double twips_per_pixel_x() const override { return real_.twips_per_pixel_x(); }
  double twips_per_pixel_y() const override { return real_.twips_per_pixel_y(); }
  platform::PointPx cursor_pos_px() const override { return real_.cursor_pos_px(); }
  std::optional<platform::ScreenPixels> capture_screen_px() override { return real_.capture_screen_px(); }
  // Asks the server like the real thing does (the cost being measured),
  // then answers from the script.
  bool key_down(int vk) const override {
    (void)real_.key_down(vk);
    return keys.count(vk) != 0;
  }
  std::uint64_t key_presses(int vk) const override { return keys.count(vk); }
  std::unique_ptr<platform::View> create_view(const platform::ViewSpec& view_spec, platform::ViewEvents& events) override {
    sinks[view_spec.caption] = &events;
    return real_.create_view(view_spec, events);
  }
  TimerId start_timer(int ms, std::function<void()> f) override { return real_.start_timer(ms, std::move(f)); }
  void stop_timer(TimerId id) override { real_.stop_timer(id); }
  void process_pending_events() override { real_.process_pending_events(); }
  int run_event_loop() override { return real_.run_event_loop(); }
  void quit(int code) override { real_.quit(code); }
  platform::MessageResult message_box(const platform::MessageBoxRequest& r) override {
    ++boxes;
    return r.buttons == platform::MessageButtons::YesNo ? platform::MessageResult::No : platform::MessageResult::Ok;
  }
  std::optional<std::string> open_file_dialog(const platform::OpenFileRequest&) override { return std::nullopt; }
  bool start_program(const std::string&, const std::vector<std::string>&) override { return false; }
  bool show_help(const std::string&) override { return false; }
  std::string program_folder() const override { return real_.program_folder(); }
  std::string command_line() const override { return {}; }
  bool previous_instance() override { return false; }
  bool process_running(const std::string& n) const override { return real_.process_running(n); }
  std::string desktop_folder() const override { return real_.desktop_folder(); }
  bool file_exists(const std::string& p, platform::FileKinds k) const override { return real_.file_exists(p, k); }
  platform::LocalTime now() const override { return real_.now(); }
  std::int64_t monotonic_ms() const override { return real_.monotonic_ms(); }
  std::shared_ptr<platform::Picture> load_picture(const std::string& p) override { return real_.load_picture(p); }
  std::unique_ptr<platform::Sound> open_sound(const std::string& p) override { return real_.open_sound(p); }
  void report_unhandled_error(const std::string& what) override { real_.report_unhandled_error(what); }

  int boxes = 0;

 private:
  platform_qt::QtPlatform& real_;
};

class BenchToolbar : public runtime::Form, public common::ToolbarLink {
 public:
  explicit BenchToolbar(runtime::Session& s) : Form(s, "Form1") { Timer1.Interval(2500); }
  runtime::Timer Timer1{*this, "Timer1"};
  std::int16_t flag = 0;
  runtime::Timer& Form1_Timer1() override { return Timer1; }
  std::int16_t& ScrMarkLoaded() override { return flag; }
};

platform::MouseEvent mouse(platform::MouseKind kind, double x, double y, int held) {
  platform::MouseEvent e;
  e.kind = kind;
  e.button = kind == platform::MouseKind::Move ? 0 : platform::kLeftButton;
  e.buttons_held = held;
  e.x_px = x;
  e.y_px = y;
  return e;
}

}  // namespace

int main(int argc, char** argv) {
  bool short_mode = std::getenv("SUITE_BENCH_SHORT") != nullptr;
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--short") == 0) short_mode = true;
  if (!x11_testkit::display_available()) {
    if (std::getenv("BENCH_ANNOTATE_NESTED")) {
      std::fprintf(stderr, "bench_annotate: no X display\n");
      return 1;
    }
    ::setenv("BENCH_ANNOTATE_NESTED", "1", 1);
    std::vector<char*> args{const_cast<char*>(WITH_DISPLAY_SCRIPT)};
    for (int i = 0; i < argc; ++i) args.push_back(argv[i]);
    args.push_back(nullptr);
    ::execv(WITH_DISPLAY_SCRIPT, args.data());
    std::perror("bench_annotate: with-display.sh");
    return 1;
  }

  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  auto setting = [](const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::atoi(v) : fallback;
  };
  const int idle_s = setting("BENCH_ANNOTATE_IDLE_S", short_mode ? 2 : 60);
  const int pre_drawn = std::max(40, setting("BENCH_ANNOTATE_SEGMENTS", short_mode ? 1000 : 10000));
  const int moves_per_s = 1000;
  const int move_s = short_mode ? 1 : 10;
  const int switches = short_mode ? 20 : 200;

  platform_qt::QtPlatform real(argc, argv);
  BenchPlatform plat(real);
  runtime::Session session(plat);
  runtime::FormRef<BenchToolbar> toolbar{[&] { return std::make_unique<BenchToolbar>(session); }};
  std::unique_ptr<annotate::AnnotationForms> forms;
  session.start([&] {
    toolbar->Show();
    toolbar->Hide();
    forms = std::make_unique<annotate::AnnotationForms>(session, *toolbar);
    forms->FScrM1.Load();
    forms->FScrM2.Load();
  });
  annotate::FScrM1& m1 = *forms->FScrM1;
  const platform::SizePx screen = plat.screen_size_px();
  std::printf("screen %dx%d, %s\n", screen.width, screen.height, short_mode ? "short mode" : "full run");

  // ---- idle: the 100 ms polling with no key down.
  {
    for (int i = 0; i < 5; ++i) plat.process_pending_events();
    const double c0 = cpu_seconds();
    const auto t0 = Clock::now();
    plat.start_timer(idle_s * 1000, [&] { plat.quit(0); });
    plat.run_event_loop();
    const double wall = ms_since(t0) / 1000.0, cpu = cpu_seconds() - c0;
    std::printf("idle polling: %.1f s, CPU %.3f s\n", wall, cpu);
    bench_kit::check_goal("idle polling, % of a core", 100.0 * cpu / wall, bench_kit::Goal::AtMost, 0.1, "%.3f", " %");
  }

  // ---- into freehand mode through the hotkey timer.
  auto hold = [&](std::set<int> keys, const std::function<bool()>& done) {
    plat.keys = std::move(keys);
    const auto t0 = Clock::now();
    while (!done() && ms_since(t0) < 5000) plat.process_pending_events();
    plat.keys.clear();
    return done();
  };
  const std::set<int> free_keys{annotate::kVkLeftCtrl, annotate::kVkLeftAlt, annotate::kVkFree};
  if (!hold(free_keys, [&] { return m1.FreeMode == 1 && m1.Visible(); })) {
    std::fprintf(stderr, "bench_annotate: freehand mode did not start\n");
    return 1;
  }

  // ---- mode switch: capture <-> see-through, each until the server has it.
  {
    std::vector<double> to_key, to_capture;
    for (int i = 0; i < switches; ++i) {
      auto t0 = Clock::now();
      session.dispatch([&] { m1.ColourKeyMode(); });
      real.sync_with_server();
      to_key.push_back(ms_since(t0));
      t0 = Clock::now();
      session.dispatch([&] { m1.CaptureMode(); });
      real.sync_with_server();
      to_capture.push_back(ms_since(t0));
    }
    const Stats a = stats_of(to_key), b = stats_of(to_capture);
    std::printf("switch to see-through: median %.3f ms, worst %.3f ms (%d switches)\n", a.median, a.worst, switches);
    std::printf("switch to capture:     median %.3f ms, worst %.3f ms\n", b.median, b.worst);
    bench_kit::check_goal("switch to capture, worst", b.worst, bench_kit::Goal::AtMost, 1, "%.3f", " ms");
  }

  platform::ViewEvents* overlay = plat.sinks["SCRMARKQVN1"];
  if (!overlay) {
    std::fprintf(stderr, "bench_annotate: overlay view not found\n");
    return 1;
  }
  auto feed = [&](const platform::MouseEvent& e) { overlay->on_mouse(e); };

  // ---- a busy surface: rows of handwriting-like waves over the screen,
  // one stroke per row, about 5 px per segment.
  const int w = screen.width, h = screen.height;
  {
    const auto t0 = Clock::now();
    const int per_row = (w - 40) / 5;
    int drawn = 0;
    for (int row = 0; drawn < pre_drawn; ++row) {
      const double base = 20 + (row * 37) % (h - 40);
      auto at = [&](int k) {
        const double x = 20 + k * 5.0;
        return std::pair<double, double>{x, base + 9 * std::sin(x / 13.0 + row) + 4 * std::sin(x / 5.0)};
      };
      feed(mouse(platform::MouseKind::Move, at(0).first, at(0).second, 0));
      feed(mouse(platform::MouseKind::Down, at(0).first, at(0).second, platform::kLeftButton));
      for (int k = 1; k <= per_row && drawn < pre_drawn; ++k, ++drawn) {
        feed(mouse(platform::MouseKind::Move, at(k).first, at(k).second, platform::kLeftButton));
        if (drawn % 100 == 0) plat.process_pending_events();
        if (drawn % 1000 == 999 && std::getenv("BENCH_ANNOTATE_VERBOSE")) {
          real.sync_with_server();
          std::printf("  %d segments after %.0f ms\n", drawn + 1, ms_since(t0));
        }
      }
      feed(mouse(platform::MouseKind::Up, at(per_row).first, at(per_row).second, 0));
    }
    plat.process_pending_events();
    real.sync_with_server();
    std::printf("drew %d segments in %.0f ms\n", pre_drawn, ms_since(t0));
    feed(mouse(platform::MouseKind::Down, w / 2.0, h / 2.0, platform::kLeftButton));
  }

  // ---- measured: 1000 moves a second, each followed to the server.
  {
    const int n = moves_per_s * move_s;
    std::vector<double> latency;
    latency.reserve(static_cast<std::size_t>(n));
    int late = 0;
    const double c0 = cpu_seconds();
    const auto t0 = Clock::now();
    const double budget_ms = move_s * 3000.0 + 5000;
    int delivered = 0;
    for (int i = 0; i < n && ms_since(t0) < budget_ms; ++i, ++delivered) {
      const double due_ms = i * 1000.0 / moves_per_s;
      while (ms_since(t0) < due_ms) {
        plat.process_pending_events();
        if (ms_since(t0) < due_ms - 0.2) ::usleep(100);
      }
      if (ms_since(t0) > due_ms + 16) ++late;
      // A slow loop over the middle of the screen: about 1 px per move.
      const double x = w / 2.0 + 300 * std::sin(i / 300.0), y = h / 2.0 + 200 * std::sin(i / 170.0);
      const auto e0 = Clock::now();
      feed(mouse(platform::MouseKind::Move, x, y, platform::kLeftButton));
      plat.process_pending_events();  // the paint and the shape
      real.sync_with_server();
      latency.push_back(ms_since(e0));
    }
    const double wall = ms_since(t0) / 1000.0, cpu = cpu_seconds() - c0;
    const Stats s = stats_of(latency);
    if (delivered < n) std::printf("freehand: gave up after %.0f s with %d of %d moves delivered\n", budget_ms / 1000, delivered, n);
    std::printf("freehand, %d moves at %d/s over %d pre-drawn segments: move to server median %.3f ms, p99 %.3f ms, "
                "worst %.3f ms\n",
                delivered, moves_per_s, pre_drawn, s.median, s.p99, s.worst);
    bench_kit::check_goal("freehand move to server, worst", s.worst, bench_kit::Goal::AtMost, 16, "%.3f", " ms");
    std::printf("  took %.2f s for %.2f s of moves, %d moves started more than 16 ms late; CPU %.1f %% of a core\n",
                wall, static_cast<double>(move_s), late, 100.0 * cpu / wall);
    feed(mouse(platform::MouseKind::Up, 0, 0, 0));
  }

  // ---- taking back.  Z on a short stroke over the busy surface: the work
  // of the tick that handles it, to the server.  And drawing the whole
  // record again (what follows the save notice): a full repaint, then every
  // line kept since.
  {
    annotate::FScrM2& surface = *forms->FScrM2;
    const int lines = pre_drawn + moves_per_s * move_s;
    std::vector<double> undo;
    for (int i = 0; i < 5; ++i) {
      const double y = h / 2.0 + 10 * i;
      feed(mouse(platform::MouseKind::Down, w / 2.0, y, platform::kLeftButton));
      const std::uint64_t from = surface.transient_mark();
      for (int k = 1; k <= 50; ++k) feed(mouse(platform::MouseKind::Move, w / 2.0 + 2 * k, y, platform::kLeftButton));
      feed(mouse(platform::MouseKind::Up, w / 2.0 + 100, y, 0));
      plat.process_pending_events();
      real.sync_with_server();
      plat.keys = {annotate::kVkLeftCtrl, annotate::kVkLeftAlt, annotate::kVkUndo};
      const auto t0 = Clock::now();
      double work = -1;
      while (work < 0 && ms_since(t0) < 5000) {
        const auto c0 = Clock::now();
        plat.process_pending_events();
        if (!surface.transient_drawn_between(from, surface.transient_mark())) {
          plat.process_pending_events();  // the paint and the shape
          real.sync_with_server();
          work = ms_since(c0);
        }
      }
      plat.keys.clear();
      // A tick with the keys up, so the next press is a new one.
      const auto up = Clock::now();
      while (ms_since(up) < 150) plat.process_pending_events();
      if (work >= 0) undo.push_back(work);
    }
    const Stats u = stats_of(undo);
    std::printf("Z on a 50-segment stroke over %d recorded lines: median %.2f ms, worst %.2f ms (%zu of 5 undone)\n",
                lines, u.median, u.worst, undo.size());
    std::vector<double> redraw;
    for (int i = 0; i < 5; ++i) {
      const auto t0 = Clock::now();
      session.dispatch([&] { surface.redraw_transient(); });
      plat.process_pending_events();
      real.sync_with_server();
      redraw.push_back(ms_since(t0));
    }
    const Stats r = stats_of(redraw);
    std::printf("the whole record drawn again (%d lines): median %.1f ms, worst %.1f ms\n", lines, r.median, r.worst);
  }

  // A look at the screen: the last stroke is there.
  plat.process_pending_events();
  real.sync_with_server();
  int red = 0;
  const x11_testkit::Image img = x11_testkit::grab_screen();
  for (int y = 0; y < img.height; y += 2)
    for (int x = 0; x < img.width; x += 2) {
      const x11_testkit::Rgb c = img.at(x, y);
      red += c.r > 200 && c.g < 60 && c.b < 60;
    }
  std::printf("red pixels on screen (every 4th sampled): %d\n", red);

  session.dispatch([&] {
    forms->FScrM1.Unload();
    forms->FScrM2.Unload();
    toolbar.Unload();
  });
  return 0;
}
