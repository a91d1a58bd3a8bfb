// Errors that no event procedure handles: each one is reported once, the
// program goes on, and on the simulated platform it fails the test.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/error.h"
#include "platform/sim/sim_platform.h"
#include "runtime/form.h"
#include "runtime/session.h"
#include "test_forms.h"

using runtime::FormRef;
using runtime_test::ProbeForm;

namespace {

struct Rig {
  platform_sim::SimPlatform sim;
  runtime::Session session{sim};
  FormRef<ProbeForm> probe{[this] { return std::make_unique<ProbeForm>(session); }};
  platform_sim::SimView* view = nullptr;

  Rig() {
    probe->Show();
    view = sim.find_view("probe");
  }
};

struct Case {
  const char* name;
  const char* message;
  std::function<void(Rig&)> make_faulty;  // puts a throwing procedure in place
  std::function<void(Rig&)> fire;         // one event that runs it once
};

const std::vector<Case>& cases() {
  static const std::vector<Case> all{
      {"Click", "下标越界",
       [](Rig& r) {
         r.probe->Label1.OnClick = [] { throw base::Error(base::ErrorNumber::kSubscriptOutOfRange, "下标越界"); };
       },
       // Label1 covers (20, 20)-(100, 40) px.
       [](Rig& r) { r.sim.click(*r.view, 25, 25); }},
      {"Timer", "timer fault",
       [](Rig& r) {
         r.probe->Timer1.OnTimer = [] { throw std::runtime_error("timer fault"); };
         r.probe->Timer1.Enabled(true);
       },
       [](Rig& r) { r.sim.advance(100); }},
      {"MouseMove", "move fault",
       [](Rig& r) {
         r.probe->Label1.OnMouseMove = [](int, int, float, float) { throw std::logic_error("move fault"); };
       },
       [](Rig& r) { r.sim.mouse_move(*r.view, 30, 30); }},
      // A procedure that runs inside another one's DoEvents: reported by the
      // inner event alone, and the outer procedure carries on.
      {"Timer inside DoEvents of a Click", "timer fault",
       [](Rig& r) {
         r.probe->Timer1.OnTimer = [] { throw std::runtime_error("timer fault"); };
         r.probe->Label1.OnClick = [&r] {
           r.sim.post([&r] { r.sim.advance(100); });
           r.probe->Timer1.Enabled(true);
           r.probe->DoEvents();
           r.probe->Timer1.Enabled(false);
           r.probe->log.push_back("click went on");
         };
       },
       [](Rig& r) { r.sim.click(*r.view, 25, 25); }},
      // What some libraries throw (the office's UNO exceptions among them)
      // derives from nothing of the standard library.
      {"Click throwing a foreign type", "未知类型的错误",
       [](Rig& r) {
         struct Foreign {};
         r.probe->Label1.OnClick = [] { throw Foreign{}; };
       },
       [](Rig& r) { r.sim.click(*r.view, 25, 25); }},
  };
  return all;
}

TEST(UnhandledErrors, EachIsReportedOnceAndTheProgramGoesOn) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    Rig r;
    ASSERT_NE(r.view, nullptr);
    r.sim.expect_unhandled_errors();
    c.make_faulty(r);
    r.probe->log.clear();

    c.fire(r);
    EXPECT_EQ(r.sim.unhandled_errors(), std::vector<std::string>{c.message});

    // The next event runs as usual, and fails again as usual.
    c.fire(r);
    EXPECT_EQ(r.sim.unhandled_errors(), (std::vector<std::string>{c.message, c.message}));
    EXPECT_TRUE(r.probe.Loaded());
    EXPECT_FALSE(r.session.ended());
    EXPECT_FALSE(r.sim.quit_called());
    EXPECT_EQ(r.session.depth(), 0);
    EXPECT_TRUE(r.sim.message_boxes.empty()) << "no notice in front of the class";
  }
}

TEST(UnhandledErrors, TheOuterProcedureCarriesOnAfterAnInnerOnesError) {
  Rig r;
  r.sim.expect_unhandled_errors();
  cases()[3].make_faulty(r);
  r.probe->log.clear();
  cases()[3].fire(r);
  EXPECT_EQ(r.probe->log, (std::vector<std::string>{"L down 1,0 75,75", "L up 1,0 75,75", "click went on"}));
}

// What a fixture sees when nobody expects the error: a failed test, not a
// line on standard error.
void ClickALabelThatReadsPastAnEmptyList() {
  Rig r;
  r.probe->Label1.OnClick = [] { (void)std::vector<int>{}.at(3); };
  r.sim.click(*r.view, 25, 25);
}

TEST(UnhandledErrors, FailTheTestOnTheSimulatedPlatform) {
  EXPECT_NONFATAL_FAILURE(ClickALabelThatReadsPastAnEmptyList(), "unhandled error in an event procedure");
}

}  // namespace
