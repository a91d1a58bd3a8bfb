// Idle ticks of the toolbar program.  A tick left out is one that could
// change nothing: each timer's answer is checked against its handler over a
// table of states, and the whole program run with resting timers shows the
// same thing at every millisecond as the same program with every tick run.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/sim/sim_platform.h"
#include "runtime/session.h"
#include "toolbar/form1.h"
#include "toolbar/tutorbar_app.h"
#include "toolbar_fixture.h"

namespace {

using runtime::Timer;

constexpr int kLeftCtrl = 0xA2, kLeftAlt = 0xA4;

struct AppRig {
  explicit AppRig(bool resting) {
    sim.set_program_folder(toolbar_test::kFolder);
    sim.add_file(std::string(toolbar_test::kFolder) + "/ringbegin.wav");
    sim.set_cursor_px(683, 600);
    sim.set_wall_clock(13, 58, 40);
    sim.tell_activity(resting);
  }
  platform_sim::SimView& view(const std::string& caption) { return *sim.find_view(caption); }
  // Everything a user or the system could see: each window and the calls.
  std::string seen() const {
    std::ostringstream o;
    o << sim.calls.size() << '|' << sim.message_boxes.size() << '|' << sim.sound_log.size();
    for (const platform_sim::SimView* v : sim.views()) {
      const platform::RectPx g = v->geometry();
      o << '|' << v->caption() << ' ' << v->visible() << ' ' << g.x << ',' << g.y << ',' << g.width << ','
        << g.height << ' ' << v->content_updates() << ' ' << static_cast<int>(v->cursor());
      for (const std::string& t : v->texts()) o << ' ' << t;
    }
    return o.str();
  }
  platform_sim::SimPlatform sim;
  runtime::Session session{sim};
  toolbar::TutorbarApp app{session};
};

// The same input at the same virtual times to both programs.
struct Step {
  std::int64_t at_ms;
  std::function<void(AppRig&)> act;
};

TEST(ToolbarIdleTicks, ResultsAtEveryMillisecondAsWithEveryTickRun) {
  AppRig every{false}, resting{true};
  const double kButtonY = toolbar_test::ToolbarFixture::kButtonY;
  auto key = [](int vk, bool down) { return [=](AppRig& r) { r.sim.set_key(vk, down); }; };
  const std::vector<Step> script = {
      {0, [](AppRig& r) { r.app.start(); }},
      {2000, [](AppRig& r) { r.sim.set_cursor_px(683, 1); }},    // onto the strip: shown
      {2300, [](AppRig& r) { r.sim.set_cursor_px(700, 60); }},   // over the shown bar
      {2600, [](AppRig& r) { r.sim.set_cursor_px(683, 300); }},  // away: hidden
      {3000, [&](AppRig& r) { r.sim.click(r.view("Chalkwise"), toolbar_test::ToolbarFixture::picture_x(4), kButtonY); }},
      {5000, [&](AppRig& r) { r.sim.click(r.view("Chalkwise"), toolbar_test::ToolbarFixture::picture_x(2), kButtonY); }},
      {8000, key(kLeftCtrl, true)},
      {8010, key(kLeftAlt, true)},
      {8020, key('Y', true)},  // held: flips every tick
      {8270, key('Y', false)},
      {8280, key(kLeftAlt, false)},
      {8290, key(kLeftCtrl, false)},
      {9000, key(kLeftCtrl, true)},
      {9001, key(kLeftAlt, true)},
      {9002, key('Y', true)},  // a tap between two polls
      {9030, key('Y', false)},
      {9031, key(kLeftAlt, false)},
      {9032, key(kLeftCtrl, false)},
      {10000, key(kLeftCtrl, true)},
      {10001, key(kLeftAlt, true)},
      {10002, key('C', true)},  // the next pen colour, once per press
      {10180, key('C', false)},
      {10200, key('Z', true)},  // undo, once per press
      {10230, key('Z', false)},
      {10240, key(kLeftAlt, false)},
      {10250, key(kLeftCtrl, false)},
      {12000, key('A', true)},  // typing elsewhere
      {12040, key('A', false)},
      {30000, [](AppRig& r) {
         auto& clock = r.view("时间提醒");
         r.sim.mouse_down(clock, platform::kLeftButton, 20, 30);
         r.sim.mouse_move(clock, 20, -400);  // above the top limit
         r.sim.mouse_up(clock, platform::kLeftButton, 20, -400);
       }},
      {31000, [](AppRig& r) { r.sim.set_cursor_px(683, 2); }},
      {31500, [](AppRig& r) { r.sim.set_cursor_px(683, 500); }},
  };
  // Through 14:00:00 (at 80 s) and the flash that ends at 14:00:21.
  const std::int64_t end_ms = 106000;
  std::size_t next = 0;
  std::uint64_t every_idle_ticks = 0, resting_idle_ticks = 0;
  for (std::int64_t t = 0; t <= end_ms; ++t) {
    while (next < script.size() && script[next].at_ms == t) {
      script[next].act(every);
      script[next].act(resting);
      ++next;
    }
    ASSERT_EQ(every.seen(), resting.seen()) << "at " << t << " ms";
    if (t == 40000) {
      every_idle_ticks = every.sim.ticks_fired();
      resting_idle_ticks = resting.sim.ticks_fired();
    }
    if (t == 75000) {
      every_idle_ticks = every.sim.ticks_fired() - every_idle_ticks;
      resting_idle_ticks = resting.sim.ticks_fired() - resting_idle_ticks;
    }
    every.sim.advance(1);
    resting.sim.advance(1);
  }
  ASSERT_EQ(next, script.size());
  // The flash did happen, and the drag was pulled back.
  EXPECT_FALSE(every.app.FTrmder->Image1.Visible());
  EXPECT_EQ(every.app.FTrmder->Top(), resting.app.FTrmder->Top());
  // While idle (40 s to 75 s: nothing happens, the clock shows 13:59) the
  // program with resting timers wakes far less often.
  EXPECT_GT(every_idle_ticks, 800u);
  EXPECT_LT(resting_idle_ticks, every_idle_ticks / 4);
}

// ---- each timer's answer against its handler

struct Snapshot {
  double top = 0;
  std::size_t calls = 0;
  std::string caption;
  bool operator==(const Snapshot&) const = default;
};

TEST(ToolbarIdleTicks, AnAutoHideTickLeftOutChangesNothing) {
  // SlideTicks, Top, cursor -> idle?
  const struct {
    std::int16_t slide_ticks;
    double top;
    int cursor_y;
    bool idle;
  } cases[] = {
      {30, 600, 1, true},     // sliding: the tick writes nothing
      {30, 600, 500, true},
      {60, 30 - 1560, 500, true},   // hidden, cursor away
      {60, 30 - 1560, 2, false},    // hidden, cursor on the strip: shows
      {60, 30 - 1560, 3, true},     // row 3 is below the strip
      {60, 0, 50, true},            // shown, cursor over it
      {60, 0, 105, false},          // shown, cursor below it: hides
      {60, 600, 700, false},        // anywhere else: goes where it belongs
  };
  for (const auto& c : cases) {
    AppRig r{true};
    r.app.start();
    toolbar::Form1& f = *r.app.Form1;
    r.session.dispatch([&] {
      f.SlideTicks = c.slide_ticks;
      f.Top(c.top);
    });
    r.sim.set_cursor_px(683, c.cursor_y);
    const bool idle = f.Timer3.IdleTicks() > 0;
    EXPECT_EQ(idle, c.idle) << c.slide_ticks << " " << c.top << " " << c.cursor_y;
    if (!idle) continue;
    const Snapshot before{f.Top(), r.sim.calls.size(), f.Label7.Caption()};
    r.session.dispatch([&] { f.Timer3_Timer(); });
    EXPECT_EQ((Snapshot{f.Top(), r.sim.calls.size(), f.Label7.Caption()}), before) << c.top << " " << c.cursor_y;
  }
}

TEST(ToolbarIdleTicks, AKeepOnTopTickIsLeftOutOnlyWhenNothingCoversTheToolbar) {
  const struct {
    std::int16_t start_ticks;
    bool covered;
    bool idle;
  } cases[] = {{9, false, false}, {10, true, false}, {10, false, true}};
  for (const auto& c : cases) {
    AppRig r{true};
    r.app.start();
    toolbar::Form1& f = *r.app.Form1;
    f.StartTicks = c.start_ticks;
    r.sim.set_covered(r.view("Chalkwise"), c.covered);
    const bool idle = f.Timer1.IdleTicks() > 0;
    EXPECT_EQ(idle, c.idle) << c.start_ticks << " " << c.covered;
    if (!idle) continue;
    // What is left out is a keep-on-top over nothing; the count stays full.
    r.session.dispatch([&] { f.Timer1_Timer(); });
    EXPECT_EQ(f.StartTicks, 10);
  }
}

TEST(ToolbarIdleTicks, AWindowPutOverTheDockedToolbarIsRaisedOverAgainAtItsTick) {
  AppRig r{true};
  r.app.start();
  r.sim.advance(30000);  // docked; the start-up count is full
  auto& bar = r.view("Chalkwise");
  r.sim.set_covered(bar, false);
  r.sim.advance(10000);
  const std::size_t before = r.sim.calls_of("topmost").size();
  r.sim.advance(10000);
  EXPECT_EQ(r.sim.calls_of("topmost").size(), before);  // nothing over it: no raise
  // Covered at 50.3 s: raised at the next tick of its 2.5 s beat.
  r.sim.advance(300);
  r.sim.set_covered(bar, true);
  const std::int64_t covered_at = r.sim.now_ms();
  ASSERT_TRUE(r.sim.advance_until([&] { return r.sim.calls_of("topmost").size() > before; }, 2600));
  EXPECT_LE(r.sim.now_ms() - covered_at, 2500);
  // On the beat the toolbar has had since start-up: 500 ms, the slide, then
  // every 2500 ms.
  AppRig every{false};
  every.app.start();
  std::vector<std::int64_t> beat;
  std::size_t seen = every.sim.calls_of("topmost").size();
  while (every.sim.now_ms() < r.sim.now_ms()) {
    every.sim.advance(1);
    if (every.sim.calls_of("topmost").size() != seen) beat.push_back(every.sim.now_ms());
    seen = every.sim.calls_of("topmost").size();
  }
  ASSERT_FALSE(beat.empty());
  EXPECT_EQ(beat.back(), r.sim.now_ms());
}

}  // namespace
