// Keeping on top with idle ticks, on real windows (Xvfb + openbox): a tick
// that would raise a window nothing covers is left out, and a window put
// over ours is raised over again at the next tick, learnt from the root's
// structure events.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include <unistd.h>

#include "common/window_behaviours.h"
#include "platform/qt/qt_platform.h"
#include "platform/qt/testing/x11_testkit.h"
#include "runtime/control.h"
#include "runtime/form.h"
#include "runtime/session.h"

namespace {

namespace kit = x11_testkit;

platform_qt::QtPlatform& qt() {
  static platform_qt::QtPlatform* p = [] {
    static int argc = 1;
    static char name[] = "common_x11_tests";
    static char* argv[] = {name, nullptr};
    return new platform_qt::QtPlatform(argc, argv);
  }();
  return *p;
}

bool settle(const std::function<bool()>& predicate, int deadline_ms = 8000) {
  return kit::wait_until(predicate, deadline_ms, [] { qt().process_pending_events(); });
}

// A small window that keeps itself on top the way the toolbar does: on
// every tick of a timer, whose ticks are idle while nothing covers it.
class OnTop : public runtime::Form {
 public:
  explicit OnTop(runtime::Session& s) : Form(s, "OnTop") {
    BorderStyle(0);
    BypassWindowManager(true);  // as the docked toolbar
    Caption("on-top");
    ClientSize(3000, 1500);
    BackColor(0x00FF00);
    Timer1.Interval(200);
    Timer1.OnTimer = [this] {
      ++raises;
      common::keep_on_top(*this);
    };
    Timer1.PassOverIdleTicks(
        [this] { return common::nothing_covers(*this) ? runtime::Timer::kIdleUntilWoken : 0; });
  }
  void Form_Load() override {
    Move(1500, 1500);
    common::keep_on_top(*this);
  }
  runtime::Timer Timer1{*this, "Timer1"};
  int raises = 0;
};

bool above(kit::Window ours, kit::Window theirs) {
  const std::vector<kit::Window> order = kit::stacking_order();
  const auto a = std::find(order.begin(), order.end(), kit::top_level_of(ours));
  const auto b = std::find(order.begin(), order.end(), kit::top_level_of(theirs));
  return a != order.end() && b != order.end() && a > b;
}

TEST(KeepOnTopX11, AWindowPutOverOursIsRaisedOverAgainAndNothingRaisesWhileNothingCovers) {
  ASSERT_TRUE(kit::display_available());
  ASSERT_TRUE(qt().tells_activity()) << "the server has no raw input";
  runtime::Session session{qt()};
  runtime::FormRef<OnTop> form{[&] { return std::make_unique<OnTop>(session); }};
  session.start([&] { form->Show(); });
  kit::Window ours = 0;
  ASSERT_TRUE(settle([&] {
    for (kit::Window w : kit::find_windows_by_title(form->Caption()))
      if (kit::window_viewable(w)) ours = w;
    return ours != 0;
  }));
  // Nothing over it: after the first look the ticks pass over.
  ASSERT_TRUE(settle([&] { return form->Timer1.ticks_passed_over() >= 1; }));
  const int raises = form->raises;
  const std::uint64_t passed = form->Timer1.ticks_passed_over();
  // A window beside it (not over it) changes nothing either.
  const kit::Window beside = kit::create_window(kit::Rect{600, 400, 80, 80}, kit::Rgb{0, 0, 255});
  ASSERT_TRUE(settle([&] { return above(beside, ours); }));
  // Then one over it: at the next tick ours stands above it again.
  const kit::Window over = kit::create_window(kit::Rect{120, 120, 80, 40}, kit::Rgb{255, 0, 0});
  ASSERT_TRUE(settle([&] { return above(ours, over); }));
  EXPECT_GT(form->raises, raises);
  // Over it again, nothing covers it: the ticks rest once more.
  const int raised = form->raises;
  const std::uint64_t resting_from = form->Timer1.ticks_passed_over();
  ASSERT_TRUE(settle([&] { return form->Timer1.ticks_passed_over() > resting_from; }));
  const std::uint64_t now_passed = form->Timer1.ticks_passed_over();
  EXPECT_GT(now_passed, passed);
  EXPECT_EQ(form->raises, raised);
  kit::destroy_window(over);
  kit::destroy_window(beside);
  session.dispatch([&] { form.Unload(); });
}

}  // namespace
