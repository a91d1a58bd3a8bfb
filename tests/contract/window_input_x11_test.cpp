// Forms map where their Load puts them, whatever else is on the screen, and
// take a click as soon as they show: each border style on an empty screen,
// over another program's maximised window and over a full-screen one (a
// slide show).  Quick clicks are all taken.  Under Xvfb + openbox; input
// is sent once, never repeated.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include "platform/qt/qt_platform.h"
#include "platform/qt/testing/x11_testkit.h"
#include "runtime/form.h"
#include "runtime/session.h"

namespace kit = x11_testkit;

namespace {

int g_argc = 1;
char g_arg0[] = "window_input_x11_tests";
char* g_argv[] = {g_arg0, nullptr};

// Made once and never destroyed: at exit Qt's own statics may go first.
platform_qt::QtPlatform& qt() {
  static platform_qt::QtPlatform* p = new platform_qt::QtPlatform(g_argc, g_argv);
  return *p;
}

bool pump_until(const std::function<bool()>& done, int deadline_ms = 8000) {
  return kit::wait_until(done, deadline_ms, [] {
    qt().process_pending_events();
    qt().sync_with_server();
  });
}

constexpr double kLeft = 1500, kTop = 2250;  // twips: (100, 150) px

// A form the size of the roll call's, placed by its Load: centred on the
// screen as the roll call is, or at a place of its own.
class PlacedForm : public runtime::Form {
 public:
  PlacedForm(runtime::Session& s, int border, bool centred) : Form(s, "PlacedForm"), centred_(centred) {
    BorderStyle(border);
    Caption("放置窗体");
    ClientSize(6750, 3540);
    BackColor(0xFFFFFF);
    Command1.Move(300, 300, 1500, 450);
    Command1.Caption("按钮");
    Command1.OnClick = [this] { ++clicks; };
    Label1.Move(300, 1200, 1500, 450);
    Label1.Caption("标签");
    Label1.OnClick = [this] { ++label_clicks; };
    Label1.OnDblClick = [this] { ++label_double_clicks; };
  }
  void Form_Load() override {
    if (centred_) {
      Move((session().ScreenWidth() - Width()) / 2, (session().ScreenHeight() - Height()) / 2);
    } else {
      Move(kLeft, kTop);
    }
    loaded_left = Left();
    loaded_top = Top();
  }
  runtime::CommandButton Command1{*this, "Command1"};
  runtime::Label Label1{*this, "Label1"};
  int clicks = 0, label_clicks = 0, label_double_clicks = 0;
  double loaded_left = 0, loaded_top = 0;

 private:
  bool centred_;
};

enum class Cover { None, Maximised, FullScreen };

struct Case {
  const char* name;
  int border;
  bool centred;
  Cover cover;
};

class Placement : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kit::display_available());
    qt();
    kit::mouse_move(5, 760);
    const Cover cover = GetParam().cover;
    if (cover == Cover::None) return;
    const char* how = cover == Cover::FullScreen ? "fullscreen" : "maximized";
    const char* state = cover == Cover::FullScreen ? "_NET_WM_STATE_FULLSCREEN" : "_NET_WM_STATE_MAXIMIZED_VERT";
    cover_pid_ = kit::run_program(COVER_WINDOW, {how, "另一个程序"});
    ASSERT_GT(cover_pid_, 0);
    // The window manager has taken it and given it its state and the focus.
    ASSERT_TRUE(kit::wait_until([&] {
      for (kit::Window w : kit::find_windows_by_title("另一个程序")) {
        if (!kit::window_viewable(w)) continue;
        const auto st = kit::window_net_wm_state(w);
        if (std::find(st.begin(), st.end(), state) != st.end()) return true;
      }
      return false;
    }, 20000)) << how << " window never showed";
  }
  void TearDown() override {
    if (cover_pid_ > 0) {
      kit::kill_program(cover_pid_);
      kit::wait_program(cover_pid_, 5000);
    }
  }
  pid_t cover_pid_ = -1;
};

TEST_P(Placement, MapsWhereItsLoadPutsItAndTakesTheFirstClick) {
  runtime::Session session(qt());
  runtime::FormRef<PlacedForm> form{
      [&] { return std::make_unique<PlacedForm>(session, GetParam().border, GetParam().centred); }};
  form->Show();
  const platform::FrameExtentsPx e = form->view()->frame_extents();
  // Window edges go to the nearest pixel, halves upwards.
  const int x0 = static_cast<int>(std::floor(form->loaded_left / 15 + 0.5));
  const int y0 = static_cast<int>(std::floor(form->loaded_top / 15 + 0.5));
  const kit::Rect want{x0 + e.left, y0 + e.top, 450, 236};
  const auto win = static_cast<kit::Window>(form->hWnd());
  ASSERT_TRUE(pump_until([&] { return kit::window_viewable(win); }));
  const auto mapped_at = kit::window_geometry(win);
  ASSERT_TRUE(mapped_at);
  EXPECT_EQ(*mapped_at, want) << "mapped at " << mapped_at->x << "," << mapped_at->y << " " << mapped_at->width << "x"
                              << mapped_at->height;

  // The window manager stacks the new window above the other program's
  // (the full-screen one leaves its layer once it loses the focus): until
  // then a click there is the other window's.  The form's own answers to
  // the window manager need this program's events handled meanwhile.
  if (cover_pid_ > 0) {
    ASSERT_TRUE(pump_until([&] {
      const auto order = kit::stacking_order();
      const auto at = [&](kit::Window w) { return std::find(order.begin(), order.end(), kit::top_level_of(w)) - order.begin(); };
      for (kit::Window c : kit::find_windows_by_title("另一个程序"))
        if (kit::window_viewable(c) && at(c) > at(win)) return false;
      return true;
    })) << "the new window stayed below the other program's";
  }
  // A click on the button as soon as the window shows: taken, once.
  kit::click(mapped_at->x + (300 + 750) / 15, mapped_at->y + (300 + 225) / 15);
  EXPECT_TRUE(pump_until([&] { return form->clicks == 1; })) << "the first click was lost";
  EXPECT_EQ(form->clicks, 1);
  // The window manager's answers were not taken for the user's moves.
  EXPECT_EQ(form->Left(), form->loaded_left);
  EXPECT_EQ(form->Top(), form->loaded_top);
  EXPECT_EQ(kit::window_geometry(win), want);
  form.Unload();
  pump_until([&] { return !kit::window_viewable(win); });
}

INSTANTIATE_TEST_SUITE_P(
    Screens, Placement,
    ::testing::Values(Case{"BorderlessOnAnEmptyScreen", 0, false, Cover::None},
                      Case{"FixedCentredOnAnEmptyScreen", 1, true, Cover::None},
                      Case{"SizableOnAnEmptyScreen", 2, false, Cover::None},
                      Case{"BorderlessOverAMaximisedWindow", 0, true, Cover::Maximised},
                      Case{"FixedCentredOverAMaximisedWindow", 1, true, Cover::Maximised},
                      Case{"SizableOverAMaximisedWindow", 2, false, Cover::Maximised},
                      Case{"BorderlessOverAFullScreenWindow", 0, false, Cover::FullScreen},
                      Case{"FixedCentredOverAFullScreenWindow", 1, true, Cover::FullScreen},
                      Case{"SizableOverAFullScreenWindow", 2, true, Cover::FullScreen}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// Quick clicks, each sent once: on a button every one is a click (ten
// quick 左移 clicks move the page ten steps); on a label that handles
// double clicks a double click makes a click and a double click.  Clicks
// one after another are as far apart as the window manager's pace makes
// them (on a loaded machine more than the double-click time), so the
// double click goes out as one, spaced by the server.
struct Quick {
  const char* name;
  int target_top_twips;  // the button's or the label's
  int presses;           // clicks one after another, or 2 for a double click
  bool double_click;
  int clicks, label_clicks, label_double_clicks;
};

class QuickClicks : public ::testing::TestWithParam<Quick> {};

TEST_P(QuickClicks, EveryPressCountsAsItsTargetTakesIt) {
  ASSERT_TRUE(kit::display_available());
  kit::mouse_move(5, 760);
  runtime::Session session(qt());
  runtime::FormRef<PlacedForm> form{[&] { return std::make_unique<PlacedForm>(session, 0, false); }};
  form->Show();
  const auto win = static_cast<kit::Window>(form->hWnd());
  ASSERT_TRUE(pump_until([&] { return kit::window_viewable(win); }));
  const auto g = kit::window_geometry(win);
  ASSERT_TRUE(g);
  const int x = g->x + (300 + 750) / 15, y = g->y + (GetParam().target_top_twips + 225) / 15;
  if (GetParam().double_click) {
    kit::double_click(x, y);
  } else {
    for (int i = 0; i < GetParam().presses; ++i) kit::click(x, y);
  }
  const Quick& want = GetParam();
  EXPECT_TRUE(pump_until([&] {
    return form->clicks == want.clicks && form->label_clicks == want.label_clicks &&
           form->label_double_clicks == want.label_double_clicks;
  })) << "button clicks " << form->clicks << ", label clicks " << form->label_clicks << ", double clicks "
      << form->label_double_clicks;
}

INSTANTIATE_TEST_SUITE_P(Targets, QuickClicks,
                         ::testing::Values(Quick{"TenOnAButton", 300, 10, false, 10, 0, 0},
                                           Quick{"TwoOnALabelWithADoubleClick", 1200, 2, true, 0, 1, 1}),
                         [](const ::testing::TestParamInfo<Quick>& info) { return std::string(info.param.name); });

// A focused button is pressed from the keyboard, each key sent once.
class ButtonKeys : public ::testing::TestWithParam<const char*> {};

TEST_P(ButtonKeys, AFocusedButtonIsClickedByTheKey) {
  ASSERT_TRUE(kit::display_available());
  kit::mouse_move(5, 760);
  runtime::Session session(qt());
  runtime::FormRef<PlacedForm> form{[&] { return std::make_unique<PlacedForm>(session, 1, true); }};
  form->Show();
  form->Command1.SetFocus();
  // The window manager has given the window the keyboard: the server's
  // input focus is on it (where the key goes) and Qt has taken that in.
  // Qt's focus window alone does not tell: Qt keeps it for a moment after
  // the server's focus has left, in case the focus comes back.
  ASSERT_TRUE(pump_until([&] {
    QWindow* focus = QGuiApplication::focusWindow();
    return focus && focus->winId() == form->hWnd() && kit::has_input_focus(form->hWnd());
  })) << "the window never had the keyboard";
  ASSERT_TRUE(kit::key_tap(GetParam()));
  EXPECT_TRUE(pump_until([&] { return form->clicks == 1; })) << GetParam() << " did not click the button";
}

INSTANTIATE_TEST_SUITE_P(Keys, ButtonKeys, ::testing::Values("space", "Return", "KP_Enter"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// ---------------------------------------------------------------- stacking

// `upper`'s frame lies above `lower`'s among the root's children.
bool stands_above(kit::Window upper, kit::Window lower) {
  const std::vector<kit::Window> order = kit::stacking_order();
  const auto a = std::find(order.begin(), order.end(), kit::top_level_of(upper));
  const auto b = std::find(order.begin(), order.end(), kit::top_level_of(lower));
  return a != order.end() && b != order.end() && a > b;
}

kit::Window shown_titled(const std::string& title) {
  for (kit::Window w : kit::find_windows_by_title(title))
    if (kit::window_viewable(w)) return w;
  return 0;
}

// A topmost form, as the roll call is.
class TopmostForm : public PlacedForm {
 public:
  explicit TopmostForm(runtime::Session& s) : PlacedForm(s, 1, true) {}
  void Form_Load() override {
    PlacedForm::Form_Load();
    SetTopBand(platform::TopBand::Topmost);
  }
};

// Another program's window, started and shown: `program` with `args`, the
// window titled `title`, viewable (and, full screen, in that state).
struct OtherProgram {
  OtherProgram(const std::string& program, const std::vector<std::string>& args, const std::string& title,
               const char* state = nullptr) {
    pid = kit::run_program(program, args);
    ok = pid > 0 && kit::wait_until([&] {
      window = shown_titled(title);
      if (!window || !state) return window != 0;
      const auto st = kit::window_net_wm_state(window);
      return std::find(st.begin(), st.end(), state) != st.end();
    }, 20000);
  }
  ~OtherProgram() {
    if (pid > 0) {
      kit::kill_program(pid);
      kit::wait_program(pid, 5000);
    }
  }
  pid_t pid = -1;
  kit::Window window = 0;
  bool ok = false;
};

class Stacking : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kit::display_available());
    qt();
    kit::mouse_move(5, 760);
  }
  runtime::Session session{qt()};
};

// Answers the system-modal notice titled `title` once with Return, as soon
// as it has the keyboard and `check` holds of it (after 8 s it is answered
// all the same and the check counts as failed).  Whether the check held.
bool answer_notice_once(const std::string& title, const std::function<bool(kit::Window)>& check,
                        const std::function<void()>& show) {
  bool checked = false, answered = false;
  const std::int64_t started = qt().monotonic_ms();
  const platform::Platform::TimerId driver = qt().start_timer(20, [&] {
    if (answered) return;
    const kit::Window box = shown_titled(title);
    const bool late = qt().monotonic_ms() - started > 8000;
    if (!late && (!box || !check(box))) return;
    checked = checked || !late;
    QWindow* focus = QGuiApplication::focusWindow();
    if (!late && (!focus || focus->winId() != box)) return;
    answered = true;
    if (late && box) kit::activate_window(box);
    kit::key_tap("Return");
  });
  show();
  qt().stop_timer(driver);
  return checked;
}

bool topmost_state(kit::Window w) {
  const auto st = kit::window_net_wm_state(w);
  return std::find(st.begin(), st.end(), "_NET_WM_STATE_ABOVE") != st.end();
}

// What appears later stands above an earlier topmost window of another of
// the suite's programs that bypasses the window manager (Pagewell's): a
// topmost form, and a system-modal notice, which is topmost itself.
TEST_F(Stacking, ATopmostFormThatAppearsLaterStandsAboveTheSuitesBypassingWindow) {
  OtherProgram pagewell(SUITE_WINDOW, {"先开的窗口"}, "先开的窗口");
  ASSERT_TRUE(pagewell.ok) << "the other program's window never showed";
  runtime::FormRef<TopmostForm> form{[&] { return std::make_unique<TopmostForm>(session); }};
  form->Show();
  const auto win = static_cast<kit::Window>(form->hWnd());
  EXPECT_TRUE(pump_until([&] { return kit::window_viewable(win) && stands_above(win, pagewell.window); }))
      << "the topmost form stayed below the earlier window";
  form.Unload();
}

TEST_F(Stacking, ASystemModalNoticeAppearsAboveTheSuitesBypassingWindowAndStaysTopmost) {
  OtherProgram pagewell(SUITE_WINDOW, {"先开的窗口"}, "先开的窗口");
  ASSERT_TRUE(pagewell.ok) << "the other program's window never showed";
  const bool above = answer_notice_once(
      "Chalkwise提示：", [&](kit::Window box) { return topmost_state(box) && stands_above(box, pagewell.window); },
      [&] {
        session.MsgBox("      您好，Chalkwise已运行、贴边隐藏于屏幕顶端！   \r\n",
                       runtime::kMsgOkOnly | runtime::kMsgSystemModal, "Chalkwise提示：");
      });
  EXPECT_TRUE(above) << "the notice was not topmost above the earlier window";
}

// The teacher clicks a full-screen slide show: it rises above the topmost
// form.  The form's keep-on-top tick, and the button that shows it again,
// bring it back above.
class OverFullScreen : public Stacking, public ::testing::WithParamInterface<const char*> {};

TEST_P(OverFullScreen, TheFormComesBackAboveTheSlideShow) {
  runtime::FormRef<TopmostForm> form{[&] { return std::make_unique<TopmostForm>(session); }};
  form->Show();
  const auto win = static_cast<kit::Window>(form->hWnd());
  ASSERT_TRUE(pump_until([&] { return kit::window_viewable(win); }));
  OtherProgram slides(COVER_WINDOW, {"fullscreen", "幻灯片放映"}, "幻灯片放映", "_NET_WM_STATE_FULLSCREEN");
  ASSERT_TRUE(slides.ok) << "the slide show never showed";
  kit::click(40, 700);  // on the slide show, away from the form
  ASSERT_TRUE(pump_until([&] { return stands_above(slides.window, win); })) << "the slide show did not rise";
  if (std::string(GetParam()) == "KeepOnTop") {
    form->SetTopBand(platform::TopBand::Topmost);
  } else {
    form->Visible(true);
  }
  EXPECT_TRUE(pump_until([&] { return stands_above(win, slides.window); })) << "the form stayed below the slide show";
  form.Unload();
}

INSTANTIATE_TEST_SUITE_P(Ways, OverFullScreen, ::testing::Values("KeepOnTop", "ShownAgain"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// A minimised form comes back when it is shown again (the roll call's
// button on the toolbar).
TEST_F(Stacking, AMinimisedFormComesBackWhenShownAgain) {
  runtime::FormRef<TopmostForm> form{[&] { return std::make_unique<TopmostForm>(session); }};
  form->Show();
  const auto win = static_cast<kit::Window>(form->hWnd());
  ASSERT_TRUE(pump_until([&] { return kit::window_viewable(win); }));
  QWidget* widget = QWidget::find(static_cast<WId>(win));
  ASSERT_TRUE(widget);
  widget->showMinimized();  // as the window manager's iconify does
  ASSERT_TRUE(pump_until([&] { return !kit::window_viewable(win); })) << "it never minimised";
  form->Visible(true);
  EXPECT_TRUE(pump_until([&] { return kit::window_viewable(win); })) << "it stayed minimised";
  form.Unload();
}

}  // namespace
