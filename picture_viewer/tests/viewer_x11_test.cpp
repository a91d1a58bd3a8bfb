// The real Lumenpane under Xvfb (1366 x 768, 96 dpi) + openbox: started with
// pictures made by ImageMagick at test time, checked by window geometry and
// screen pixels, driven through XTest.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "platform/qt/testing/x11_testkit.h"

using namespace x11_testkit;

namespace {

constexpr int kScreenW = 1366, kScreenH = 768;
constexpr double kTpp = 15;      // twips per pixel at 96 dpi
constexpr int kBarPx = 28;       // the button bar: 420 twips
const Rgb kBackground{40, 160, 60};
const Rgb kCentre{230, 200, 20};

bool near(const Rgb& a, const Rgb& b, int tolerance = 24) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

std::string temp_folder() {
  static std::string dir = [] {
    char tmpl[] = "/tmp/lumenpane-x11-XXXXXX";
    const char* d = mkdtemp(tmpl);
    return std::string(d ? d : "/tmp");
  }();
  return dir;
}

// A picture made by ImageMagick: the background colour with a block of the
// centre colour in its middle half.
std::string make_picture(int w, int h, const std::string& name) {
  const std::string path = temp_folder() + "/" + name;
  std::ostringstream cmd;
  cmd << "convert -size " << w << "x" << h << " 'xc:rgb(40,160,60)' -fill 'rgb(230,200,20)' -draw 'rectangle "
      << w / 4 << "," << h / 4 << " " << 3 * w / 4 << "," << 3 * h / 4 << "' -quality 92 '" << path << "'";
  if (std::system(cmd.str().c_str()) != 0) return "";
  return path;
}

// Whether a toolbar runs on this test's display (the viewer then starts
// below it); toolbars of other tests' displays do not count.
bool toolbar_running() { return !find_windows_by_title("Chalkwise").empty(); }

class ViewerX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(display_available());
    ASSERT_TRUE(wait_until(window_manager_running, 10000));
    mouse_move(kScreenW / 2, kScreenH - 2);
  }
  void TearDown() override {
    mouse_release(1);
    mouse_release(3);
    if (pid > 0 && !wait_program(pid, 0)) {
      kill_program(pid);
      wait_program(pid, 3000);
    }
    mouse_move(kScreenW / 2, kScreenH - 2);
  }

  void start(const std::vector<std::string>& args, const std::map<std::string, std::string>& env = {}) {
    pid = run_program("Lumenpane", args, env);
    ASSERT_GT(pid, 0);
  }
  std::optional<Window> viewer() {
    for (Window w : find_windows_by_pid(pid)) {
      if (window_title(w) == "Prismly" && window_viewable(w)) return w;
    }
    return std::nullopt;
  }
  // Waits for the window; its client area and its frame, root pixels.
  bool shown() {
    return wait_until([&] {
      auto w = viewer();
      if (!w) return false;
      window = *w;
      return true;
    }, 10000);
  }
  // The window manager has made the viewer the active window (it then
  // takes clicks on its buttons).
  bool active() { return active_window() == window; }
  static Window active_window() {
    const std::vector<long> active = window_longs(root_window(), "_NET_ACTIVE_WINDOW");
    return active.empty() ? 0 : static_cast<Window>(active[0]);
  }
  // Shown, painted and given the focus by the window manager: from then on
  // it takes clicks as a user's (a click in the first moments after mapping
  // can reach the window manager's focus handling instead).
  bool settled() {
    return shown() && wait_until([&] { return near(pixel_at(rx(client().width / 2), ry((client().height - kBarPx) / 2)), kCentre); }, 5000) &&
           wait_until([&] { return active(); }, 5000);
  }
  // Some pixel of the rectangle (client pixels) has exactly this colour.
  bool colour_in(const Rect& r, std::uint32_t rgb) {
    const Image img = grab_rect(Rect{rx(r.x), ry(r.y), r.width, r.height});
    for (std::uint32_t p : img.pixels)
      if (p == rgb) return true;
    return false;
  }
  Rect client() { return window_geometry(window).value_or(Rect{}); }
  Rect frame() { return window_geometry(top_level_of(window)).value_or(Rect{}); }
  // A point of the client area, root pixels.
  int rx(double client_x) { return client().x + static_cast<int>(client_x); }
  int ry(double client_y) { return client().y + static_cast<int>(client_y); }
  // Centre of a control of the bar (twips inside the bar).
  void click_in_bar(double left_twips, double width_twips, double top_twips, double height_twips) {
    const Rect c = client();
    const int bar_top = c.height - kBarPx;
    click(c.x + static_cast<int>((left_twips + width_twips / 2) / kTpp),
          c.y + bar_top + static_cast<int>((top_twips + height_twips / 2) / kTpp));
  }
  void click_button(double left_twips) { click_in_bar(left_twips, 540, 45, 330); }
  // An enabled button of the bar has a black caption; a disabled one grey.
  bool button_enabled(double left_twips) {
    const Rect c = client();
    const Image img = grab_rect(Rect{c.x + static_cast<int>(left_twips / kTpp) + 6, c.y + c.height - kBarPx + 3 + 4,
                                     static_cast<int>(540 / kTpp) - 12, static_cast<int>(330 / kTpp) - 8});
    int dark = 0;
    for (std::uint32_t p : img.pixels)
      if (((p >> 16) & 0xFF) < 60 && ((p >> 8) & 0xFF) < 60 && (p & 0xFF) < 60) ++dark;
    return dark > 10;
  }
  // Moves the window away from where it is (through the window manager, as
  // another client would) and waits until it has gone there.
  bool displace(int dx, int dy) {
    const Rect f = frame();
    move_window(window, f.x + dx, f.y + dy);
    return wait_until([&] { return frame().x != f.x && frame().y != f.y; }, 5000);
  }
  // The fitted client size the viewer must reach for a picture of w x h px,
  // with the chrome that this window manager gives.
  void expected_fit(int w_px, int h_px, double& fit_w, double& fit_h) {
    const Rect f = frame(), c = client();
    const double chrome_w = (f.width - c.width) * kTpp, chrome_h = (f.height - c.height) * kTpp;
    const double a = kScreenW * kTpp - chrome_w, b = kScreenH * kTpp - chrome_h - kBarPx * kTpp;
    fit_w = w_px * kTpp;
    fit_h = h_px * kTpp;
    double w0 = fit_w, h0 = fit_h;
    if (w0 > h0 && w0 >= a) {
      double nw = a, nh = std::nearbyint(a) / w0 * h0;
      if (nh >= b) {
        nh = b;
        nw = std::nearbyint(b) / h0 * w0;
      }
      fit_w = nw;
      fit_h = nh;
    }
    w0 = fit_w;
    h0 = fit_h;
    if (fit_w <= fit_h && fit_h >= b) {
      double nh = b, nw = std::nearbyint(b) / h0 * w0;
      if (nw >= a) {
        nw = a;
        nh = std::nearbyint(a) / w0 * h0;
      }
      fit_w = nw;
      fit_h = nh;
    }
  }
  bool client_is(int w, int h) {
    return wait_until([&] {
      const Rect c = client();
      return std::abs(c.width - w) <= 1 && std::abs(c.height - h) <= 1;
    }, 5000);
  }

  pid_t pid = -1;
  Window window = 0;
};

TEST_F(ViewerX11, ALargePictureIsFittedToTheScreenAndCentred) {
  const std::string pic = make_picture(2000, 1500, "wide.jpg");
  ASSERT_FALSE(pic.empty());
  const bool toolbar_before = toolbar_running();
  start({pic});
  ASSERT_TRUE(shown());
  const bool toolbar_after = toolbar_running();
  double fit_w = 0, fit_h = 0;
  expected_fit(2000, 1500, fit_w, fit_h);
  const int want_w = static_cast<int>(std::lround(fit_w / kTpp));
  const int want_h = static_cast<int>(std::lround(fit_h / kTpp)) + kBarPx;
  EXPECT_TRUE(client_is(want_w, want_h)) << client().width << "x" << client().height << " want " << want_w << "x"
                                         << want_h;
  // As tall as the screen: top edge 0 (below a running toolbar: 600
  // twips), centred across.
  const Rect f = frame();
  if (toolbar_before == toolbar_after) EXPECT_EQ(f.y, toolbar_before ? 40 : 0);
  EXPECT_LE(std::abs(f.x - (kScreenW - f.width) / 2), 1) << f.x;
  std::printf("frame %d,%d %dx%d, client %dx%d\n", f.x, f.y, f.width, f.height, client().width, client().height);
  // The whole picture is shown, stretched to the fitted size.
  ASSERT_TRUE(wait_until([&] { return near(pixel_at(rx(want_w / 2), ry((want_h - kBarPx) / 2)), kCentre); }, 5000));
  EXPECT_TRUE(near(pixel_at(rx(want_w / 8), ry((want_h - kBarPx) / 8)), kBackground));
  EXPECT_TRUE(near(pixel_at(rx(want_w - 3), ry((want_h - kBarPx) * 0.9)), kBackground));
  EXPECT_TRUE(near(pixel_at(rx(want_w * 0.3), ry((want_h - kBarPx) * 0.3)), kCentre));
}

// `upper`'s frame lies above `lower`'s among the root's children.
bool stands_above(Window upper, Window lower) {
  const std::vector<Window> order = stacking_order();
  const auto a = std::find(order.begin(), order.end(), top_level_of(upper));
  const auto b = std::find(order.begin(), order.end(), top_level_of(lower));
  return a != order.end() && b != order.end() && a > b;
}

// The viewable window with this title, or 0.
Window shown_window(const std::string& title) {
  for (Window w : find_windows_by_title(title))
    if (window_viewable(w)) return w;
  return 0;
}

// Types a file name into the open dialog and Return, each key once, once
// the dialog has the focus; the dialog must then close.
bool enter_file_name(Window dialog, const std::string& name) {
  TextTyping typing(file_dialog_text(name));
  if (!typing.ok()) return false;
  if (!focus_window(dialog)) {
    ADD_FAILURE() << "the dialog did not get the focus";
    return false;
  }
  typing.type();
  key_tap("Return");
  if (wait_until([&] { return shown_window("打开") == 0; }, 10000)) return true;
  ADD_FAILURE() << "the dialog did not take the name";
  return false;
}

// Answers a box with Return, once it has the focus; the box must then go.
bool answer_box(Window box) {
  if (!focus_window(box)) {
    ADD_FAILURE() << "the box did not get the focus";
    return false;
  }
  key_tap("Return");
  if (wait_until([&] { return !window_viewable(box); }, 10000)) return true;
  ADD_FAILURE() << "the box stayed after Return";
  return false;
}

TEST_F(ViewerX11, TheOpenDialogAndItsBoxStayAboveAViewerFittedToTheScreen) {
  // A wide picture fills the screen's width; the viewer is topmost.  (Its
  // re-raising every 6.1 s is timer logic, tested in virtual time, and a
  // topmost window's re-raise while a box is open leaves the box above it:
  // the platform's own test.)  The dialog starts in the desktop folder,
  // which holds a file that is no picture.
  const std::string home = temp_folder() + "/home";
  std::filesystem::create_directories(home + "/Desktop");
  std::ofstream(home + "/Desktop/broken.jpg") << "no picture at all";
  const std::string pic = make_picture(2400, 1200, "landscape.jpg");
  ASSERT_FALSE(pic.empty());
  start({pic}, {{"HOME", home}});
  ASSERT_TRUE(settled());
  ASSERT_GE(frame().width, kScreenW - 2);
  auto covers_the_picture = [&](Window over) {
    const auto g = window_geometry(over);
    if (!g) return false;
    const Rgb middle = pixel_at(g->x + g->width / 2, g->y + g->height / 2);
    return stands_above(over, window) && !near(middle, kBackground) && !near(middle, kCentre);
  };
  click_button(90);  // 打开
  Window dialog = 0;
  ASSERT_TRUE(wait_until([&] { return (dialog = shown_window("打开")) != 0; }, 10000)) << "no open dialog";
  EXPECT_EQ(window_transient_for(dialog), window);
  EXPECT_TRUE(wait_until([&] { return covers_the_picture(dialog); }, 5000)) << "the dialog is not above the viewer";
  ASSERT_TRUE(enter_file_name(dialog, "broken.jpg"));

  Window box = 0;
  ASSERT_TRUE(wait_until([&] { return (box = message_box_window("Lumenpane")) != 0; }, 10000)) << "no box";
  EXPECT_EQ(message_box_text("Lumenpane"), "对不起，无法打开该图像文件！");
  EXPECT_EQ(window_transient_for(box), window);
  EXPECT_TRUE(wait_until([&] { return covers_the_picture(box); }, 5000)) << "the box is not above the viewer";
  ASSERT_TRUE(answer_box(box));
  // The picture stays, and so does the viewer.
  EXPECT_TRUE(viewer().has_value());
}

TEST_F(ViewerX11, APictureNamedLikeQtsOptionsOpens) {
  // Names Qt would take as its own options (a right-to-left layout, another
  // platform) are the command line of the viewer: a picture in the folder
  // it starts in.
  const std::string dir = temp_folder() + "/options";
  std::filesystem::create_directories(dir);
  const std::filesystem::path before = std::filesystem::current_path();
  struct Case {
    std::vector<std::string> args;
    std::string file;
  };
  for (const Case& c : {Case{{"-reverse"}, "-reverse"}, Case{{"-platform", "offscreen"}, "-platform offscreen"}}) {
    SCOPED_TRACE(c.file);
    const std::string made = make_picture(640, 400, "options.jpg");
    ASSERT_FALSE(made.empty());
    std::filesystem::rename(made, dir + "/" + c.file);
    std::filesystem::current_path(dir);
    start(c.args);
    std::filesystem::current_path(before);
    ASSERT_TRUE(shown()) << "no viewer on this display";
    EXPECT_TRUE(client_is(640, 400 + kBarPx)) << client().width << "x" << client().height;
    EXPECT_TRUE(wait_until([&] { return near(pixel_at(rx(320), ry(200)), kCentre); }, 5000)) << "not the picture";
    kill_program(pid);
    wait_program(pid, 3000);
    pid = -1;
  }
}

TEST_F(ViewerX11, DraggingThePictureMovesTheWindowByThePointersDelta) {
  const std::string pic = make_picture(800, 500, "small.jpg");
  start({pic});
  ASSERT_TRUE(settled());
  const Rect before = frame();
  const int x0 = rx(100), y0 = ry(80);
  mouse_move(x0, y0);
  mouse_press(1);
  // Step by step, each step once the window has followed the one before:
  // X reports a pointer position relative to where the window was when the
  // pointer moved, so a step taken while a move is still on its way to the
  // window manager would be measured from the old place.
  for (int i = 1; i <= 6; ++i) {
    mouse_move(x0 + 10 * i, y0 - 7 * i);
    // Form positions are exact twips; the window lands on the nearest pixel.
    const Rect want{before.x + 10 * i, before.y - 7 * i, before.width, before.height};
    auto arrived = [&] {
      const Rect f = frame();
      return std::abs(f.x - want.x) <= 1 && std::abs(f.y - want.y) <= 1 && f.width == want.width;
    };
    ASSERT_TRUE(wait_until(arrived, 5000))
        << "step " << i << ": " << frame().x << "," << frame().y << " want " << want.x << "," << want.y;
  }
  mouse_release(1);
  // The point that was pressed is still under the pointer.
  EXPECT_LE(std::abs(client().x + 100 - (x0 + 60)), 1);
  EXPECT_LE(std::abs(client().y + 80 - (y0 - 42)), 1);
}

TEST_F(ViewerX11, AMarkingDragDrawsAFrameInTheChosenColour) {
  const std::string pic = make_picture(800, 500, "mark.jpg");
  start({pic});
  ASSERT_TRUE(settled());
  const Rect before = frame();
  const int bar_top = client().height - kBarPx;
  click_button(1424);  // 画框: the palette appears
  ASSERT_TRUE(wait_until([&] { return colour_in(Rect{3480 / 15, bar_top + 8, 9, 13}, 0xFF0000u); }, 5000));
  click_in_bar(3960, 135, 120, 195);  // blue
  mouse_move(rx(60), ry(40));
  mouse_press(1);
  // The red start marker shows at the press.
  ASSERT_TRUE(wait_until([&] { return colour_in(Rect{59, 39, 5, 5}, 0xFF0000u); }, 5000));
  for (int i = 1; i <= 10; ++i) {
    mouse_move(rx(60 + 16 * i), ry(40 + 9 * i));
    x11_testkit::sync();
  }
  mouse_release(1);
  // A frame from (60, 40) to (220, 130) client pixels, 2 pixels wide, in
  // blue; the marker has gone.
  auto blue_near = [&](int x, int y) { return colour_in(Rect{x - 1, y - 1, 4, 4}, 0x0000FFu); };
  EXPECT_TRUE(wait_until([&] { return blue_near(140, 40) && blue_near(140, 129); }, 5000)) << "top and bottom edges";
  EXPECT_TRUE(blue_near(60, 85)) << "left edge";
  EXPECT_TRUE(blue_near(219, 85)) << "right edge";
  EXPECT_TRUE(near(pixel_at(rx(140), ry(85)), kBackground)) << "inside stays the picture";
  EXPECT_TRUE(near(pixel_at(rx(140), ry(34)), kBackground)) << "outside stays the picture";
  EXPECT_TRUE(wait_until([&] { return !colour_in(Rect{57, 37, 10, 10}, 0xFF0000u); }, 5000)) << "marker hidden";
  // Dragging on the picture drew instead of moving the window.
  EXPECT_EQ(frame(), before);
}

TEST_F(ViewerX11, ResizingEnablesRestoreAndRestoreReturnsToTheFittedSize) {
  const std::string pic = make_picture(800, 500, "zoom.jpg");
  start({pic});
  ASSERT_TRUE(settled());
  const Rect fitted_client = client();
  const Rect fitted_frame = frame();
  // Disabled after opening (a disabled button takes no click: the
  // runtime's own test), enabled by a resize.
  EXPECT_TRUE(wait_until([&] { return !button_enabled(757) && button_enabled(90); }, 5000))
      << "restore is not disabled after opening";
  ASSERT_TRUE(displace(-120, 40));
  char cmd[128];
  std::snprintf(cmd, sizeof cmd, "xdotool windowsize %lu 500 300", window);
  ASSERT_EQ(std::system(cmd), 0);
  ASSERT_TRUE(client_is(500, 300));
  // The picture is stretched over the new client area: its centre block
  // spans the middle half of it.
  EXPECT_TRUE(wait_until([&] {
    return near(pixel_at(rx(250), ry((300 - kBarPx) / 2)), kCentre) && near(pixel_at(rx(20), ry(20)), kBackground) &&
           near(pixel_at(rx(480), ry(300 - kBarPx - 10)), kBackground) &&
           near(pixel_at(rx(135), ry(78)), kCentre) && near(pixel_at(rx(115), ry(58)), kBackground);
  }, 5000));
  ASSERT_TRUE(wait_until([&] { return button_enabled(757); }, 5000)) << "the resize did not enable restore";
  click_button(757);  // 复原
  EXPECT_TRUE(client_is(fitted_client.width, fitted_client.height));
  // Centred (never below the toolbar: that is for start-up only).
  auto centred = [&] {
    const Rect f = frame();
    return f.width == fitted_frame.width && f.height == fitted_frame.height &&
           std::abs(f.x - (kScreenW - f.width) / 2) <= 1 && std::abs(f.y - (kScreenH - f.height) / 2) <= 1;
  };
  EXPECT_TRUE(wait_until(centred, 5000)) << frame().x << "," << frame().y;
  // Disabled again by the restore.
  EXPECT_TRUE(wait_until([&] { return !button_enabled(757); }, 5000)) << "restore is not disabled after restoring";
}

TEST_F(ViewerX11, BitmapsGifsAndIconsOpenAtTheirNaturalSize) {
  struct Format {
    const char* file;
    int w, h;
  };
  for (const Format f : {Format{"p.bmp", 300, 200}, Format{"p.gif", 240, 180}, Format{"p.ico", 48, 48}}) {
    const std::string path = make_picture(f.w, f.h, f.file);
    ASSERT_FALSE(path.empty()) << f.file;
    start({path});
    ASSERT_TRUE(shown()) << f.file;
    EXPECT_TRUE(client_is(f.w, f.h + kBarPx)) << f.file << ": " << client().width << "x" << client().height;
    EXPECT_TRUE(wait_until([&] { return near(pixel_at(rx(f.w / 2), ry(f.h / 2)), kCentre, 40); }, 5000)) << f.file;
    EXPECT_TRUE(near(pixel_at(rx(2), ry(2)), kBackground, 40)) << f.file;
    kill_program(pid);
    wait_program(pid, 3000);
    pid = -1;
  }
}

TEST_F(ViewerX11, AMissingFileShowsTheNoticeAndEndsAfterOk) {
  // A variable that once switched on a box log in the shipped program: it
  // must write nothing anywhere.
  const std::string log = temp_folder() + "/msgbox.log";
  std::remove(log.c_str());
  start({temp_folder() + "/no such picture.jpg"}, {{"CHALKWISE_MSGBOX_LOG", log}});
  // Only the box is on screen, never the viewer; untitled, it carries the
  // program's name.
  ASSERT_TRUE(wait_until([&] { return message_box_text("Lumenpane").has_value(); }, 10000));
  EXPECT_EQ(message_box_text("Lumenpane"), "对不起，文件不存在！");
  EXPECT_FALSE(viewer().has_value());
  ASSERT_TRUE(focus_window(message_box_window("Lumenpane")));
  key_tap("Return");
  const std::optional<int> status = wait_program(pid, 10000);
  ASSERT_TRUE(status.has_value()) << "the viewer did not end after OK";
  EXPECT_EQ(*status, 0);
  pid = -1;
  struct stat st {};
  EXPECT_NE(::stat(log.c_str(), &st), 0) << "the program wrote " << log;
}

// ---------------------------------------------------------------- a picture that does not decode

// The picture loader's own table test has every kind of picture that must
// be refused; here the real viewer meets one of them from its open dialog:
// a progressive JPEG of 20000 x 20000, whose coefficients alone would take
// 1.2 GB.  What the viewer may hold while refusing it (a picture's budget
// is 200 MB):
constexpr long kMemoryCeilingKib = 256 * 1024;

TEST_F(ViewerX11, APictureThatDoesNotDecodeFromOpenLeavesThePreviousPictureAndTheNotice) {
  const std::string home = temp_folder() + "/bad-home";
  std::filesystem::create_directories(home + "/Desktop");
  ASSERT_EQ(std::system(("python3 '" LARGE_PICTURES_SCRIPT "' jpeg-progressive 20000 20000 '" + home +
                         "/Desktop/progressive.jpg'").c_str()),
            0);
  const std::string pic = make_picture(640, 400, "shown.jpg");
  start({pic}, {{"HOME", home}});
  ASSERT_TRUE(settled());
  const Rect before = client();
  // 打开, which starts on the desktop.
  click_button(90);
  Window dialog = 0;
  ASSERT_TRUE(wait_until([&] { return (dialog = shown_window("打开")) != 0; }, 10000)) << "no open dialog";
  ASSERT_TRUE(enter_file_name(dialog, "progressive.jpg"));
  Window box = 0;
  ASSERT_TRUE(wait_until([&] { return (box = message_box_window("Lumenpane")) != 0; }, 15000)) << "no notice";
  EXPECT_EQ(message_box_text("Lumenpane"), "对不起，无法打开该图像文件！");
  EXPECT_LT(resident_kib(pid), kMemoryCeilingKib);
  ASSERT_TRUE(answer_box(box));
  // The picture that was shown is still shown, at its size.
  EXPECT_TRUE(client_is(before.width, before.height));
  EXPECT_TRUE(wait_until([&] { return near(pixel_at(rx(before.width / 2), ry((before.height - kBarPx) / 2)), kCentre); }, 5000));
}

}  // namespace
