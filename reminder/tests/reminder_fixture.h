#pragma once
// The clock on the simulated platform, opened the way the toolbar opens it.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "platform/sim/sim_platform.h"
#include "reminder/ftrmder.h"
#include "runtime/form.h"
#include "runtime/session.h"
#include "runtime/skip.h"

namespace reminder_test {

// The toolbar's window, which keeps the program running when the clock closes.
class ToolbarStandIn : public runtime::Form {
 public:
  explicit ToolbarStandIn(runtime::Session& s) : Form(s, "Form1") {
    BorderStyle(0);
    Caption("toolbar");
  }
};

struct Rig {
  platform_sim::SimPlatform sim;
  runtime::Session session{sim};
  runtime::FormRef<ToolbarStandIn> toolbar{[this] { return std::make_unique<ToolbarStandIn>(session); }};
  runtime::FormRef<reminder::FTrmder> clock{[this] { return std::make_unique<reminder::FTrmder>(session); }};

  explicit Rig(int width_px = 1366, int height_px = 768) {
    sim.set_screen_px(width_px, height_px);
    sim.add_picture(sim.program_folder() + "/alarm.png", 68, 67);
    sim.add_file(sim.program_folder() + "/ringbegin.wav");
  }

  // The first opening, as the program's first event.
  void open_at(int h, int m, int s) {
    sim.set_wall_clock(h, m, s);
    session.start([this] {
      toolbar.Load();
      toolbar_button();
    });
  }
  // What the toolbar's 时间提醒 button does; every failing step is skipped.
  void toolbar_button() {
    runtime::SkipFailingSteps skip;
    skip([&] { clock.Unload(); });
    skip([&] { session.DoEvents(); });
    skip([&] { session.DoEvents(); });
    skip([&] { session.DoEvents(); });
    skip([&] { clock.Load(); });
    skip([&] { clock->Visible(true); });
  }
  void reopen() { session.dispatch([this] { toolbar_button(); }); }

  // Timer1 runs every 206 ms from the load, so this is exactly one tick of it.
  void tick() { sim.advance(206); }
  bool finish_fly_in() {
    return sim.advance_until([this] { return !clock->Timer2.Enabled(); }, 2000, 10);
  }

  platform_sim::SimView* view() const { return sim.find_view("时间提醒"); }
  platform::RectPx geometry() const { return view()->geometry(); }
  std::string wall_hms() const {
    const auto t = sim.now();
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.hour, t.minute, t.second);
    return buf;
  }
  // Picture and digits, as "PD", "P-", "-D" or "--".
  std::string look() {
    return std::string(clock->Image1.Visible() ? "P" : "-") + (clock->Label1.Visible() ? "D" : "-");
  }
};

}  // namespace reminder_test
