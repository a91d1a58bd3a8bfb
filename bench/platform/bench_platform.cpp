// Costs of the Qt backend's hot paths on a real X server: switching the
// annotation overlay between see-through and capture mode (the hotkey tick
// does it), and one key-state poll.  Prints median, 99th percentile and worst.
// SUITE_BENCH_SHORT=1 (or --benchmark_min_time=...) runs a quick pass.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/key_poll.h"
#include "platform/qt/qt_platform.h"

namespace {

using namespace platform;
using Clock = std::chrono::steady_clock;

struct NullEvents : ViewEvents {
  void on_mouse(const MouseEvent&) override {}
  void on_geometry_changed(const RectPx&) override {}
  void on_close_requested() override {}
};

void report(const char* name, std::vector<double> us) {
  std::sort(us.begin(), us.end());
  const auto at = [&](double q) { return us[std::min(us.size() - 1, static_cast<std::size_t>(q * (us.size() - 1)))]; };
  std::printf("%-52s n=%-6zu median %8.1f us   p99 %8.1f us   worst %8.1f us\n", name, us.size(), at(0.5), at(0.99),
              us.back());
}

double time_us(const std::function<void()>& f) {
  const auto t0 = Clock::now();
  f();
  return std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
  bool short_run = std::getenv("SUITE_BENCH_SHORT") != nullptr;
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--benchmark_min_time", 20) == 0) short_run = true;
  if (!std::getenv("DISPLAY")) {
    std::printf("bench_platform: no X display, skipped (run under scripts/with-display.sh)\n");
    return 0;
  }
  int qt_argc = 1;
  char* qt_argv[] = {argv[0], nullptr};
  platform_qt::QtPlatform qt(qt_argc, qt_argv);
  const int rounds = short_run ? 50 : 2000;

  // The overlay as the annotation uses it: full screen, white key, a few
  // rectangles and a freehand stroke drawn on it.
  const SizePx screen = qt.screen_size_px();
  NullEvents events;
  ViewSpec view_spec;
  view_spec.management = WindowManagement::Bypass;
  auto overlay = qt.create_view(view_spec, events);
  overlay->set_geometry({0, 0, screen.width, screen.height});
  DisplayList content{DisplayItem{FillRectItem{{0, 0, screen.width, screen.height}, 0xFFFFFF}, {}}};
  for (int i = 0; i < 17; ++i) {
    ShapeItem s;
    s.rect = {40 + 70 * i, 100 + 20 * i, 60, 40};
    s.border_colour = 0x0000FF;
    s.border_width_px = 2;
    content.push_back(DisplayItem{s, {}});
  }
  for (int i = 0; i < 200; ++i) {
    LineItem l;
    l.from = {300 + 3 * i, 500 + (i % 20)};
    l.to = {303 + 3 * i, 500 + ((i + 1) % 20)};
    l.colour = 0x0000FF;
    l.width_px = 2;
    content.push_back(DisplayItem{l, {}});
  }
  overlay->set_content(content, {RectPx{0, 0, screen.width, screen.height}});
  const Layered see_through{0xFFFFFF, 0, kColourKey}, capture{0, 1, kAlpha};
  overlay->set_layered(see_through);
  overlay->set_visible(true);
  for (int i = 0; i < 20; ++i) qt.process_pending_events();
  qt.sync_with_server();

  std::vector<double> enter, leave, round_trip, served;
  for (int i = 0; i < rounds; ++i) {
    const double a = time_us([&] { overlay->set_layered(capture); });
    const double b = time_us([&] { overlay->set_layered(see_through); });
    enter.push_back(a);
    leave.push_back(b);
    round_trip.push_back(a + b);
    // The same switch until the server has carried it out.
    served.push_back(time_us([&] {
      overlay->set_layered(capture);
      qt.sync_with_server();
      overlay->set_layered(see_through);
      qt.sync_with_server();
    }));
    if (i % 16 == 0) qt.process_pending_events();
  }
  // Each poll waits out the previous one's group, so a few hundred will do.
  const int polls = std::min(rounds, 200);
  std::vector<double> poll;
  for (int i = 0; i < polls; ++i) {
    poll.push_back(time_us([&] { (void)qt.key_down(0xA2); }));
    const auto until = Clock::now() + std::chrono::milliseconds(platform::KeyPoll::kPollGroupMs + 1);  // a new poll each time
    while (Clock::now() < until) {
    }
  }
  std::vector<double> hotkey;  // what one hotkey tick polls: Ctrl, Alt and seven letters
  for (int i = 0; i < polls; ++i) {
    const auto until = Clock::now() + std::chrono::milliseconds(platform::KeyPoll::kPollGroupMs + 1);
    while (Clock::now() < until) {
    }
    hotkey.push_back(time_us([&] {
      for (int vk : {0xA2, 0xA4, int{'K'}, int{'X'}, int{'R'}, int{'Q'}, int{'Y'}, int{'H'}, int{'T'}}) (void)qt.key_down(vk);
    }));
  }

  // One freehand step on the see-through surface: a short line more, its
  // damage repainted and reshaped (and shown, up to the server).
  std::vector<double> stroke;
  for (int i = 0; i < rounds; ++i) {
    LineItem l;
    l.from = {100 + (i % 900), 650 + (i % 7)};
    l.to = {103 + (i % 900), 652 + (i % 7)};
    l.colour = 0x0000FF;
    l.width_px = 2;
    content.push_back(DisplayItem{l, {}});
    const RectPx damage{l.from.x - 3, l.from.y - 3, 10, 10};
    stroke.push_back(time_us([&] {
      overlay->set_content(content, {damage});
      qt.process_pending_events();
      qt.sync_with_server();
    }));
  }

  std::printf("bench_platform (%s, %d rounds, overlay %dx%d)\n", short_run ? "short" : "full", rounds, screen.width,
              screen.height);
  report("see-through -> capture (client side)", enter);
  report("capture -> see-through (client side)", leave);
  report("see-through -> capture -> see-through", round_trip);
  report("... the same, until the X server has done it", served);
  report("freehand step on the full-screen key-colour surface", stroke);
  report("key_down poll (from raw key events, no round trip)", poll);
  report("hotkey tick: 9 key_down polls in a row", hotkey);
  overlay.reset();
  return 0;
}
