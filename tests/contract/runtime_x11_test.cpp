// Shared window behaviours for real: forms of the runtime on the Qt backend
// under Xvfb + openbox, driven through the X test extension.
#include <gtest/gtest.h>

#include "common/window_behaviours.h"
#include "platform/qt/qt_platform.h"
#include "platform/qt/testing/x11_testkit.h"
#include "runtime/form.h"
#include "runtime/session.h"

namespace kit = x11_testkit;

namespace {

int g_argc = 1;
char g_arg0[] = "runtime_x11_tests";
char* g_argv[] = {g_arg0, nullptr};

platform_qt::QtPlatform& qt() {
  static platform_qt::QtPlatform p(g_argc, g_argv);
  return p;
}

bool pump_until(const std::function<bool()>& done, int deadline_ms = 4000) {
  return kit::wait_until(done, deadline_ms, [] {
    qt().process_pending_events();
    qt().sync_with_server();
  });
}

// Everything asked of the server and the window manager so far has been
// done, and what came back of it has been handled.
void settle() {
  qt().process_pending_events();
  qt().sync_with_server();
  kit::wait_for_window_manager();
  qt().process_pending_events();
  qt().sync_with_server();
}

// An opaque blue window that records the presses it gets.
class Below : public runtime::Form {
 public:
  explicit Below(runtime::Session& s) : Form(s, "Below") {
    BorderStyle(0);
    Caption("below");
    BackColor(0xFF0000);  // blue
    Move(200 * 15, 200 * 15, 500 * 15, 300 * 15);
  }
  void Form_MouseDown(int, int, float, float) override { ++presses; }
  int presses = 0;
};

// The clock's look: pure red key background, magenta digits, dragged by the label.
class KeyForm : public runtime::Form {
 public:
  explicit KeyForm(runtime::Session& s) : Form(s, "KeyForm") {
    BorderStyle(0);
    Caption("keyform");
    BackColor(0x0000FF);
    Move(300 * 15, 250 * 15, 200 * 15, 80 * 15);
    Label1.Move(15 * 15, 10 * 15, 170 * 15, 60 * 15);
    Label1.BackStyle(0);
    Label1.ForeColor(0xFF00FF);
    Label1.Font({"楷体", 24, true});
    Label1.Caption("12:34");
    common::make_grip(Label1, drag, *this);
  }
  void Form_MouseDown(int, int, float, float) override { ++presses; }
  runtime::Label Label1{*this, "Label1"};
  common::DragState drag;
  int presses = 0;
};

struct RuntimeX11 : ::testing::Test {
  RuntimeX11() : session(qt()) {}
  void SetUp() override {
    kit::mouse_move(5, 760);
    below->Show();
    ASSERT_TRUE(pump_until([&] { return kit::window_viewable(below->hWnd()); }));
  }
  runtime::Session session;
  runtime::FormRef<Below> below{[this] { return std::make_unique<Below>(session); }};
  runtime::FormRef<KeyForm> keyed{[this] { return std::make_unique<KeyForm>(session); }};
};

bool magenta_in(const kit::Image& img) {
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x)
      if (img.at(x, y) == kit::Rgb{255, 0, 255}) return true;
  return false;
}

TEST_F(RuntimeX11, RedKeyShowsTheWindowBeneathAndTheDigitsAndLetsClicksThrough) {
  common::make_see_through(*keyed, 0x0000FF, 0, platform::kColourKey);
  keyed->Show();
  common::keep_on_top(*keyed);
  ASSERT_TRUE(pump_until([&] { return kit::window_viewable(keyed->hWnd()); }));
  // The digits show, magenta, and a red corner of the form shows the blue
  // window beneath (which was there before the form, so alone it tells
  // nothing), and no red survives anywhere in the form.
  kit::Image img;
  ASSERT_TRUE(pump_until([&] {
    img = kit::grab_rect({300, 250, 200, 80});
    return magenta_in(img) && img.at(2, 2) == (kit::Rgb{0, 0, 255});
  })) << "digits shown: " << magenta_in(img) << ", corner " << img.at(2, 2).r << "," << img.at(2, 2).g << ","
      << img.at(2, 2).b;
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) ASSERT_NE(img.at(x, y), (kit::Rgb{255, 0, 0})) << x << "," << y;
  // A click on a red pixel reaches the window beneath.
  const int before = below->presses;
  kit::click(302, 252);
  EXPECT_TRUE(pump_until([&] { return below->presses == before + 1; }));
  EXPECT_EQ(keyed->presses, 0);
}

TEST_F(RuntimeX11, RightButtonDragMovesByExactlyThePointersDelta) {
  keyed->Show();
  ASSERT_TRUE(pump_until([&] { return kit::window_viewable(keyed->hWnd()); }));
  settle();
  const auto g0 = kit::window_geometry(keyed->hWnd());
  ASSERT_TRUE(g0);
  const int px = g0->x + 40, py = g0->y + 30;  // on the label
  kit::mouse_move(px, py);
  kit::mouse_press(3);
  // Each step once the window has followed the one before.
  for (int i = 1; i <= 4; ++i) {
    kit::mouse_move(px + 10 * i, py - 5 * i);
    ASSERT_TRUE(pump_until([&] {
      auto g = kit::window_geometry(keyed->hWnd());
      return g && g->x == g0->x + 10 * i && g->y == g0->y - 5 * i;
    })) << "step " << i;
  }
  kit::mouse_release(3);
  ASSERT_TRUE(pump_until([&] {
    auto g = kit::window_geometry(keyed->hWnd());
    return g && g->x == g0->x + 40 && g->y == g0->y - 20;
  })) << "now at " << kit::window_geometry(keyed->hWnd())->x << "," << kit::window_geometry(keyed->hWnd())->y;
  EXPECT_EQ(keyed->Left(), (g0->x + 40) * 15.0);
  EXPECT_TRUE(pump_until([&] { return keyed->drag.Dragging == 0; }));  // the release arrives last
}

TEST_F(RuntimeX11, FastDragDoesNotCountQueuedMovesTwice) {
  keyed->Show();
  ASSERT_TRUE(pump_until([&] { return kit::window_viewable(keyed->hWnd()); }));
  settle();
  const auto g0 = kit::window_geometry(keyed->hWnd());
  ASSERT_TRUE(g0);
  const int px = g0->x + 40, py = g0->y + 30;
  kit::mouse_move(px, py);
  kit::mouse_press(1);
  for (int i = 1; i <= 6; ++i) kit::mouse_move(px + 10 * i, py - 7 * i);  // no pause: moves queue up
  kit::mouse_release(1);
  ASSERT_TRUE(pump_until([&] {
    auto g = kit::window_geometry(keyed->hWnd());
    return g && g->x == g0->x + 60 && g->y == g0->y - 42;
  })) << "now at " << kit::window_geometry(keyed->hWnd())->x - g0->x << "," << kit::window_geometry(keyed->hWnd())->y - g0->y;
}

TEST_F(RuntimeX11, KeepOnTopChangesNeitherPositionNorSizeAlsoPartlyOffScreen) {
  keyed->Move(-60 * 15, 300 * 15);
  keyed->Show();
  ASSERT_TRUE(pump_until([&] { return kit::window_viewable(keyed->hWnd()); }));
  settle();
  const auto g0 = kit::window_geometry(keyed->hWnd());
  ASSERT_TRUE(g0);
  for (int i = 0; i < 3; ++i) {
    common::keep_on_top(*keyed);
    settle();
  }
  EXPECT_EQ(kit::window_geometry(keyed->hWnd()), g0);
  common::not_topmost(*keyed);
  settle();
  EXPECT_EQ(kit::window_geometry(keyed->hWnd()), g0);
}

TEST_F(RuntimeX11, KeyStateSeesOnlyTheLeftModifiers) {
  auto k = [] { return qt().key_down(0xA2) && qt().key_down(0xA4) && qt().key_down('K'); };
  kit::key_press("Control_L");
  kit::key_press("Alt_L");
  kit::key_press("k");
  kit::sync();
  EXPECT_TRUE(pump_until(k, 2000));
  kit::key_release("k");
  kit::key_release("Alt_L");
  kit::key_release("Control_L");
  kit::key_press("Control_R");
  kit::key_press("Alt_L");
  kit::key_press("k");
  kit::sync();
  // The left Control key's tap before is told once, at a poll; from then
  // on it reads up while the right one is held (held for ever if the right
  // key counted as the left one).
  EXPECT_TRUE(pump_until([] { return !qt().key_down(0xA2) && qt().key_down(0xA4) && qt().key_down('K'); }, 2000));
  kit::key_release("k");
  kit::key_release("Alt_L");
  kit::key_release("Control_R");
  kit::sync();
}

// An ordinary window paints its content straight into its backing store
// until something is drawn on it that the content does not hold.
TEST_F(RuntimeX11, LineOnAnOrdinaryWindowShowsUntilAnExposeWipesIt) {
  settle();
  const auto g = kit::window_geometry(below->hWnd());
  ASSERT_TRUE(g);
  // Across the blue window, in yellow: on the screen at once.
  session.dispatch([&] { below->Line(20 * 15, 150 * 15, 480 * 15, 150 * 15, 0x00FFFF); });
  const kit::Rgb yellow{255, 255, 0}, blue{0, 0, 255};
  ASSERT_TRUE(pump_until([&] { return kit::pixel_at(g->x + 50, g->y + 150) == yellow; }));
  // Another window over its middle, then gone: the exposed part is
  // painted from the content again, without the line.
  keyed->Move((g->x + 200) * 15, (g->y + 100) * 15, 100 * 15, 100 * 15);
  keyed->Show();
  ASSERT_TRUE(pump_until([&] { return kit::pixel_at(g->x + 250, g->y + 150) == (kit::Rgb{255, 0, 0}); }));
  keyed->Hide();
  EXPECT_TRUE(pump_until([&] { return kit::pixel_at(g->x + 250, g->y + 150) == blue; }));
}

class Overlay : public runtime::Form {
 public:
  explicit Overlay(runtime::Session& s) : Form(s, "Overlay") {
    BorderStyle(0);
    BypassWindowManager(true);
    Caption("overlay");
    BackColor(0xFFFFFF);
    Move(0, 0, s.ScreenWidth(), s.ScreenHeight());
  }
  void Form_MouseDown(int, int, float, float) override { ++presses; }
  int presses = 0;
};

TEST_F(RuntimeX11, CaptureTakesEveryClickAndSeeThroughLetsThemThrough) {
  runtime::FormRef<Overlay> overlay{[this] { return std::make_unique<Overlay>(session); }};
  common::make_see_through(*overlay, 0xFFFFFF, 0, platform::kColourKey);
  overlay->Show();
  common::keep_on_top(*overlay);
  ASSERT_TRUE(pump_until([&] { return kit::window_viewable(overlay->hWnd()); }));
  settle();
  int b0 = below->presses;
  kit::click(400, 300);  // over the blue window
  EXPECT_TRUE(pump_until([&] { return below->presses == b0 + 1; }));
  EXPECT_EQ(overlay->presses, 0);

  common::make_see_through(*overlay, 0, 1, platform::kAlpha);  // capture
  settle();
  b0 = below->presses;
  kit::click(400, 300);
  EXPECT_TRUE(pump_until([&] { return overlay->presses == 1; }));
  kit::click(1300, 700);  // anywhere on the screen
  EXPECT_TRUE(pump_until([&] { return overlay->presses == 2; }));
  EXPECT_EQ(below->presses, b0);
  // It still looks invisible: the blue window shows through.
  EXPECT_EQ(kit::pixel_at(400, 300), (kit::Rgb{0, 0, 255}));

  common::make_see_through(*overlay, 0xFFFFFF, 0, platform::kColourKey);
  settle();
  kit::click(400, 300);
  EXPECT_TRUE(pump_until([&] { return below->presses == b0 + 1; }));
  EXPECT_EQ(overlay->presses, 2);
}

class Host : public runtime::Form {
 public:
  explicit Host(runtime::Session& s) : Form(s, "Host") {
    BorderStyle(0);
    Caption("host");
    Move(100 * 15, 120 * 15, 600 * 15, 400 * 15);
    Picture1.Move(40 * 15, 30 * 15, 300 * 15, 200 * 15);
  }
  runtime::PictureBox Picture1{*this, "Picture1"};
};

TEST_F(RuntimeX11, PictureBoxHasANativeWindowOnItsPlace) {
  runtime::FormRef<Host> host{[this] { return std::make_unique<Host>(session); }};
  host->Show();
  ASSERT_TRUE(pump_until([&] { return kit::window_viewable(host->hWnd()); }));
  const auto child = static_cast<kit::Window>(host->Picture1.hWnd());
  ASSERT_NE(child, 0u);
  const auto form = kit::window_geometry(host->hWnd());
  ASSERT_TRUE(form);
  EXPECT_TRUE(pump_until([&] {
    auto g = kit::window_geometry(child);
    return g && g->x == form->x + 40 && g->y == form->y + 30 && g->width == 300 && g->height == 200;
  }));
  session.dispatch([&] { host->Picture1.Move(10 * 15, 10 * 15); });
  EXPECT_TRUE(pump_until([&] {
    auto g = kit::window_geometry(child);
    return g && g->x == form->x + 10 && g->y == form->y + 10;
  }));
}

// The document viewer's case: a box larger than its frame, shifted up and
// left inside it.  What another program draws into the box shows only
// within the frame.
class FramedHost : public runtime::Form {
 public:
  explicit FramedHost(runtime::Session& s) : Form(s, "FramedHost") {
    BorderStyle(0);
    Caption("framed");
    BackColor(0x00FFFFFF);
    Move(100 * 15, 120 * 15, 600 * 15, 400 * 15);
    Frame2.Move(50 * 15, 60 * 15, 200 * 15, 100 * 15);
    Frame2.BorderStyle(0);
    Picture1.Container(Frame2);
    Picture1.Move(-100 * 15, -50 * 15, 600 * 15, 300 * 15);
  }
  runtime::Frame Frame2{*this, "Frame2"};
  runtime::PictureBox Picture1{*this, "Picture1"};
};

TEST_F(RuntimeX11, PictureBoxWindowIsClippedByItsFrame) {
  runtime::FormRef<FramedHost> host{[this] { return std::make_unique<FramedHost>(session); }};
  host->Show();
  ASSERT_TRUE(pump_until([&] { return kit::window_viewable(host->hWnd()); }));
  const auto box = static_cast<kit::Window>(host->Picture1.hWnd());
  ASSERT_NE(box, 0u);
  const auto form = kit::window_geometry(host->hWnd());
  ASSERT_TRUE(form);
  EXPECT_TRUE(pump_until([&] {
    auto g = kit::window_geometry(box);
    return g && g->x == form->x - 50 && g->y == form->y + 10 && g->width == 600 && g->height == 300;
  }));
  // Another program's window filling the box.
  kit::Window other = kit::create_window({0, 0, 600, 300}, {255, 0, 0}, box);
  const kit::Rgb red{255, 0, 0};
  EXPECT_TRUE(pump_until([&] { return kit::pixel_at(form->x + 50, form->y + 60) == red; }));
  EXPECT_EQ(kit::pixel_at(form->x + 249, form->y + 159), red);
  for (auto [x, y] : {std::pair{49, 100}, {250, 100}, {100, 59}, {100, 160}, {10, 15}, {400, 300}})
    EXPECT_NE(kit::pixel_at(form->x + x, form->y + y), red) << x << "," << y;
  kit::destroy_window(other);
}

}  // namespace
