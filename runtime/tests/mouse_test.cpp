#include <gtest/gtest.h>

#include "platform/sim/sim_platform.h"
#include "runtime/form.h"
#include "runtime/session.h"
#include "test_forms.h"

using runtime::FormRef;
using runtime_test::ProbeForm;

namespace {

struct MouseTest : ::testing::Test {
  void SetUp() override {
    probe->Show();
    view = sim.find_view("probe");
    ASSERT_NE(view, nullptr);
    probe->log.clear();
  }
  platform_sim::SimPlatform sim;
  runtime::Session session{sim};
  FormRef<ProbeForm> probe{[this] { return std::make_unique<ProbeForm>(session); }};
  platform_sim::SimView* view = nullptr;
};

TEST_F(MouseTest, EventsAreTwipsRelativeToTheControlWithButtonAndShift) {
  // Label1 is at (300, 300) twips = (20, 20) px.
  sim.mouse_down(*view, platform::kRightButton, 30, 22, platform::kShift);
  sim.mouse_move(*view, 200, 200);  // captured: still the label, outside it
  sim.mouse_up(*view, platform::kRightButton, 200, 200);
  const std::vector<std::string> want{"L down 2,1 150,30", "L move 2,0 2700,2700", "L up 2,0 2700,2700"};
  EXPECT_EQ(probe->log, want);
}

TEST_F(MouseTest, ClickAndDoubleClickOrder) {
  sim.double_click(*view, 25, 25);
  const std::vector<std::string> want{"L down 1,0 75,75", "L up 1,0 75,75", "L click", "L dblclick", "L up 1,0 75,75"};
  EXPECT_EQ(probe->log, want);
}

// A quick second press is a double click only where DblClick is handled;
// elsewhere (a command button above all) it is a press and a click again.
struct QuickPresses {
  const char* name;
  double x_px, y_px;
  bool form_dblclick;
  std::vector<std::string> log;
};

class MouseQuickPresses : public MouseTest, public ::testing::WithParamInterface<QuickPresses> {};

TEST_P(MouseQuickPresses, PairOnlyWhereADoubleClickIsHandled) {
  probe->form_dblclick = GetParam().form_dblclick;
  runtime::CommandButton button{*probe, "Command1"};
  button.Move(300, 3300, 1200, 450);
  button.OnMouseDown = [this](int, int, float, float) { probe->log.push_back("C down"); };
  button.OnClick = [this] { probe->log.push_back("C click"); };
  sim.double_click(*view, GetParam().x_px, GetParam().y_px);
  // Only the clicks and double clicks, in order.
  std::vector<std::string> got;
  for (const std::string& line : probe->log)
    if (line.find("click") != std::string::npos || line == "C down") got.push_back(line);
  EXPECT_EQ(got, GetParam().log);
}

INSTANTIATE_TEST_SUITE_P(
    Targets, MouseQuickPresses,
    ::testing::Values(QuickPresses{"LabelWithDblClick", 25, 25, false, {"L click", "L dblclick"}},
                      QuickPresses{"CommandButton", 40, 230, false, {"C down", "C click", "C down", "C click"}},
                      QuickPresses{"ImageWithoutDblClick", 150, 80, false, {"I click", "I click"}},
                      QuickPresses{"FormWithoutDblClick", 300, 250, false, {"F click", "F click"}},
                      QuickPresses{"FormWithDblClick", 300, 250, true, {"F click", "F dblclick"}}),
    [](const ::testing::TestParamInfo<QuickPresses>& info) { return std::string(info.param.name); });

TEST_F(MouseTest, ADoubleClickThatClosesTheFormEndsThere) {
  probe->Label1.OnDblClick = [this] { probe->Unload(); };
  sim.double_click(*view, 25, 25);
  EXPECT_FALSE(probe.Loaded());
  EXPECT_EQ(sim.find_view("probe"), nullptr);
}

TEST_F(MouseTest, ReleaseOutsideIsNoClickAndFormGetsTheRest) {
  sim.mouse_down(*view, platform::kLeftButton, 25, 25);
  sim.mouse_up(*view, platform::kLeftButton, 300, 25);
  sim.click(*view, 300, 250);
  const std::vector<std::string> want{"L down 1,0 75,75", "L up 1,0 4200,75", "F down 1,0 4500,3750",
                                      "F up 1,0 4500,3750", "F click"};
  EXPECT_EQ(probe->log, want);
}

TEST_F(MouseTest, ControlsInsideAContainerGetContainerRelativeEvents) {
  // Image1 at (150,150) in Frame1 at (2000,1000): absolute (2150,1150) = (143.3, 76.7) px.
  sim.mouse_down(*view, platform::kLeftButton, 150, 80);
  EXPECT_EQ(probe->log.front(), "I down 1,0 100,50");
}

TEST_F(MouseTest, HiddenControlsLetTheMouseThrough) {
  probe->Label1.Visible(false);
  sim.mouse_down(*view, platform::kLeftButton, 25, 25);
  EXPECT_EQ(probe->log.front(), "F down 1,0 375,375");
}

TEST_F(MouseTest, DisabledControlsRunNoHandlersAndKeepTheMouseFromWhatIsBeneath) {
  // Frame1 at (2000,1000) twips = (133.3, 66.7) px; (250, 150) px is on the
  // frame, outside Image1.  A disabled graphical control lets the form have it.
  probe->Frame1.OnMouseMove = [this](int b, int s, float x, float y) { probe->log.push_back("Fr move"); };
  probe->Frame1.OnClick = [this] { probe->log.push_back("Fr click"); };
  probe->Frame1.Enabled(false);
  probe->Label1.Enabled(false);
  sim.mouse_move(*view, 250, 150);
  sim.click(*view, 250, 150);
  sim.click(*view, 25, 25);
  const std::vector<std::string> want{"F down 1,0 375,375", "F up 1,0 375,375", "F click"};
  EXPECT_EQ(probe->log, want);
  probe->log.clear();
  probe->Frame1.Enabled(true);
  sim.mouse_move(*view, 250, 150);
  EXPECT_EQ(probe->log, std::vector<std::string>{"Fr move"});
}

TEST_F(MouseTest, CustomPointerShowsOverTheControl) {
  probe->Label1.MousePointer(runtime::kPointerCustom);
  probe->Label1.MouseIcon("/opt/chalkwise/hand.png");
  sim.mouse_move(*view, 25, 25);
  EXPECT_EQ(view->cursor(), platform::Cursor::Custom);
  EXPECT_EQ(view->cursor_icon(), "/opt/chalkwise/hand.png");
  sim.mouse_move(*view, 300, 250);
  EXPECT_EQ(view->cursor(), platform::Cursor::Default);
  probe->MousePointer(runtime::kPointerSizeAll);
  EXPECT_EQ(view->cursor(), platform::Cursor::SizeAll);
}

}  // namespace

namespace {

// Keys reach the focused control: a focused button is pressed by Space
// (clicked when it comes up), Return and keypad Enter (clicked at once).
struct KeyCase {
  const char* name;
  bool focused, enabled;
  std::vector<std::pair<platform::KeyKind, int>> keys;
  int clicks;
};

class ButtonKeys : public MouseTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(ButtonKeys, FocusedButtonClicksFromTheKeyboard) {
  runtime::CommandButton button{*probe, "Command1"};
  button.Move(300, 3300, 1200, 450);
  int clicks = 0;
  button.OnClick = [&] { ++clicks; };
  if (GetParam().focused) button.SetFocus();
  button.Enabled(GetParam().enabled);
  for (const auto& [kind, vk] : GetParam().keys) {
    if (kind == platform::KeyKind::Down) {
      sim.key_down(*view, vk);
    } else {
      sim.key_up(*view, vk);
    }
  }
  EXPECT_EQ(clicks, GetParam().clicks);
}

constexpr auto kDown = platform::KeyKind::Down, kUp = platform::KeyKind::Up;
constexpr int kSpace = 0x20, kReturn = 0x0D, kEscape = 0x1B;

INSTANTIATE_TEST_SUITE_P(
    Keys, ButtonKeys,
    ::testing::Values(KeyCase{"SpaceClicksWhenItComesUp", true, true, {{kDown, kSpace}}, 0},
                      KeyCase{"SpacePressAndRelease", true, true, {{kDown, kSpace}, {kUp, kSpace}}, 1},
                      KeyCase{"ReturnClicksAtOnce", true, true, {{kDown, kReturn}}, 1},
                      KeyCase{"ReturnHeldClicksOnce", true, true, {{kDown, kReturn}, {kUp, kReturn}}, 1},
                      KeyCase{"OtherKeysDoNothing", true, true, {{kDown, kEscape}, {kUp, kEscape}}, 0},
                      KeyCase{"ASpaceUpAloneDoesNothing", true, true, {{kUp, kSpace}}, 0},
                      KeyCase{"NotFocused", false, true, {{kDown, kReturn}, {kDown, kSpace}, {kUp, kSpace}}, 0},
                      KeyCase{"Disabled", true, false, {{kDown, kReturn}, {kDown, kSpace}, {kUp, kSpace}}, 0}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

TEST_F(MouseTest, AHeldSpaceRepeatsButClicksOnce) {
  runtime::CommandButton button{*probe, "Command1"};
  button.Move(300, 3300, 1200, 450);
  int clicks = 0;
  button.OnClick = [&] { ++clicks; };
  button.SetFocus();
  platform::KeyEvent e;
  e.virtual_key = 0x20;
  view->events().on_key(e);
  e.repeat = true;
  view->events().on_key(e);
  view->events().on_key(e);
  e.kind = platform::KeyKind::Up;
  e.repeat = false;
  view->events().on_key(e);
  EXPECT_EQ(clicks, 1);
}

}  // namespace
