// Real windows on the test display (Xvfb + openbox): pixels, clicks through
// see-through windows, capture mode, geometry, key state, timers and the
// message box, all checked from outside with the X test kit.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <signal.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <QAbstractButton>
#include <QApplication>
#include <QPushButton>
#include <QFont>
#include <QFontMetrics>
#include <QFontMetricsF>

#include "platform/qt/display_painter.h"
#include "platform/qt/qt_picture.h"
#include "platform/key_poll.h"
#include "platform/qt/qt_platform.h"
#include "platform/qt/testing/x11_testkit.h"
#include "platform/qt/x11/x11_instance.h"

namespace {

using namespace platform;
namespace kit = x11_testkit;

constexpr int kDeadlineMs = 8000;

platform_qt::QtPlatform& qt() {
  static platform_qt::QtPlatform* p = [] {
    if (const char* bin = std::getenv("SUITE_BIN_DIR")) {
      const std::string conf = std::string(bin) + "/fonts.conf";
      if (::access(conf.c_str(), R_OK) == 0) ::setenv("FONTCONFIG_FILE", conf.c_str(), 0);
    }
    static int argc = 1;
    static char name[] = "platform_qt_x11_tests";
    static char* argv[] = {name, nullptr};
    return new platform_qt::QtPlatform(argc, argv);
  }();
  return *p;
}

bool settle(const std::function<bool()>& predicate, int deadline_ms = kDeadlineMs) {
  return kit::wait_until(predicate, deadline_ms, [] { qt().process_pending_events(); });
}

struct Recorder : ViewEvents {
  std::vector<MouseEvent> mouse;
  std::vector<RectPx> geometry_changes;
  int close_requests = 0;
  int repaints = 0;
  void on_mouse(const MouseEvent& e) override { mouse.push_back(e); }
  void on_geometry_changed(const RectPx& r) override { geometry_changes.push_back(r); }
  void on_close_requested() override { ++close_requests; }
  void on_repainted() override { ++repaints; }
  int count(MouseKind kind) const {
    int n = 0;
    for (const auto& e : mouse) n += e.kind == kind;
    return n;
  }
};

constexpr Colour kRed = 0x0000FF, kMagenta = 0xFF00FF, kGreen = 0x00FF00, kWhite = 0xFFFFFF, kBlue = 0xFF0000;
constexpr kit::Rgb kRgbRed{255, 0, 0}, kRgbMagenta{255, 0, 255}, kRgbGreen{0, 255, 0};

DisplayList fill(const RectPx& client, Colour c) { return {DisplayItem{FillRectItem{client, c}, {}}}; }

struct Shown {
  Recorder events;
  std::unique_ptr<View> view;
};

std::unique_ptr<Shown> show_view(WindowManagement management, Border border, const RectPx& outer,
                                 const DisplayList& content, std::optional<Layered> layered = std::nullopt) {
  auto s = std::make_unique<Shown>();
  ViewSpec view_spec;
  view_spec.border = border;
  view_spec.management = management;
  view_spec.caption = "probe";
  s->view = qt().create_view(view_spec, s->events);
  s->view->set_geometry(outer);
  s->view->set_content(content, {RectPx{0, 0, outer.width, outer.height}});
  if (layered) s->view->set_layered(*layered);
  s->view->set_visible(true);
  return s;
}

kit::Window xwin(const Shown& s) { return static_cast<kit::Window>(s.view->native_handle()); }

bool viewable_at(const Shown& s, const RectPx& r) {
  const auto g = kit::window_geometry(xwin(s));
  return kit::window_viewable(xwin(s)) && g && *g == kit::Rect{r.x, r.y, r.width, r.height};
}

// A second press soon at the same spot is a double click, as on Windows.
int presses(const Recorder& r) { return r.count(MouseKind::Down) + r.count(MouseKind::DoubleClick); }
bool got_click(const Recorder& r) { return presses(r) >= 1 && r.count(MouseKind::Up) >= 1; }

class QtPlatformX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kit::display_available()) << "needs an X display (scripts/with-display.sh)";
    qt();
  }
  void TearDown() override {
    for (const char* k : {"Control_L", "Control_R", "Alt_L", "Alt_R", "k"}) kit::key_release(k);
    qt().process_pending_events();
  }
};

// ---------------------------------------------------------------- key colour

TEST_F(QtPlatformX11, KeyColourHolesShowTheWindowBelowAndPassClicks) {
  const RectPx area{200, 200, 320, 200};
  auto below = show_view(WindowManagement::Managed, Border::None, area, fill({0, 0, 320, 200}, kGreen));
  ASSERT_TRUE(settle([&] { return kit::pixel_at(360, 300) == kRgbGreen; }));

  DisplayList clock = fill({0, 0, 320, 200}, kRed);
  clock.push_back(DisplayItem{FillRectItem{{20, 20, 40, 40}, kMagenta}, {}});
  TextItem digits;
  digits.rect = {80, 60, 230, 100};
  digits.text = "12:34";
  digits.font = FontSpec{"Times New Roman", 40, true};
  digits.colour = kMagenta;
  clock.push_back(DisplayItem{digits, {}});
  auto top = show_view(WindowManagement::Managed, Border::None, area, clock, Layered{kRed, 0, kColourKey});
  // Topmost like the clock: a click through a hole activates (and raises) the window below.
  top->view->set_top_band(TopBand::Topmost);
  ASSERT_TRUE(settle([&] {
    return kit::pixel_at(240, 240) == kRgbMagenta && kit::pixel_at(500, 380) == kRgbGreen && viewable_at(*top, area);
  }));

  // No key-colour fringe anywhere, and the digits are there.
  const kit::Image shot = kit::grab_rect({area.x, area.y, area.width, area.height});
  int magenta_in_digits = 0, other = 0;
  for (int y = 0; y < shot.height; ++y)
    for (int x = 0; x < shot.width; ++x) {
      const kit::Rgb p = shot.at(x, y);
      if (p == kRgbMagenta) magenta_in_digits += (x >= 80 && y >= 60);
      else if (!(p == kRgbGreen)) ++other;
    }
  EXPECT_EQ(other, 0) << "pixels neither beneath-green nor magenta (fringes of the key colour)";
  EXPECT_GT(magenta_in_digits, 100);

  kit::click(500, 380);  // a red pixel: a hole
  ASSERT_TRUE(settle([&] { return got_click(below->events); }));
  EXPECT_EQ(presses(top->events), 0);
  EXPECT_DOUBLE_EQ(below->events.mouse.back().x_px, 300);
  EXPECT_DOUBLE_EQ(below->events.mouse.back().y_px, 180);

  const int below_downs = presses(below->events);
  kit::click(240, 240);  // a figure of a managed key-colour window keeps its clicks
  ASSERT_TRUE(settle([&] { return got_click(top->events); }));
  EXPECT_EQ(presses(below->events), below_downs);
  const MouseEvent down = top->events.mouse[top->events.mouse.size() - 2];
  EXPECT_EQ(down.button, kLeftButton);
  EXPECT_EQ(down.buttons_held, kLeftButton);
}

TEST_F(QtPlatformX11, BypassKeyColourSurfaceShowsFiguresButLetsEveryClickThrough) {
  const RectPx area{600, 300, 300, 200};
  auto below = show_view(WindowManagement::Bypass, Border::None, area, fill({0, 0, 300, 200}, kGreen));
  DisplayList surface = fill({0, 0, 300, 200}, kWhite);
  ShapeItem frame;
  frame.rect = {20, 20, 120, 80};
  frame.border_colour = kRed;
  frame.border_width_px = 3;
  surface.push_back(DisplayItem{frame, {}});
  auto top = show_view(WindowManagement::Bypass, Border::None, area, surface, Layered{kWhite, 0, kColourKey});
  ASSERT_TRUE(settle([&] { return kit::pixel_at(621, 321) == kRgbRed; }));
  EXPECT_EQ(kit::pixel_at(700, 400), kRgbGreen);

  kit::click(621, 321);  // right on the red frame's border
  ASSERT_TRUE(settle([&] { return got_click(below->events); }));
  EXPECT_EQ(presses(top->events), 0);
}

// Many short strokes in a burst, as a fast mouse makes them, then a figure
// moved away: the screen shows the ink and only the ink (no key colour
// through the shape, no stroke cut off), and where the figure was the window
// below shows again.
TEST_F(QtPlatformX11, KeyColourSurfaceShapeFollowsStrokesAndFiguresExactly) {
  const RectPx area{300, 200, 400, 300};
  auto below = show_view(WindowManagement::Bypass, Border::None, area, fill({0, 0, 400, 300}, kGreen));
  DisplayList surface = fill({0, 0, 400, 300}, kWhite);
  surface.push_back(DisplayItem{FillRectItem{{300, 20, 60, 40}, kBlue}, {}});
  auto top = show_view(WindowManagement::Bypass, Border::None, area, surface, Layered{kWhite, 0, kColourKey});
  ASSERT_TRUE(settle([&] {
    return kit::pixel_at(area.x + 330, area.y + 40) == kit::Rgb{0, 0, 255} && kit::pixel_at(area.x + 20, area.y + 250) == kRgbGreen;
  }));
  PointPx at{20, 150};
  for (int i = 1; i <= 240; ++i) {
    LineItem l;
    l.from = at;
    at = PointPx{20 + i, 150 + static_cast<int>(std::lround(60 * std::sin(i / 15.0)))};
    l.to = at;
    l.colour = kRed;
    l.width_px = 3;
    top->view->draw_transient({DisplayItem{l, {}}});
    if (i % 8 == 0) qt().process_pending_events();
  }
  ASSERT_TRUE(settle([&] { return kit::pixel_at(area.x + at.x, area.y + at.y) == kRgbRed; }));
  // The blue figure goes: its place is damaged and drawn again without it.
  top->view->set_content(fill({0, 0, 400, 300}, kWhite), {RectPx{300, 20, 60, 40}});
  ASSERT_TRUE(settle([&] { return kit::pixel_at(area.x + 330, area.y + 40) == kRgbGreen; }));
  const kit::Image shot = kit::grab_rect({area.x, area.y, area.width, area.height});
  int white = 0, red = 0, other = 0;
  for (int y = 0; y < shot.height; ++y)
    for (int x = 0; x < shot.width; ++x) {
      const kit::Rgb p = shot.at(x, y);
      if (p == kit::Rgb{255, 255, 255}) ++white;
      else if (p == kRgbRed) ++red;
      else if (!(p == kRgbGreen)) ++other;
    }
  EXPECT_EQ(white, 0) << "the key colour shows: the shape is larger than the ink";
  EXPECT_EQ(other, 0) << "the blue figure is still there";
  EXPECT_GT(red, 240 * 3) << "strokes are missing";
  for (int i = 1; i <= 240; i += 7) {
    const int x = 20 + i, y = 150 + static_cast<int>(std::lround(60 * std::sin(i / 15.0)));
    EXPECT_EQ(shot.at(x, y), kRgbRed) << "stroke cut off at " << x << "," << y;
  }
}

// Freehand through the real pointer, as the annotation draws it: a capture
// overlay takes the moves and a key-colour surface below it draws a line for
// each move with the button held.  While the pen moves and after it is
// lifted the screen shows exactly the ink, the new stroke above an older
// figure it crosses.  While the pen moves, the stroke stands in a window of
// its own right below the surface and the surface's shape is left alone;
// once the pen is lifted, nothing of that window shows any more.
struct Pen : Recorder {
  View* surface = nullptr;
  PointPx last{0, 0};
  int lines = 0;
  void on_mouse(const MouseEvent& e) override {
    Recorder::on_mouse(e);
    const PointPx at{static_cast<int>(e.x_px), static_cast<int>(e.y_px)};
    if (e.kind == MouseKind::Move && (e.buttons_held & kLeftButton) && surface) {
      LineItem l;
      l.from = last;
      l.to = at;
      l.colour = kBlue;
      l.width_px = 3;
      surface->draw_transient({DisplayItem{l, {}}});
      ++lines;
    }
    last = at;
  }
};

TEST_F(QtPlatformX11, FreehandShowsExactlyTheInkWhileThePenMovesAndAfterItIsLifted) {
  const RectPx area{300, 200, 500, 300};
  constexpr kit::Rgb kRgbBlue{0, 0, 255};
  auto below = show_view(WindowManagement::Bypass, Border::None, area, fill({0, 0, 500, 300}, kGreen));
  DisplayList content = fill({0, 0, 500, 300}, kWhite);
  content.push_back(DisplayItem{FillRectItem{{200, 100, 40, 100}, kRed}, {}});  // older ink
  auto surface = show_view(WindowManagement::Bypass, Border::None, area, content, Layered{kWhite, 0, kColourKey});
  ASSERT_TRUE(settle([&] {
    return kit::pixel_at(area.x + 220, area.y + 150) == kRgbRed && kit::pixel_at(area.x + 20, area.y + 20) == kRgbGreen;
  }));
  const kit::Window surface_id = xwin(*surface);
  const int shape_before = kit::bounding_shape_rectangles(surface_id);

  Pen pen;
  pen.surface = surface->view.get();
  ViewSpec overlay_spec;
  overlay_spec.border = Border::None;
  overlay_spec.management = WindowManagement::Bypass;
  overlay_spec.caption = "pen";
  std::unique_ptr<View> overlay = qt().create_view(overlay_spec, pen);
  overlay->set_geometry(area);
  overlay->set_content(fill({0, 0, area.width, area.height}, kWhite), {RectPx{0, 0, area.width, area.height}});
  overlay->set_layered(Layered{0, 1, kAlpha});
  overlay->set_visible(true);
  qt().process_pending_events();

  auto point = [](int i) { return PointPx{40 + 4 * i, 150 + static_cast<int>(std::lround(40 * std::sin(i / 10.0)))}; };
  // Every pixel is the window below, the older figure or the stroke; the
  // stroke is everywhere it passed, over the figure too.  "" when so.
  auto ink_problem = [&](int upto) -> std::string {
    const kit::Image shot = kit::grab_rect({area.x, area.y, area.width, area.height});
    for (int y = 0; y < shot.height; ++y)
      for (int x = 0; x < shot.width; ++x) {
        const kit::Rgb p = shot.at(x, y);
        if (!(p == kRgbGreen || p == kRgbRed || p == kRgbBlue))
          return "the key colour or something else shows at " + std::to_string(x) + "," + std::to_string(y);
      }
    for (int i = 0; i <= upto; ++i) {
      const PointPx p = point(i);
      if (!(shot.at(p.x, p.y) == kRgbBlue))
        return "the stroke is missing at " + std::to_string(p.x) + "," + std::to_string(p.y);
    }
    if (!(shot.at(230, 190) == kRgbRed)) return "the older figure is gone";
    return "";
  };
  std::string problem;
  // The window directly below the surface.
  auto beneath_surface = [&]() -> kit::Window {
    const std::vector<kit::Window> order = kit::stacking_order();
    for (std::size_t i = 1; i < order.size(); ++i)
      if (order[i] == surface_id) return order[i - 1];
    return 0;
  };

  // One move at a time, as a hand makes them (Qt merges motion events that
  // queue up, which would leave a few long lines).
  auto move_to = [&](int i) {
    kit::mouse_move(area.x + point(i).x, area.y + point(i).y);
    return settle([&] { return pen.last.x == point(i).x && pen.last.y == point(i).y; });
  };
  struct LiftOnExit {
    ~LiftOnExit() {
      if (kit::button_down(1)) kit::mouse_release(1);
    }
  } lift_on_exit;  // a failure mid-stroke leaves no button held for the next test
  // From beside the start, so there is a move to the start whatever the
  // pointer's place was.
  kit::mouse_move(area.x + point(0).x + 5, area.y + point(0).y);
  ASSERT_TRUE(move_to(0));
  kit::mouse_press(1);
  constexpr int kHalf = 60, kAll = 105;  // the first half crosses the figure
  for (int i = 1; i <= kHalf; ++i) ASSERT_TRUE(move_to(i)) << "move " << i;
  ASSERT_TRUE(settle([&] { return kit::pixel_at(area.x + point(kHalf).x, area.y + point(kHalf).y) == kRgbBlue; }));
  ASSERT_TRUE(settle([&] { return (problem = ink_problem(kHalf)).empty(); })) << "pen down: " << problem;
  ASSERT_TRUE(kit::button_down(1));
  const kit::Window stroke = beneath_surface();
  ASSERT_NE(stroke, 0u);
  EXPECT_NE(stroke, xwin(*below)) << "no window of its own for the stroke in progress";
  EXPECT_TRUE(kit::window_override_redirect(stroke) && kit::window_viewable(stroke));
  EXPECT_GT(kit::bounding_shape_rectangles(stroke), 0);
  EXPECT_EQ(kit::bounding_shape_rectangles(surface_id), shape_before) << "the surface's shape changed mid-stroke";

  for (int i = kHalf + 1; i <= kAll; ++i) ASSERT_TRUE(move_to(i)) << "move " << i;
  kit::mouse_release(1);
  ASSERT_TRUE(settle([&] {
    return pen.count(MouseKind::Up) == 1 && kit::bounding_shape_rectangles(stroke) == 0 &&
           kit::pixel_at(area.x + point(kAll).x, area.y + point(kAll).y) == kRgbBlue;
  })) << "after the release the stroke window still shows something";
  ASSERT_TRUE(settle([&] { return (problem = ink_problem(kAll)).empty(); })) << "pen lifted: " << problem;
  EXPECT_GT(kit::bounding_shape_rectangles(surface_id), shape_before);

  // Nothing of ours is left standing for the ink but the surface itself.
  surface->view->set_visible(false);
  overlay->set_visible(false);
  ASSERT_TRUE(settle([&] { return kit::pixel_at(area.x + point(kAll).x, area.y + point(kAll).y) == kRgbGreen; }));
  const kit::Image bare = kit::grab_rect({area.x, area.y, area.width, area.height});
  int not_green = 0;
  for (int y = 0; y < bare.height; ++y)
    for (int x = 0; x < bare.width; ++x) not_green += !(bare.at(x, y) == kRgbGreen);
  EXPECT_EQ(not_green, 0);
}

// ---------------------------------------------------------------- capture

TEST_F(QtPlatformX11, CaptureModeTakesEveryClickAndSeeThroughGivesThemBack) {
  auto below = show_view(WindowManagement::Managed, Border::None, {400, 300, 200, 150}, fill({0, 0, 200, 150}, kGreen));
  ASSERT_TRUE(settle([&] { return kit::pixel_at(500, 375) == kRgbGreen; }));
  const SizePx screen = qt().screen_size_px();
  DisplayList surface = fill({0, 0, screen.width, screen.height}, kWhite);
  surface.push_back(DisplayItem{FillRectItem{{50, 50, 30, 30}, kBlue}, {}});
  auto overlay = show_view(WindowManagement::Bypass, Border::None, {0, 0, screen.width, screen.height}, surface,
                           Layered{kWhite, 0, kColourKey});
  ASSERT_TRUE(settle([&] { return kit::pixel_at(60, 60) == kit::Rgb{0, 0, 255}; }));

  kit::click(500, 375);
  ASSERT_TRUE(settle([&] { return got_click(below->events); })) << "see-through overlay must let the click pass";

  overlay->view->set_layered(Layered{0, 1, kAlpha});
  overlay->view->set_cursor(Cursor::SizeAll, "");
  // Invisible: the figure is gone, the window below shows.
  ASSERT_TRUE(settle([&] { return !(kit::pixel_at(60, 60) == kit::Rgb{0, 0, 255}); }));
  EXPECT_EQ(kit::pixel_at(500, 375), kRgbGreen);
  const int below_downs = presses(below->events);
  for (auto [x, y] : {std::pair{500, 375}, std::pair{1000, 700}}) {
    overlay->events.mouse.clear();
    kit::click(x, y);
    ASSERT_TRUE(settle([&] { return got_click(overlay->events); })) << "capture at " << x << "," << y;
    const MouseEvent& down = *std::find_if(overlay->events.mouse.begin(), overlay->events.mouse.end(),
                                           [](const MouseEvent& e) { return e.kind != MouseKind::Move; });
    EXPECT_DOUBLE_EQ(down.x_px, x);
    EXPECT_DOUBLE_EQ(down.y_px, y);
    EXPECT_EQ(down.button, kLeftButton);
  }
  EXPECT_EQ(presses(below->events), below_downs);

  // A drag while capturing reports the held button on every move.
  overlay->events.mouse.clear();
  kit::mouse_move(300, 300);
  kit::mouse_press(3);
  kit::mouse_move(320, 310);
  kit::mouse_release(3);
  ASSERT_TRUE(settle([&] { return overlay->events.count(MouseKind::Up) == 1; }));
  bool saw_drag = false;
  for (const auto& e : overlay->events.mouse)
    saw_drag = saw_drag || (e.kind == MouseKind::Move && e.buttons_held == kRightButton && e.x_px == 320);
  EXPECT_TRUE(saw_drag);

  // Two quick clicks on the same spot: the second press is a double click.
  overlay->events.mouse.clear();
  kit::click(700, 200);
  kit::click(700, 200);
  ASSERT_TRUE(settle([&] { return overlay->events.count(MouseKind::Up) == 2; }));
  std::vector<MouseKind> kinds;
  for (const auto& e : overlay->events.mouse)
    if (e.kind != MouseKind::Move) kinds.push_back(e.kind);
  EXPECT_EQ(kinds, (std::vector<MouseKind>{MouseKind::Down, MouseKind::Up, MouseKind::DoubleClick, MouseKind::Up}));

  overlay->view->set_layered(Layered{kWhite, 0, kColourKey});
  ASSERT_TRUE(settle([&] { return kit::pixel_at(60, 60) == kit::Rgb{0, 0, 255}; }));
  overlay->events.mouse.clear();
  kit::click(500, 375);
  ASSERT_TRUE(settle([&] { return presses(below->events) > below_downs; }));
  EXPECT_EQ(presses(overlay->events), 0);
}

// ---------------------------------------------------------------- geometry

TEST_F(QtPlatformX11, FramelessGeometryReadsBackExactlyAndTopBandKeepsIt) {
  const RectPx managed_at{123, 145, 321, 234};
  const RectPx docked_at{100, -102, 400, 104};  // mostly off-screen, like the docked toolbar
  auto managed = show_view(WindowManagement::Managed, Border::None, managed_at, fill({0, 0, 321, 234}, kGreen));
  auto docked = show_view(WindowManagement::Bypass, Border::None, docked_at, fill({0, 0, 400, 104}, kBlue));
  ASSERT_TRUE(settle([&] { return viewable_at(*managed, managed_at) && viewable_at(*docked, docked_at); }));
  EXPECT_EQ(managed->view->geometry(), managed_at);
  EXPECT_EQ(docked->view->geometry(), docked_at);
  EXPECT_EQ(managed->view->frame_extents().top, 0);

  for (int round = 0; round < 3; ++round) {  // the programs call it periodically
    managed->view->set_top_band(TopBand::Topmost);
    docked->view->set_top_band(TopBand::Topmost);
  }
  ASSERT_TRUE(settle([&] {
    const auto st = kit::window_net_wm_state(xwin(*managed));
    return std::find(st.begin(), st.end(), "_NET_WM_STATE_ABOVE") != st.end();
  }));
  qt().sync_with_server();
  EXPECT_TRUE(viewable_at(*managed, managed_at));
  EXPECT_TRUE(viewable_at(*docked, docked_at));
  EXPECT_TRUE(managed->events.geometry_changes.empty());
  EXPECT_TRUE(docked->events.geometry_changes.empty());

  managed->view->set_top_band(TopBand::NotTopmost);
  ASSERT_TRUE(settle([&] {
    const auto st = kit::window_net_wm_state(xwin(*managed));
    return std::find(st.begin(), st.end(), "_NET_WM_STATE_ABOVE") == st.end();
  }));
  EXPECT_TRUE(viewable_at(*managed, managed_at));
}

TEST_F(QtPlatformX11, FramedWindowPlacesItsFrameAndReportsMovesItDidNotAsk) {
  ViewSpec view_spec;
  view_spec.border = Border::Fixed;
  view_spec.caption = "框架窗口";
  Recorder events;
  auto view = qt().create_view(view_spec, events);
  const FrameExtentsPx e = view->frame_extents();  // before the first show
  EXPECT_GT(e.top, 0);
  const RectPx outer{300, 200, 400, 300};
  view->set_geometry(outer);
  view->set_content(fill({0, 0, 400, 300}, kGreen), {RectPx{0, 0, 400, 300}});
  view->set_visible(true);
  const kit::Rect client{outer.x + e.left, outer.y + e.top, outer.width - e.left - e.right,
                         outer.height - e.top - e.bottom};
  const auto win = static_cast<kit::Window>(view->native_handle());
  ASSERT_TRUE(settle([&] { return kit::window_viewable(win) && kit::window_geometry(win) == client; }));
  EXPECT_EQ(view->geometry(), outer);
  EXPECT_EQ(kit::window_title(win), "框架窗口");

  // Someone else moves it: reported once it has settled, in outer pixels.
  kit::move_window(win, 350, 250);
  ASSERT_TRUE(settle([&] { return !events.geometry_changes.empty(); }));
  const RectPx reported = events.geometry_changes.back();
  const auto now_client = kit::window_geometry(win);
  ASSERT_TRUE(now_client);
  EXPECT_EQ(reported.x, now_client->x - e.left);
  EXPECT_EQ(reported.y, now_client->y - e.top);
  EXPECT_EQ(reported.width, outer.width);
  EXPECT_EQ(view->geometry(), reported);
}

// ---------------------------------------------------------------- keys, units

TEST_F(QtPlatformX11, KeyStateTellsLeftFromRightModifiers) {
  ASSERT_TRUE(kit::key_press("Control_L"));
  ASSERT_TRUE(kit::key_press("Alt_L"));
  ASSERT_TRUE(kit::key_press("k"));
  ASSERT_TRUE(settle([&] { return qt().key_down(0xA2) && qt().key_down(0xA4) && qt().key_down('K'); }));
  EXPECT_TRUE(qt().key_down(0x11));
  EXPECT_TRUE(qt().key_down(0x12));
  EXPECT_FALSE(qt().key_down(0xA3));
  EXPECT_FALSE(qt().key_down(0xA5));
  EXPECT_FALSE(qt().key_down('Q'));
  kit::key_release("k");
  kit::key_release("Alt_L");
  kit::key_release("Control_L");
  ASSERT_TRUE(settle([&] { return !qt().key_down(0x11) && !qt().key_down('K'); }));

  ASSERT_TRUE(kit::key_press("Control_R"));
  ASSERT_TRUE(settle([&] { return qt().key_down(0xA3); }));
  EXPECT_FALSE(qt().key_down(0xA2)) << "right Ctrl must not count as left Ctrl";
  EXPECT_TRUE(qt().key_down(0x11));
  kit::key_release("Control_R");
}

// Sends XTest key events and waits until the platform has taken in their raw
// events, without polling any key (a poll is what the tests look at).
void send_keys(const std::function<void()>& send, std::uint64_t events) {
  // Events of keys sent before (the releases of the last test's tear-down)
  // may still be on their way: take them in first, or they would be
  // counted as these.
  qt().sync_with_server();
  qt().process_pending_events();
  const std::uint64_t before = qt().input_events_seen();
  send();
  ASSERT_TRUE(settle([&] { return qt().input_events_seen() >= before + events; }))
      << "the raw key events did not arrive";
}

void next_poll() { std::this_thread::sleep_for(std::chrono::milliseconds(platform::KeyPoll::kPollGroupMs + 5)); }

TEST_F(QtPlatformX11, KeyStateSeesATapBetweenTwoPollsOnceAtTheNextPoll) {
  EXPECT_FALSE(qt().key_down('K'));
  next_poll();
  send_keys([] {
    kit::key_press("k");
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    kit::key_release("k");
  }, 2);
  next_poll();
  EXPECT_TRUE(qt().key_down('K')) << "a 30 ms tap between two polls was missed";
  EXPECT_TRUE(qt().key_down('K')) << "asks of the same poll disagree";
  next_poll();
  EXPECT_FALSE(qt().key_down('K')) << "the tap was seen by a second poll";
}

TEST_F(QtPlatformX11, KeyStateSeesAKeyHeldAcrossPollsAsHeld) {
  send_keys([] { kit::key_press("Alt_L"); }, 1);
  for (int poll = 0; poll < 4; ++poll) {
    next_poll();
    EXPECT_TRUE(qt().key_down(0xA4)) << "poll " << poll;
    EXPECT_FALSE(qt().key_down(0xA5)) << "left Alt taken for right Alt";
  }
  send_keys([] { kit::key_release("Alt_L"); }, 1);
  next_poll();
  EXPECT_FALSE(qt().key_down(0xA4));
}

TEST_F(QtPlatformX11, MouseButtonStateComesFromTheSameEvents) {
  // Over a window of ours: on the bare desktop openbox opens its menu.
  auto v = show_view(WindowManagement::Bypass, Border::None, {850, 650, 100, 80}, fill({0, 0, 100, 80}, kGreen));
  ASSERT_TRUE(settle([&] { return kit::pixel_at(900, 700) == kRgbGreen; }));
  kit::mouse_move(900, 700);
  send_keys([] { kit::mouse_press(3); }, 1);
  next_poll();
  EXPECT_TRUE(qt().key_down(0x02));
  EXPECT_FALSE(qt().key_down(0x01));
  send_keys([] { kit::mouse_release(3); }, 1);
  next_poll();
  EXPECT_FALSE(qt().key_down(0x02));
}

bool xmodmap(const std::string& expression) {
  const pid_t pid = kit::run_program("/usr/bin/xmodmap", {"-e", expression});
  return pid > 0 && kit::wait_program(pid, kDeadlineMs) == 0;
}

TEST_F(QtPlatformX11, KeyStateFollowsAKeyboardMappingChange) {
  ASSERT_TRUE(qt().key_down('K') == false);  // resolves (and caches) the letter's keycode now
  // Move "k" to an otherwise unused keycode.
  ASSERT_TRUE(xmodmap("keycode 45 = NoSymbol"));
  ASSERT_TRUE(xmodmap("keycode 248 = k K"));
  kit::keycode_event(248, true);
  const bool seen = settle([&] { return qt().key_down('K'); });
  kit::keycode_event(248, false);
  EXPECT_TRUE(xmodmap("keycode 248 = NoSymbol"));
  EXPECT_TRUE(xmodmap("keycode 45 = k K"));
  EXPECT_TRUE(seen) << "the new keycode of K was not picked up";
  ASSERT_TRUE(settle([&] { return !qt().key_down('K'); }));
}

TEST_F(QtPlatformX11, UnitsAndScreen) {
  EXPECT_DOUBLE_EQ(qt().twips_per_pixel_x(), 15.0);
  EXPECT_DOUBLE_EQ(qt().twips_per_pixel_y(), 15.0);
  const SizePx screen = qt().screen_size_px();
  EXPECT_EQ(screen.width, kit::screen_rect().width);
  EXPECT_EQ(screen.height, kit::screen_rect().height);
  kit::mouse_move(77, 55);
  ASSERT_TRUE(settle([&] { return qt().cursor_pos_px() == PointPx{77, 55}; }));
}

// ---------------------------------------------------------------- drawing

TEST_F(QtPlatformX11, TransientDrawingIsWipedByTheNextContentInItsDamage) {
  const RectPx area{700, 100, 200, 120};
  auto v = show_view(WindowManagement::Bypass, Border::None, area, fill({0, 0, 200, 120}, kGreen));
  ASSERT_TRUE(settle([&] { return kit::pixel_at(720, 120) == kRgbGreen; }));
  v->view->draw_transient({DisplayItem{FillRectItem{{10, 10, 30, 30}, kMagenta}, {}},
                           DisplayItem{FillRectItem{{150, 80, 30, 30}, kMagenta}, {}}});
  ASSERT_TRUE(settle([&] { return kit::pixel_at(720, 120) == kRgbMagenta && kit::pixel_at(860, 190) == kRgbMagenta; }));
  v->view->set_content(fill({0, 0, 200, 120}, kGreen), {RectPx{0, 0, 100, 60}});
  ASSERT_TRUE(settle([&] { return kit::pixel_at(720, 120) == kRgbGreen; }));
  EXPECT_EQ(kit::pixel_at(860, 190), kRgbMagenta) << "outside the damage the transient drawing stays";
  v->view->set_visible(false);
  v->view->set_visible(true);
  ASSERT_TRUE(settle([&] { return kit::window_viewable(xwin(*v)) && kit::pixel_at(860, 190) == kRgbGreen; }));
}

// ---------------------------------------------------------------- timers

TEST_F(QtPlatformX11, TimersNeverFireEarlyAndCanStopThemselves) {
  const int interval = 40;
  std::vector<std::int64_t> ticks;
  const std::int64_t started = qt().monotonic_ms();
  Platform::TimerId id = 0;
  id = qt().start_timer(interval, [&] {
    ticks.push_back(qt().monotonic_ms());
    if (ticks.size() == 5) qt().stop_timer(id);
  });
  const Platform::TimerId other = qt().start_timer(1000, [] {});
  EXPECT_NE(id, other);
  ASSERT_TRUE(settle([&] { return ticks.size() >= 5; }));
  qt().stop_timer(other);
  EXPECT_GE(ticks[0] - started, interval);
  for (std::size_t i = 1; i < ticks.size(); ++i) EXPECT_GE(ticks[i] - ticks[i - 1], interval) << "tick " << i;
  // Stopped from inside: no sixth tick however long we wait for one.
  EXPECT_FALSE(settle([&] { return ticks.size() > 5; }, 4 * interval));
  const Platform::TimerId later = qt().start_timer(10, [] {});
  EXPECT_GT(later, other);
  qt().stop_timer(later);
}

TEST_F(QtPlatformX11, TimersOfOneIntervalComeToShareTheirWakeupsAndAreNeverEarly) {
  // As the toolbar's auto-hide and the hotkey poll do: two 100 ms timers
  // started apart, beside a 206 ms one.
  struct Ticks {
    std::vector<std::int64_t> at_us;
  } a, b, c;
  auto now_us = [] {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  };
  const Platform::TimerId ta = qt().start_timer(100, [&] { a.at_us.push_back(now_us()); });
  kit::wait_until([] { return false; }, 37, [] { qt().process_pending_events(); });
  const Platform::TimerId tb = qt().start_timer(100, [&] { b.at_us.push_back(now_us()); });
  const Platform::TimerId tc = qt().start_timer(206, [&] { c.at_us.push_back(now_us()); });
  // Shared: the two last ticks within a millisecond of each other.
  const bool shared = settle([&] {
    return a.at_us.size() > 2 && b.at_us.size() > 2 && std::llabs(a.at_us.back() - b.at_us.back()) < 1000;
  }, 5000);
  settle([&] { return b.at_us.size() > 15; }, 10000);
  qt().stop_timer(ta);
  qt().stop_timer(tb);
  qt().stop_timer(tc);
  EXPECT_TRUE(shared) << "two 100 ms timers never came to wake together";
  for (const Ticks* t : {&a, &b})
    for (std::size_t i = 1; i < t->at_us.size(); ++i) EXPECT_GE(t->at_us[i] - t->at_us[i - 1], 100000) << i;
  for (std::size_t i = 1; i < c.at_us.size(); ++i) EXPECT_GE(c.at_us[i] - c.at_us[i - 1], 206000) << i;
}

// ---------------------------------------------------------------- message box
bool capture_window_up() {
  const kit::Rect screen = kit::screen_rect();
  for (kit::Window w : kit::stacking_order())
    if (kit::window_input_only(w) && kit::window_viewable(w) && kit::window_override_redirect(w) &&
        kit::window_geometry(w) == screen)
      return true;
  return false;
}


// A system-modal OK box, as the toolbar's notices are.
MessageBoxRequest notice(const std::string& text, const std::string& title, MessageIcon icon = MessageIcon::None) {
  MessageBoxRequest r;
  r.text = text;
  r.title = title;
  r.icon = icon;
  r.modality = Modality::System;
  return r;
}

// Answers a modal box or dialog of this process from a timer of its modal
// loop: once the window has the input focus, the key goes to it once.  One
// still open 10 s later fails the test (and gets the key again then, so the
// test ends instead of hanging).
class KeyOnce {
 public:
  explicit KeyOnce(std::string key) : key_(std::move(key)) {}
  void to(kit::Window w) {
    if (sent_at_ms_ < 0) {
      if (!kit::focus_window(w, 5000)) return;
      kit::key_tap(key_);
      sent_at_ms_ = qt().monotonic_ms();
    } else if (qt().monotonic_ms() - sent_at_ms_ > 10000) {
      ADD_FAILURE() << key_ << " did not close the window: sent again";
      kit::key_tap(key_);
      sent_at_ms_ = qt().monotonic_ms();
    }
  }

 private:
  std::string key_;
  std::int64_t sent_at_ms_ = -1;
};

// Shows the box and closes it from outside, as a user would: focus it and
// press `key`.  `while_open` runs once the box is on screen.
MessageResult answer_with_key(const MessageBoxRequest& request, const std::string& key,
                              const std::function<void()>& while_open = {}) {
  bool seen = false;
  KeyOnce press(key);
  const Platform::TimerId closer = qt().start_timer(50, [&] {
    for (kit::Window w : kit::find_windows_by_title(request.title)) {
      if (!kit::window_viewable(w)) continue;
      if (!seen && while_open) while_open();
      seen = true;
      press.to(w);
    }
  });
  const MessageResult answer = qt().message_box(request);
  qt().stop_timer(closer);
  return answer;
}

MessageResult answer_with_return(const MessageBoxRequest& request, const std::function<void()>& while_open = {}) {
  return answer_with_key(request, "Return", while_open);
}

TEST_F(QtPlatformX11, ReturnGivesTheDefaultButtonAndEscapeTheCancellingOne) {
  struct Case {
    MessageButtons buttons;
    MessageResult default_answer;
    MessageResult on_escape;
  };
  const Case cases[] = {
      {MessageButtons::Ok, MessageResult::Ok, MessageResult::Ok},
      {MessageButtons::OkCancel, MessageResult::Cancel, MessageResult::Cancel},
      {MessageButtons::YesNo, MessageResult::No, MessageResult::No},
      {MessageButtons::YesNoCancel, MessageResult::No, MessageResult::Cancel},
      {MessageButtons::AbortRetryIgnore, MessageResult::Ignore, MessageResult::Abort},
      {MessageButtons::RetryCancel, MessageResult::Retry, MessageResult::Cancel},
  };
  for (const Case& c : cases) {
    MessageBoxRequest r;
    r.text = "?";
    r.title = "按钮测试";
    r.buttons = c.buttons;
    r.default_answer = c.default_answer;
    EXPECT_EQ(answer_with_key(r, "Return"), c.default_answer) << static_cast<int>(c.buttons);
    EXPECT_EQ(answer_with_key(r, "Escape"), c.on_escape) << static_cast<int>(c.buttons);
  }
}

TEST_F(QtPlatformX11, MessageBoxCarriesItsExactTextOnItsWindow) {
  const std::string title = "屏幕标注程序";
  const std::string text = "  请注意：\u3000\u3000按左Ctrl+左Alt+K画框\r\n第二行  \r\n";
  std::optional<std::string> seen;
  const MessageResult answer = answer_with_return(notice(text, title, MessageIcon::Exclamation), [&] {
    for (kit::Window w : kit::find_windows_by_title(title))
      if (auto t = kit::window_text_property(w, platform_qt::QtPlatform::kMessageTextProperty)) seen = t;
    EXPECT_EQ(kit::shown_message_box_texts(), std::vector<std::string>{text});
  });
  EXPECT_EQ(answer, MessageResult::Ok);
  ASSERT_TRUE(seen.has_value());
  EXPECT_EQ(*seen, text);
  EXPECT_STREQ(platform_qt::QtPlatform::kMessageTextProperty, kit::kMessageTextProperty);
}

TEST_F(QtPlatformX11, CaptureStepsAsideWhileABoxIsOpen) {
  const SizePx screen = qt().screen_size_px();
  auto overlay = show_view(WindowManagement::Bypass, Border::None, {0, 0, screen.width, screen.height},
                           fill({0, 0, screen.width, screen.height}, kWhite), Layered{0, 1, kAlpha});
  ASSERT_TRUE(settle(capture_window_up));
  bool up_while_open = true;
  EXPECT_EQ(answer_with_return(notice("  帮助\r\n", "屏幕标注程序"), [&] { up_while_open = capture_window_up(); }),
            MessageResult::Ok);
  EXPECT_FALSE(up_while_open) << "the box must be clickable";
  EXPECT_TRUE(settle(capture_window_up));
}

// ---------------------------------------------------------------- lines

TEST_F(QtPlatformX11, LinesOfEveryLengthShowAZeroLengthOneAsADotOfThePensWidth) {
  struct Case {
    PointPx from, to;
    int width_px;
    kit::Rect must_be_red;   // screen-relative to the view's client area
    kit::Rect must_be_white;
  };
  const Case cases[] = {
      {{20, 30}, {20, 30}, 3, {19, 29, 3, 3}, {16, 26, 2, 2}},   // one point, the annotation's pen
      {{60, 30}, {60, 30}, 1, {60, 30, 1, 1}, {58, 28, 1, 1}},   // one point, a thin pen
      {{100, 30}, {101, 30}, 3, {100, 29, 2, 2}, {95, 26, 2, 2}},  // one pixel apart
      {{130, 30}, {180, 30}, 3, {132, 29, 47, 3}, {130, 34, 51, 2}},  // long
  };
  DisplayList content = fill({0, 0, 200, 60}, kWhite);
  for (const Case& c : cases) content.push_back(DisplayItem{LineItem{c.from, c.to, kRed, c.width_px, LineStyle::Solid}, {}});
  auto shown = show_view(WindowManagement::Bypass, Border::None, {40, 500, 200, 60}, content);
  auto all = [](const kit::Image& img, const kit::Rgb& colour) {
    for (int y = 0; y < img.height; ++y)
      for (int x = 0; x < img.width; ++x)
        if (img.at(x, y) != colour) return false;
    return true;
  };
  ASSERT_TRUE(settle([&] { return all(kit::grab_rect({40 + 132, 500 + 29, 47, 3}), kRgbRed); })) << "nothing drawn";
  for (const Case& c : cases) {
    const kit::Rect red{40 + c.must_be_red.x, 500 + c.must_be_red.y, c.must_be_red.width, c.must_be_red.height};
    const kit::Rect white{40 + c.must_be_white.x, 500 + c.must_be_white.y, c.must_be_white.width,
                          c.must_be_white.height};
    EXPECT_TRUE(all(kit::grab_rect(red), kRgbRed)) << c.from.x << "," << c.from.y << " to " << c.to.x << "," << c.to.y;
    EXPECT_TRUE(all(kit::grab_rect(white), kit::Rgb{255, 255, 255})) << c.from.x << " spills over";
  }
}

// ---------------------------------------------------------------- fonts

// The first inked column of a black-on-white strip of the screen, or -1.
int first_ink_x(const kit::Image& img) {
  for (int x = 0; x < img.width; ++x)
    for (int y = 0; y < img.height; ++y) {
      const kit::Rgb p = img.at(x, y);
      if (p.r + p.g + p.b < 3 * 128) return x;
    }
  return -1;
}

// The view shows its drawing.  A window just mapped keeps what lay there
// (the bare root is black, which reads as ink) until its first paint
// reaches the screen: the white strip that the drawing leaves at the right
// of `outer` tells that it has.
bool shows_its_white_edge(const Shown& s, const RectPx& outer, int strip_px) {
  if (!kit::window_viewable(xwin(s))) return false;
  const kit::Image edge = kit::grab_rect({outer.x + outer.width - strip_px, outer.y, strip_px, outer.height});
  for (int y = 0; y < edge.height; ++y)
    for (int x = 0; x < edge.width; ++x)
      if (!(edge.at(x, y) == kit::Rgb{255, 255, 255})) return false;
  return true;
}

// The inked part of a black-on-white strip, cut to its bounding box (the
// line's height comes from the first face of the list, so the same glyphs
// may sit a pixel higher or lower).
std::vector<std::uint32_t> ink_box(const kit::Image& img) {
  int x0 = img.width, y0 = img.height, x1 = -1, y1 = -1;
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      const kit::Rgb p = img.at(x, y);
      if (p.r + p.g + p.b >= 3 * 250) continue;
      x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    }
  std::vector<std::uint32_t> out{static_cast<std::uint32_t>(x1 - x0), static_cast<std::uint32_t>(y1 - y0)};
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) out.push_back(img.pixels[static_cast<std::size_t>(y * img.width + x)]);
  return out;
}

// As in the design face, every Latin letter, digit, blank and punctuation
// mark of 宋体 is half as wide as a Chinese character, at every size and
// weight the forms use: captions made for it fit ("WORD" as wide as two
// characters), and leading blanks indent by half a character each.  The
// face's own widths are compared; on screen its hints round each glyph to
// whole pixels.
TEST_F(QtPlatformX11, LatinOfSongtiIsHalfWidthAtEverySizeTheFormsUse) {
  const QString half = QStringLiteral("AMWgilj0123456789 .,:;!?()-_/\\\"'@#%&*+=<>[]");
  for (const char* face : {"宋体", "SimSun"}) {
    for (double pt : {9.0, 9.75, 10.5, 12.0, 15.75, 24.0}) {
      for (bool bold : {false, true}) {
        QFont font = platform_qt::to_qfont(FontSpec{face, pt, bold}, 15);
        font.setHintingPreference(QFont::PreferNoHinting);
        const QFontMetricsF fm(font);
        const double full = fm.horizontalAdvance(QStringLiteral("中"));
        for (QChar c : half) {
          EXPECT_DOUBLE_EQ(2 * fm.horizontalAdvance(c), full)
              << face << " " << pt << " pt" << (bold ? " bold" : "") << ": '" << QString(c).toStdString() << "'";
        }
      }
    }
  }
}

TEST_F(QtPlatformX11, LeadingBlanksOfSongtiIndentByHalfACharacterAndChineseStaysCjk) {
  struct Case {
    const char* face;      // as the forms name it
    const char* cjk_face;  // the face its Chinese must come from
  };
  for (const Case& c : {Case{"宋体", "AR PL UMing CN"}, Case{"SimSun", "AR PL UMing CN"}, Case{"楷体", "AR PL UKai CN"}}) {
    SCOPED_TRACE(c.face);
    // Row 0: the toolbar's status line; row 1: the same without its two
    // leading blanks; row 2: the same Chinese in the CJK face itself.
    DisplayList rows = fill({0, 0, 400, 90}, kWhite);
    auto text = [&](int row, const std::string& t, const char* face) {
      TextItem item;
      item.rect = {4, 4 + 30 * row, 390, 24};
      item.text = t;
      item.font = FontSpec{face, 9.75, false};
      item.colour = 0;
      item.word_wrap = false;
      rows.push_back(DisplayItem{item, {}});
    };
    text(0, "  本程序将贴边隐藏", c.face);
    text(1, "本程序将贴边隐藏", c.face);
    text(2, "本程序将贴边隐藏", c.cjk_face);
    const RectPx outer{50, 50, 400, 90};
    auto shown = show_view(WindowManagement::Bypass, Border::None, outer, rows);
    ASSERT_TRUE(settle([&] {
      return shows_its_white_edge(*shown, outer, 4) && first_ink_x(kit::grab_rect({50, 50 + 4, 400, 24})) >= 0;
    }));
    const kit::Image indented = kit::grab_rect({50, 50 + 4, 400, 24});
    const kit::Image plain = kit::grab_rect({50, 50 + 34, 400, 24});
    const kit::Image reference = kit::grab_rect({50, 50 + 64, 400, 24});
    // 9.75 pt is 13 px: two blanks are a character's width, to a pixel.
    if (std::string(c.face) != "楷体") EXPECT_NEAR(first_ink_x(indented) - first_ink_x(plain), 13, 1);
    EXPECT_TRUE(ink_box(plain) == ink_box(reference)) << "Chinese in " << c.face << " is not drawn with " << c.cjk_face;
  }
}

// Rare characters of real Chinese names (CJK Extension B) are drawn, not
// left as empty boxes: each one inks like the face that covers them.
TEST_F(QtPlatformX11, RareCharactersOfNamesAreDrawnInEveryFaceTheFormsUse) {
  for (const char* face : {"宋体", "Times New Roman", "楷体"}) {
    SCOPED_TRACE(face);
    DisplayList rows = fill({0, 0, 200, 60}, kWhite);
    auto text = [&](int row, const std::string& t, const char* f) {
      TextItem item;
      item.rect = {4, 4 + 30 * row, 190, 24};
      item.text = t;
      item.font = FontSpec{f, 12, false};
      item.colour = 0;
      item.word_wrap = false;
      rows.push_back(DisplayItem{item, {}});
    };
    text(0, "𠀀𪚥", face);
    text(1, "𠀀𪚥", "HanaMinB");
    const RectPx outer{50, 50, 200, 60};
    auto shown = show_view(WindowManagement::Bypass, Border::None, outer, rows);
    ASSERT_TRUE(settle([&] {
      return shows_its_white_edge(*shown, outer, 4) && first_ink_x(kit::grab_rect({50, 50 + 34, 200, 24})) >= 0;
    }));
    EXPECT_TRUE(ink_box(kit::grab_rect({50, 54, 200, 24})) == ink_box(kit::grab_rect({50, 84, 200, 24})))
        << "𠀀𪚥 in " << face << " are not the covering face's glyphs";
  }
}

// A centred single-line edit box (the roll call's name box) shows a text
// too long for it from its start, as an edit box does; a text that fits
// stays centred.  Each box is drawn twice: centred, and left-aligned as
// the reference.
TEST_F(QtPlatformX11, ACentredEditBoxShowsTheStartOfATextTooLongForIt) {
  struct Case {
    const char* text;
    bool too_long;
  };
  for (const Case& c : {Case{"欧阳诸葛慕容司马东方西门长孙宇文皇甫", true}, Case{"张三", false}}) {
    SCOPED_TRACE(c.text);
    DisplayList rows = fill({0, 0, 340, 110}, kWhite);
    for (int row = 0; row < 2; ++row) {
      TextBoxItem box;
      box.rect = {4, 4 + 52 * row, 326, 48};
      box.text = c.text;
      box.font = FontSpec{"Times New Roman", 26.25, true};
      box.align = row == 0 ? Align::Center : Align::Left;
      rows.push_back(DisplayItem{box, {}});
    }
    const RectPx outer{50, 50, 340, 110};
    auto shown = show_view(WindowManagement::Bypass, Border::None, outer, rows);
    const kit::Rect centred{50 + 4 + 3, 50 + 4 + 3, 320, 42}, left{50 + 4 + 3, 50 + 56 + 3, 320, 42};
    ASSERT_TRUE(settle([&] { return shows_its_white_edge(*shown, outer, 6) && first_ink_x(kit::grab_rect(left)) >= 0; }));
    const kit::Image a = kit::grab_rect(centred), b = kit::grab_rect(left);
    if (c.too_long) {
      EXPECT_TRUE(a.pixels == b.pixels) << "the start of the text is not shown";
    } else {
      EXPECT_GT(first_ink_x(a), first_ink_x(b) + 100) << "a text that fits is no longer centred";
    }
  }
}

// ---------------------------------------------------------------- boxes above our own windows

// The viewable window with this title, or 0.
kit::Window shown_window(const std::string& title) {
  for (kit::Window w : kit::find_windows_by_title(title))
    if (kit::window_viewable(w)) return w;
  return 0;
}

// `upper`'s frame lies above `lower`'s among the root's children.
bool stands_above(kit::Window upper, kit::Window lower) {
  const std::vector<kit::Window> order = kit::stacking_order();
  const auto a = std::find(order.begin(), order.end(), kit::top_level_of(upper));
  const auto b = std::find(order.begin(), order.end(), kit::top_level_of(lower));
  return a != order.end() && b != order.end() && a > b;
}

// The box (or dialog) shows over the green window: its middle is not green.
bool shows_over_green(kit::Window box) {
  const auto g = kit::window_geometry(box);
  return g && kit::pixel_at(g->x + g->width / 2, g->y + g->height / 2) != kRgbGreen;
}

// While the modal call runs: waits for the window titled `title`, runs
// `check` on it once, then presses `key` once.
template <class Call>
auto while_modal(const std::string& title, const std::function<void(kit::Window)>& check, const std::string& key,
                 Call call) {
  bool checked = false, checking = false;
  KeyOnce press(key);
  const Platform::TimerId driver = qt().start_timer(50, [&] {
    if (checking) return;  // the check itself lets events (and this timer) run
    const kit::Window w = shown_window(title);
    if (!w) return;
    if (!checked) {
      checked = checking = true;
      check(w);
      checking = false;
    }
    press.to(w);
  });
  auto result = call();
  qt().stop_timer(driver);
  EXPECT_TRUE(checked) << title << " never showed";
  return result;
}

// Every button of the open box or dialog shows its text only (the desktop
// theme would put a green arrow on OK).
void expect_buttons_without_icons() {
  QWidget* modal = QApplication::activeModalWidget();
  ASSERT_TRUE(modal);
  const QList<QAbstractButton*> buttons = modal->findChildren<QAbstractButton*>();
  int pushed = 0;
  for (QAbstractButton* b : buttons) {
    if (!qobject_cast<QPushButton*>(b) || !b->isVisible()) continue;
    ++pushed;
    EXPECT_TRUE(b->icon().isNull()) << b->text().toStdString();
  }
  EXPECT_GE(pushed, 1);
}

struct OwnerCase {
  const char* name;
  WindowManagement management;
  Border border;
};

TEST_F(QtPlatformX11, BoxesAndDialogsStandAboveTheTopmostFullScreenWindowThatOpenedThem) {
  const SizePx screen = qt().screen_size_px();
  for (const OwnerCase& c : {OwnerCase{"managed", WindowManagement::Managed, Border::Sizable},
                             OwnerCase{"bypassing", WindowManagement::Bypass, Border::None}}) {
    SCOPED_TRACE(c.name);
    auto owner = show_view(c.management, c.border, {0, 0, screen.width, screen.height},
                           fill({0, 0, screen.width, screen.height}, kGreen));
    owner->view->set_top_band(TopBand::Topmost);
    ASSERT_TRUE(settle([&] { return kit::window_viewable(xwin(*owner)); }));
    // What a re-raising timer of the owner does while the box is open.
    auto reraise_and_check = [&](kit::Window box) {
      EXPECT_EQ(kit::window_transient_for(box), xwin(*owner));
      EXPECT_TRUE(settle([&] { return stands_above(box, xwin(*owner)) && shows_over_green(box); }))
          << "not above its owner";
      for (int i = 0; i < 3; ++i) {
        owner->view->set_top_band(TopBand::Topmost);
        qt().process_pending_events();
        qt().sync_with_server();
      }
      // Once the window manager has done what was asked of it.
      kit::wait_for_window_manager();
      qt().process_pending_events();
      EXPECT_TRUE(stands_above(box, xwin(*owner)) && shows_over_green(box)) << "re-raising covered the box";
    };
    MessageBoxRequest r;
    r.text = "对不起，无法打开该图像文件！";
    r.title = "Lumenpane";
    r.owner = owner->view.get();
    EXPECT_EQ(while_modal(r.title, reraise_and_check, "Return", [&] { return qt().message_box(r); }),
              MessageResult::Ok);
    OpenFileRequest d{"打开", "PictureFile(*.BMP;*.JPG)|*.BMP;*.JPG", "/tmp", owner->view.get()};
    EXPECT_EQ(while_modal("打开", reraise_and_check, "Escape", [&] { return qt().open_file_dialog(d); }),
              std::nullopt);
    // Closed: a bypassing owner is back on top of everything.
    if (c.management == WindowManagement::Bypass)
      EXPECT_TRUE(settle([&] { return kit::stacking_order().back() == kit::top_level_of(xwin(*owner)); }));
  }
}

TEST_F(QtPlatformX11, BoxesHaveATitleAndACloseBoxButNothingToMinimiseOrMaximise) {
  MessageBoxRequest r;
  r.text = "!";
  r.title = "随机点名程序提示：";
  r.modality = Modality::System;
  while_modal(r.title, [&](kit::Window box) {
    const std::vector<std::string> type = kit::window_atom_list(box, "_NET_WM_WINDOW_TYPE");
    EXPECT_NE(std::find(type.begin(), type.end(), "_NET_WM_WINDOW_TYPE_DIALOG"), type.end());
    // The Motif hints (flags, functions, decorations) ask for a title and
    // a close box only: no minimise (0x20) or maximise (0x40) button.
    const std::vector<long> motif = kit::window_longs(box, "_MOTIF_WM_HINTS");
    ASSERT_GE(motif.size(), 3u);
    EXPECT_TRUE(motif[2] & 0x08) << "title";
    EXPECT_FALSE(motif[2] & 0x61) << "all decorations, minimise or maximise";
    // What the window manager (openbox here) actually offers, which is
    // what its title bar shows.
    ASSERT_TRUE(settle([&] { return !kit::window_atom_list(box, "_NET_WM_ALLOWED_ACTIONS").empty(); }));
    const std::vector<std::string> actions = kit::window_atom_list(box, "_NET_WM_ALLOWED_ACTIONS");
    for (const char* no : {"_NET_WM_ACTION_MINIMIZE", "_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT"})
      EXPECT_EQ(std::find(actions.begin(), actions.end(), no), actions.end()) << no;
    EXPECT_NE(std::find(actions.begin(), actions.end(), "_NET_WM_ACTION_CLOSE"), actions.end());
    // A one-letter text still leaves room for the whole title.
    QFont bold = QApplication::font();
    bold.setBold(true);
    const auto g = kit::window_geometry(box);
    ASSERT_TRUE(g);
    EXPECT_GE(g->width, QFontMetrics(bold).horizontalAdvance(QString::fromStdString(r.title)) + 60);
    expect_buttons_without_icons();
  }, "Return", [&] { return qt().message_box(r); });
  // The standard buttons of Qt's own dialogs, too.
  OpenFileRequest d{"打开", "PictureFile(*.BMP)|*.BMP", "/tmp"};
  while_modal("打开", [](kit::Window) { expect_buttons_without_icons(); }, "Escape",
              [&] { return qt().open_file_dialog(d); });
}

// ---------------------------------------------------------------- file dialog

// Types plain lowercase text, digits, '.', '-' and '/' through XTest.
void type_text(const std::string& text) {
  for (char c : text) {
    const std::string name = c == '.' ? "period" : c == '/' ? "slash" : c == '-' ? "minus" : std::string(1, c);
    kit::key_tap(name);
  }
}

std::optional<std::string> answer_dialog(const OpenFileRequest& request, const std::string& typed,
                                         const std::string& final_key) {
  bool done = false;
  const Platform::TimerId typist = qt().start_timer(100, [&] {
    if (done) return;
    for (kit::Window w : kit::find_windows_by_title(request.title)) {
      if (!kit::window_viewable(w) || !kit::focus_window(w, 5000)) continue;
      done = true;
      type_text(typed);
      kit::key_tap(final_key);
    }
  });
  auto chosen = qt().open_file_dialog(request);
  qt().stop_timer(typist);
  return chosen;
}

TEST_F(QtPlatformX11, FileDialogStartsInTheFolderAndReturnsTheChoiceOrNothing) {
  const std::string dir = "/tmp/chalkwise-dialog-" + std::to_string(::getpid());
  std::filesystem::create_directories(dir);
  std::ofstream(dir + "/lesson.docx") << "x";
  const OpenFileRequest request{"选择文档", "Word文档|*.docx;*.doc|所有文件|*.*", dir};
  EXPECT_EQ(answer_dialog(request, "lesson.docx", "Return"), dir + "/lesson.docx");
  EXPECT_EQ(answer_dialog(request, "", "Escape"), std::nullopt);
  std::filesystem::remove_all(dir);
}

// ---------------------------------------------------------------- pictures

// Files made by another tool (ImageMagick), read back through load_picture.
bool convert(const std::vector<std::string>& args) {
  const pid_t pid = kit::run_program("/usr/bin/convert", args);
  return pid > 0 && kit::wait_program(pid, 60000) == 0;
}

TEST_F(QtPlatformX11, PicturesOfEveryFormatLoadWithNaturalSizeAndPaint) {
  const std::string dir = "/tmp/chalkwise-pictures-" + std::to_string(::getpid());
  std::filesystem::create_directories(dir);
  for (const char* ext : {"bmp", "gif", "jpg", "png", "ico"}) {
    const std::string path = dir + "/green." + ext;
    ASSERT_TRUE(convert({"-size", "40x30", "xc:#00FF00", path})) << ext;
    const auto picture = qt().load_picture(path);
    ASSERT_TRUE(picture) << ext;
    EXPECT_EQ(picture->width_px(), 40) << ext;
    EXPECT_EQ(picture->height_px(), 30) << ext;
    auto v = show_view(WindowManagement::Bypass, Border::None, {50, 400, 100, 80}, fill({0, 0, 100, 80}, kBlue));
    DisplayList content = fill({0, 0, 100, 80}, kBlue);
    content.push_back(DisplayItem{PictureItem{{10, 10, 60, 60}, picture, false}, {}});
    v->view->set_content(content, {RectPx{0, 0, 100, 80}});
    // Natural size from (10,10): green inside 40x30, blue just beyond.
    ASSERT_TRUE(settle([&] {
      const kit::Rgb in = kit::pixel_at(50 + 48, 400 + 38), out = kit::pixel_at(50 + 52, 400 + 42);
      return in.g > 240 && in.r < 16 && in.b < 16 && out == kit::Rgb{0, 0, 255};
    })) << ext;
  }
  std::ofstream(dir + "/broken.jpg") << "not a picture";
  EXPECT_FALSE(qt().load_picture(dir + "/broken.jpg"));
  EXPECT_FALSE(qt().load_picture(dir + "/missing.bmp"));
  std::filesystem::remove_all(dir);
}

TEST_F(QtPlatformX11, ALargeJpegDecodesAtLoadAtTheSizeThatCoversTheScreen) {
  const std::string path = "/tmp/chalkwise-large-" + std::to_string(::getpid()) + ".jpg";
  ASSERT_TRUE(convert({"-size", "4000x3000", "gradient:red-blue", path}));
  const auto picture = qt().load_picture(path);
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->width_px(), 4000);
  const auto* qp = dynamic_cast<const platform_qt::QtPicture*>(picture.get());
  ASSERT_TRUE(qp);
  // Decoded already (so known to be whole), at 3/8: the smallest eighth
  // that still covers the 1366 x 768 screen when fitted.
  EXPECT_EQ(qp->decoded_size(), QSize(1500, 1125));
  DisplayList content{DisplayItem{PictureItem{{0, 0, 400, 300}, picture, true}, {}}};
  auto v = show_view(WindowManagement::Bypass, Border::None, {500, 400, 400, 300}, content);
  ASSERT_TRUE(settle([&] { return kit::window_viewable(xwin(*v)) && kit::pixel_at(510, 410).r > 200; }));
  EXPECT_EQ(qp->decoded_size(), QSize(1500, 1125)) << "a smaller paint decodes nothing again";
  std::remove(path.c_str());
}

// ---------------------------------------------------------------- process end

TEST_F(QtPlatformX11, KilledInCaptureModeTheDesktopGetsTheMouseBack) {
  auto below = show_view(WindowManagement::Managed, Border::None, {400, 300, 200, 150}, fill({0, 0, 200, 150}, kGreen));
  ASSERT_TRUE(settle([&] { return kit::pixel_at(500, 375) == kRgbGreen; }));
  const pid_t probe = kit::run_program(CAPTURE_PROBE);
  ASSERT_GT(probe, 0);
  ASSERT_TRUE(settle(capture_window_up)) << "the probe never started capturing";
  kit::click(500, 375);  // taken by the probe
  kit::kill_program(probe, SIGTERM);
  EXPECT_EQ(kit::wait_program(probe, kDeadlineMs), 128 + SIGTERM);
  ASSERT_TRUE(settle([] { return !capture_window_up(); }));
  kit::mouse_move(510, 380);
  kit::click(510, 380);
  ASSERT_TRUE(settle([&] { return got_click(below->events); }));
  EXPECT_EQ(presses(below->events), 1) << "the click made while capturing must not have reached the window";
}

// ---------------------------------------------------------------- single instance

// The display's number from $DISPLAY (":5", ":5.0", "unix:5" all give "5").
std::string display_number() {
  std::string d = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
  d = d.substr(d.find(':') + 1);
  return d.substr(0, d.find('.'));
}

std::string read_text(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

const std::string& probe_selection() {
  static const std::string name = platform_qt::x11::instance_selection_name(
      std::filesystem::path(INSTANCE_PROBE).filename().string(), ::getuid());
  return name;
}

TEST_F(QtPlatformX11, OfManyStartedAtOnceExactlyOneRunsHoweverTheDisplayIsNamed) {
  kit::accept_qt_message_in_this_test("default", "QStandardPaths: XDG_RUNTIME_DIR not set",
                                      "half the probes start without a runtime folder, on purpose");
  const std::string dir = "/tmp/chalkwise-instance-" + std::to_string(::getpid());
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir + "/runtime");
  std::filesystem::permissions(dir + "/runtime", std::filesystem::perms::owner_all);
  const std::string n = display_number();
  const std::vector<std::string> spellings = {":" + n, ":" + n + ".0", "unix:" + n};
  const std::string program = std::filesystem::path(INSTANCE_PROBE).filename().string();
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(kit::selection_owner(probe_selection()), 0u);
    EXPECT_FALSE(platform_qt::x11::instance_running(program));
    constexpr int kStarts = 20;
    std::vector<pid_t> pids;
    for (int i = 0; i < kStarts; ++i) {
      const std::string out = dir + "/" + std::to_string(round) + "-" + std::to_string(i);
      // The desktop's variables differ too: half of them have no runtime folder.
      std::map<std::string, std::string> env{{"DISPLAY", spellings[i % spellings.size()]}};
      std::vector<std::string> unset;
      if (i % 2) unset.push_back("XDG_RUNTIME_DIR");
      else env["XDG_RUNTIME_DIR"] = dir + "/runtime";
      pids.push_back(kit::run_program(INSTANCE_PROBE, {out}, env, unset));
      ASSERT_GT(pids.back(), 0);
    }
    std::vector<std::string> answers(kStarts);
    ASSERT_TRUE(kit::wait_until([&] {
      for (int i = 0; i < kStarts; ++i)
        if (answers[i].empty()) answers[i] = read_text(dir + "/" + std::to_string(round) + "-" + std::to_string(i));
      return std::none_of(answers.begin(), answers.end(), [](const std::string& a) { return a.empty(); });
    }, 60000)) << "not every probe answered";
    int owners = 0;
    pid_t owner = -1;
    for (int i = 0; i < kStarts; ++i) {
      if (answers[i] == "owner") {
        ++owners;
        owner = pids[i];
      } else {
        EXPECT_EQ(answers[i], "refused");
        EXPECT_EQ(kit::wait_program(pids[i], kDeadlineMs), 0);
      }
    }
    ASSERT_EQ(owners, 1) << "round " << round;
    EXPECT_NE(kit::selection_owner(probe_selection()), 0u);
    EXPECT_TRUE(platform_qt::x11::instance_running(program));
    // However it ends, its selection goes with it.
    kit::kill_program(owner, SIGKILL);
    EXPECT_EQ(kit::wait_program(owner, kDeadlineMs), 128 + SIGKILL);
    EXPECT_TRUE(settle([] { return kit::selection_owner(probe_selection()) == 0; }));
  }
  std::filesystem::remove_all(dir);
}

TEST_F(QtPlatformX11, AProgramTheInstanceStartedDoesNotKeepItsSelectionAlive) {
  const std::string dir = "/tmp/chalkwise-instance-child-" + std::to_string(::getpid());
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const pid_t probe = kit::run_program(INSTANCE_PROBE, {dir + "/answer", "/bin/sh", "-c",
                                                        "echo $$ > '" + dir + "/child.part' && mv '" + dir +
                                                            "/child.part' '" + dir + "/child' && exec sleep 60"});
  ASSERT_GT(probe, 0);
  ASSERT_TRUE(kit::wait_until([&] { return !read_text(dir + "/child").empty(); }, 20000));
  EXPECT_EQ(read_text(dir + "/answer"), "owner");
  const pid_t child = std::stoi(read_text(dir + "/child"));
  kit::kill_program(probe, SIGKILL);
  EXPECT_EQ(kit::wait_program(probe, kDeadlineMs), 128 + SIGKILL);
  EXPECT_TRUE(settle([] { return kit::selection_owner(probe_selection()) == 0; }))
      << "the child keeps the dead instance's selection";
  EXPECT_EQ(::kill(child, 0), 0) << "the child should still run";
  ::kill(child, SIGKILL);
  std::filesystem::remove_all(dir);
}

// ---------------------------------------------------------------- the rest

TEST_F(QtPlatformX11, CloseButtonAsksTheRuntimeInsteadOfClosing) {
  ViewSpec view_spec;
  view_spec.border = Border::Sizable;
  view_spec.caption = "关闭测试";
  Recorder events;
  auto view = qt().create_view(view_spec, events);
  view->set_geometry({100, 100, 300, 200});
  view->set_visible(true);
  const auto win = static_cast<kit::Window>(view->native_handle());
  ASSERT_TRUE(settle([&] { return kit::window_viewable(win); }));
  kit::close_window(win);
  ASSERT_TRUE(settle([&] { return events.close_requests == 1; }));
  qt().sync_with_server();
  EXPECT_TRUE(kit::window_viewable(win));
}

TEST_F(QtPlatformX11, ProgramsDocumentsSoundsAndFolders) {
  EXPECT_TRUE(qt().start_program("/bin/true", {"一 个", "参数"}));
  EXPECT_FALSE(qt().start_program("/no/such/program", {}));
  const std::string plain = "/tmp/chalkwise-notexec-" + std::to_string(::getpid());
  std::ofstream(plain) << "#!/bin/sh\n";
  EXPECT_FALSE(qt().start_program(plain, {})) << "not executable";
  std::remove(plain.c_str());

  EXPECT_FALSE(qt().open_sound("/no/such/ringbegin.wav"));
  const std::string wav = "/tmp/chalkwise-chime-" + std::to_string(::getpid()) + ".wav";
  {
    // 0.1 s of silence, 8 kHz mono 8-bit.
    std::ofstream out(wav, std::ios::binary);
    const std::uint32_t samples = 800, riff = 36 + samples, fmt_size = 16, rate = 8000, data = samples;
    const std::uint16_t pcm = 1, channels = 1, align = 1, bits = 8;
    out.write("RIFF", 4).write(reinterpret_cast<const char*>(&riff), 4).write("WAVEfmt ", 8);
    out.write(reinterpret_cast<const char*>(&fmt_size), 4).write(reinterpret_cast<const char*>(&pcm), 2);
    out.write(reinterpret_cast<const char*>(&channels), 2).write(reinterpret_cast<const char*>(&rate), 4);
    out.write(reinterpret_cast<const char*>(&rate), 4).write(reinterpret_cast<const char*>(&align), 2);
    out.write(reinterpret_cast<const char*>(&bits), 2).write("data", 4).write(reinterpret_cast<const char*>(&data), 4);
    out << std::string(samples, '\x80');
  }
  auto sound = qt().open_sound(wav);
  ASSERT_TRUE(sound);
  sound->play();  // no audio device here: the player fails quietly
  sound->play();
  sound->stop();
  sound.reset();
  std::remove(wav.c_str());

  const std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
  EXPECT_EQ(qt().program_folder(), exe.substr(0, exe.find_last_of('/')));
  EXPECT_EQ(qt().command_line(), "");
}

}  // namespace
