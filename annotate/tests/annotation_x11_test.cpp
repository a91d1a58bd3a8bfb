// The annotation in the real toolbar program under Xvfb + openbox, with
// another program's window beneath it, driven through the X test extension.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "annotate/fscrm1.h"
#include "annotate/help_text.h"
#include "annotate/screen_file.h"
#include "platform/qt/testing/x11_testkit.h"
#include "toolbar/tests/toolbar_driver.h"

namespace fs = std::filesystem;
using namespace x11_testkit;

namespace {

constexpr int kBarH = 104;
const Rgb kGreen{0, 160, 0};  // the probe window

std::string read_file(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool is_red(const Rgb& c) { return c.r >= 200 && c.g <= 60 && c.b <= 60; }

// Any red pixel in the rectangle of the screen.
bool red_in(const Rect& r) {
  const Image img = grab_rect(r);
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x)
      if (is_red(img.at(x, y))) return true;
  return false;
}

struct AnnotationX11 : ::testing::Test {
  void SetUp() override {
    ASSERT_TRUE(display_available());
    dir = fs::temp_directory_path() / ("annotate-x11-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    mouse_move(683, 700);
    probe_log = dir / "probe.log";
    std::ofstream(probe_log).close();
    pids.push_back(run_program(ANNOTATE_PROBE_WINDOW, {probe_log.string()}));
    ASSERT_TRUE(wait_until([] { return pixel_at(900, 600) == kGreen && pixel_at(500, 350) == kGreen; }, 10000))
        << "the probe window did not show";
    bar = run_program("Tutorbar", {}, toolbar_env());
    pids.push_back(bar);
    ASSERT_TRUE(toolbar_driver::bar_at_y(2 - kBarH)) << "the toolbar did not dock";
  }
  // What the toolbar program's environment adds or changes.
  virtual std::map<std::string, std::string> toolbar_env() { return {}; }
  void TearDown() override {
    for (const char* k : {"Control_L", "Alt_L", "k", "q", "r", "t", "x", "y", "z", "c", "s", "h"}) key_release(k);
    mouse_release(1);
    for (pid_t p : pids) {
      kill_program(p);
      wait_program(p, 3000);
    }
    fs::remove_all(dir);
  }

  void click_annotation_button() { ASSERT_TRUE(toolbar_driver::click_button(2)); }
  bool form_viewable(const char* caption) {
    for (Window w : find_windows_by_title(caption))
      if (window_viewable(w)) return true;
    return false;
  }
  // A drawing mode is on: the surface and the overlay (with its capture) are up.
  bool drawing() { return form_viewable("SCRMARKQVN2") && form_viewable("SCRMARKQVN1"); }
  // The overlay catches the mouse: the topmost window shown is its
  // full-screen capture window (which draws nothing).
  bool capturing() {
    const std::vector<Window> order = stacking_order();
    for (auto it = order.rbegin(); it != order.rend(); ++it)
      if (window_viewable(*it)) return window_input_only(*it);
    return false;
  }
  bool box_open() {
    for (Window w : find_windows_by_title(annotate::kHelpTitle))
      if (window_viewable(w)) return true;
    return false;
  }
  // Answers the open box with its default button (OK, or Yes); its text
  // goes to box_texts.
  bool answer_box() {
    if (!wait_until([&] { return box_open(); }, 10000)) return false;
    box_texts.push_back(message_box_text(annotate::kHelpTitle).value_or("(no text)"));
    if (!focus_window(message_box_window(annotate::kHelpTitle))) return false;
    key_tap("Return");
    return wait_until([&] { return !box_open(); }, 10000);
  }
  // Holds left Ctrl + left Alt + the letter until `done` holds.
  bool hotkey(const char* letter, const std::function<bool()>& done) {
    key_press("Control_L");
    key_press("Alt_L");
    key_press(letter);
    const bool ok = wait_until(done, 5000);
    key_release(letter);
    key_release("Alt_L");
    key_release("Control_L");
    return ok;
  }
  void drag(int x0, int y0, int x1, int y1) {
    mouse_move(x0, y0);
    mouse_press(1);
    const int steps = 10;
    for (int i = 1; i <= steps; ++i) mouse_move(x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps);
    mouse_release(1);
  }
  std::size_t probe_presses() {
    const std::string s = read_file(probe_log);
    std::size_t n = 0;
    for (std::size_t p = s.find("down"); p != std::string::npos; p = s.find("down", p + 1)) ++n;
    return n;
  }
  void start_annotation() {
    click_annotation_button();
    ASSERT_TRUE(answer_box()) << "no start-up help";
    ASSERT_TRUE(wait_until([&] { return !find_windows_by_title("SCRMARKQVN1").empty(); }, 5000));
  }

  fs::path dir, probe_log;
  std::vector<std::string> box_texts;
  pid_t bar = -1;
  std::vector<pid_t> pids;
};

TEST_F(AnnotationX11, DrawsOverAnotherWindowCapturesTheMouseAndGivesItBack) {
  start_annotation();
  ASSERT_EQ(box_texts.size(), 1u);
  EXPECT_EQ(box_texts[0], annotate::help_text(annotate::HelpWording::Caption));
  // Idle: the overlay shows nothing and the window beneath gets the clicks.
  click(900, 600);
  ASSERT_TRUE(wait_until([&] { return probe_presses() == 1; }, 5000));

  // Rectangle mode, then a drag from (400, 300) to (600, 400).
  ASSERT_TRUE(hotkey("k", [&] { return drawing(); }));
  drag(400, 300, 600, 400);
  // Left edge at 400 px + 30 twips (2 px), top edge at 300 px + 2 px.
  // The drag reaches the screen a frame at a time: the right edge, where
  // the drag ended, may come after the left one.
  ASSERT_TRUE(wait_until([] { return red_in({398, 340, 12, 20}); }, 5000)) << "no red left edge";
  EXPECT_TRUE(wait_until([] { return red_in({490, 296, 20, 12}); }, 5000)) << "no red top edge";
  EXPECT_TRUE(wait_until([] { return red_in({595, 340, 14, 20}); }, 5000)) << "no red right edge";
  EXPECT_EQ(pixel_at(500, 350), kGreen);     // inside: the window beneath shows
  EXPECT_EQ(pixel_at(900, 600), kGreen);
  EXPECT_FALSE(red_in({300, 200, 60, 60}));  // nothing elsewhere

  // A press now is the overlay's: it makes a second rectangle, and the
  // window beneath hears nothing of it.
  drag(700, 450, 760, 500);
  ASSERT_TRUE(wait_until([] { return red_in({698, 470, 12, 12}); }, 5000));
  EXPECT_EQ(probe_presses(), 1u);

  // Clear: the figures go and the mouse reaches the window beneath again.
  ASSERT_TRUE(hotkey("q", [&] { return !form_viewable("SCRMARKQVN2"); }));
  ASSERT_TRUE(wait_until([] { return pixel_at(403, 350) == kGreen && !red_in({398, 340, 12, 20}); }, 5000));
  click(403, 350);
  ASSERT_TRUE(wait_until([&] { return probe_presses() == 2; }, 5000)) << "the click did not reach the window beneath";

  // Freehand: red pixels along the stroke.
  ASSERT_TRUE(hotkey("r", [&] { return drawing(); }));
  drag(300, 550, 700, 600);
  // The stroke reaches the screen move by move: wait for its far end too.
  ASSERT_TRUE(wait_until([] { return red_in({495, 568, 10, 14}); }, 5000)) << "no stroke in the middle";
  EXPECT_TRUE(red_in({300, 545, 12, 12}));
  EXPECT_TRUE(wait_until([] { return red_in({690, 592, 12, 12}); }, 5000)) << "no stroke at the end";
  EXPECT_EQ(pixel_at(500, 450), kGreen);
  EXPECT_EQ(probe_presses(), 2u);

  // Exit with Yes: both forms go, the desktop is back, and the toolbar's
  // button starts the tool afresh.
  ASSERT_TRUE(hotkey("t", [&] { return box_open(); }));
  ASSERT_TRUE(answer_box());
  ASSERT_EQ(box_texts.size(), 2u);
  EXPECT_EQ(box_texts[1], annotate::kExitQuestion);
  ASSERT_TRUE(wait_until([&] { return find_windows_by_title("SCRMARKQVN1").empty(); }, 5000));
  EXPECT_TRUE(find_windows_by_title("SCRMARKQVN2").empty());
  ASSERT_TRUE(wait_until([] { return !red_in({495, 568, 10, 14}); }, 5000));
  click(900, 600);
  ASSERT_TRUE(wait_until([&] { return probe_presses() == 3; }, 5000));
  start_annotation();
  ASSERT_TRUE(hotkey("k", [&] { return drawing(); }));
}

// Ctrl+Alt+Y held as long as a normal press (longer than one 100 ms tick)
// hides the drawing once: watched all through the hold and for three
// ticks after, the surface goes once and stays gone; the next press shows
// it again.
TEST_F(AnnotationX11, YHeldAsANormalPressTogglesTheDrawingOnce) {
  start_annotation();
  ASSERT_TRUE(hotkey("k", [&] { return drawing(); }));
  drag(400, 300, 600, 400);
  ASSERT_TRUE(wait_until([] { return red_in({398, 340, 12, 20}); }, 5000));
  for (int hold_ms : {120, 300}) {
    const bool shown_before = form_viewable("SCRMARKQVN2");
    int toggles = 0;
    bool shown = shown_before;
    auto watch = [&] {
      const bool now = form_viewable("SCRMARKQVN2");
      if (now != shown) ++toggles;
      shown = now;
      return false;
    };
    key_press("Control_L");
    key_press("Alt_L");
    key_press("y");
    wait_until(watch, hold_ms);  // the hold itself
    key_release("y");
    key_release("Alt_L");
    key_release("Control_L");
    wait_until(watch, 300);  // three ticks more
    EXPECT_EQ(toggles, 1) << "held " << hold_ms << " ms";
    EXPECT_NE(shown, shown_before) << "held " << hold_ms << " ms";
  }
}

// A freehand stroke over the window beneath shows exactly while the pen
// moves and after it is lifted: every pixel around it is the stroke's red or
// the window beneath, the stroke is whole, and once the pen is up no window
// of the program but the surface shows anything there.
TEST_F(AnnotationX11, AFreehandStrokeShowsExactlyWhileThePenMovesAndAfterItIsLifted) {
  start_annotation();
  ASSERT_TRUE(hotkey("r", [&] { return drawing(); }));
  const Rect around{280, 420, 360, 130};
  auto problem = [&](int last_x) -> std::string {
    const Image img = grab_rect(around);
    for (int y = 0; y < img.height; ++y)
      for (int x = 0; x < img.width; ++x) {
        const Rgb c = img.at(x, y);
        if (!(c == kGreen || is_red(c)))
          return "neither the stroke nor the window beneath at " + std::to_string(around.x + x) + "," +
                 std::to_string(around.y + y);
      }
    // Along the first leg (y 450) and, when drawn, the second (to 600,520).
    for (int x = 300; x <= std::min(last_x, 500); x += 10)
      if (!red_in({x - 1, 449, 3, 3})) return "the stroke is missing at " + std::to_string(x) + ",450";
    for (int x = 510; x <= last_x; x += 10) {
      const int y = 450 + (x - 500) * 70 / 100;
      if (!red_in({x - 2, y - 2, 5, 5})) return "the stroke is missing at " + std::to_string(x) + "," + std::to_string(y);
    }
    if (red_in({300, 500, 150, 40}) || red_in({520, 425, 100, 15})) return "red away from the stroke";
    return "";
  };
  // Windows of the program, other than the surface, that show something
  // over the stroke.
  auto others_showing = [&] {
    int n = 0;
    for (Window w : find_windows_by_pid(bar)) {
      if (!window_viewable(w) || window_input_only(w) || window_title(w) == "SCRMARKQVN2") continue;
      const auto g = window_geometry(w);
      if (!g || g->y + g->height <= around.y || g->y >= around.y + around.height) continue;
      if (bounding_shape_rectangles(w) != 0) ++n;
    }
    return n;
  };
  std::string why;
  mouse_move(300, 450);
  mouse_press(1);
  for (int x = 310; x <= 500; x += 10) mouse_move(x, 450);
  ASSERT_TRUE(wait_until([&] { return (why = problem(500)).empty(); }, 5000)) << "pen down: " << why;
  ASSERT_TRUE(button_down(1));
  EXPECT_EQ(others_showing(), 1) << "the stroke in progress has no window of its own";
  for (int x = 510; x <= 600; x += 10) mouse_move(x, 450 + (x - 500) * 70 / 100);
  mouse_release(1);
  ASSERT_TRUE(wait_until([&] { return (why = problem(600)).empty() && others_showing() == 0; }, 5000))
      << "pen lifted: " << (why.empty() ? "another window still shows the stroke" : why);
  EXPECT_EQ(probe_presses(), 0u);
}

TEST_F(AnnotationX11, LinesOfEveryLengthShowOneAtASinglePointAsADot) {
  start_annotation();
  ASSERT_TRUE(hotkey("x", [&] { return drawing(); }));
  struct Pair {
    const char* what;
    int x0, y0, x1, y1;
  };
  for (const Pair& p : {Pair{"press and release at one point", 450, 320, 450, 320},
                        Pair{"one pixel apart", 520, 320, 521, 320}, Pair{"long", 580, 320, 680, 330}}) {
    SCOPED_TRACE(p.what);
    EXPECT_FALSE(red_in({p.x0 - 3, p.y0 - 3, 7, 7})) << "red before the press";
    mouse_move(p.x0, p.y0);
    mouse_press(1);
    if (p.x1 != p.x0 || p.y1 != p.y0) mouse_move(p.x1, p.y1);
    mouse_release(1);
    EXPECT_TRUE(wait_until([&] { return red_in({p.x0 - 2, p.y0 - 2, 5, 5}); }, 5000)) << "nothing at the press";
    // The press may show before the release has reached the screen.
    EXPECT_TRUE(wait_until([&] { return red_in({p.x1 - 2, p.y1 - 2, 5, 5}); }, 5000)) << "nothing at the release";
    EXPECT_FALSE(red_in({p.x0 - 12, p.y0 - 12, 6, 6})) << "red far from the line";
  }
  // The long one is red along its length, the window beneath shows beside.
  EXPECT_TRUE(red_in({628, 322, 5, 6}));
  EXPECT_EQ(pixel_at(630, 340), kGreen);
}

TEST_F(AnnotationX11, KilledWhileCapturingTheDesktopGetsItsMouseBack) {
  start_annotation();
  ASSERT_TRUE(hotkey("x", [&] { return drawing(); }));
  drag(880, 600, 920, 600);  // the overlay's: a line
  ASSERT_TRUE(wait_until([] { return red_in({895, 595, 10, 10}); }, 5000));
  EXPECT_EQ(probe_presses(), 0u);
  kill_program(bar, 9);
  ASSERT_TRUE(wait_program(bar, 5000).has_value());
  click(500, 350);
  ASSERT_TRUE(wait_until([&] { return probe_presses() == 1; }, 5000));
}

// ------------------------------------------------------------------ undo, colour, saving

// The screen once it has stopped changing (alike in every grab for longer
// than a few of the program's frames), with the pointer parked where
// nothing is drawn.
bool settled(const Rect& r, Image& out) {
  mouse_move(1360, 760);
  Image last = grab_rect(r);
  auto since = std::chrono::steady_clock::now();
  return wait_until([&] {
    Image now = grab_rect(r);
    const auto t = std::chrono::steady_clock::now();
    if (now.pixels != last.pixels) {
      last = std::move(now);
      since = t;
      return false;
    }
    out = last;
    return t - since >= std::chrono::milliseconds(150);
  }, 5000);
}

// A drag whose every move is seen: the backend merges moves that queue up
// (a busy machine's quick drag would draw from the press straight to the
// release, or nothing), so each move waits until the screen answers it.
bool paced_drag(int x0, int y0, int x1, int y1) {
  const Rect screen = screen_rect();
  mouse_move(x0, y0);
  mouse_press(1);
  bool seen = true;
  for (int i = 1; i <= 4; ++i) {
    const Image before = grab_rect(screen);
    mouse_move(x0 + (x1 - x0) * i / 4, y0 + (y1 - y0) * i / 4);
    seen = wait_until([&] { return grab_rect(screen).pixels != before.pixels; }, 5000) && seen;
  }
  mouse_release(1);
  return seen;
}

// Taps each letter with left Ctrl + left Alt held, then presses `marker`
// (H or S), whose box shows that the tick that took the taps in has run.
// Only keys the tick handles before the marker's have acted by then: the
// drawing modes before H, and the pen colour before S as well.  The help
// box stands at (440, 86) 466 x 498 on this screen, the save notice at
// (422, 281) 502 x 108 or so: figures that must not be wiped by a box lie
// elsewhere.
bool tick_with(AnnotationX11& t, std::initializer_list<const char*> letters, const char* marker = "h") {
  key_press("Control_L");
  key_press("Alt_L");
  for (const char* l : letters) key_tap(l);
  key_press(marker);
  const bool opened = wait_until([&] { return t.box_open(); }, 5000);
  key_release(marker);
  key_release("Alt_L");
  key_release("Control_L");
  // The capture comes back once the box has gone: only then is a drag the
  // overlay's.
  return opened && t.answer_box() && wait_until([&] { return t.capturing(); }, 5000);
}

TEST_F(AnnotationX11, UndoPutsBackThePixelsOfTheScreenBeforeEachFigure) {
  start_annotation();
  ASSERT_TRUE(hotkey("k", [&] { return drawing(); }));
  const Rect area{0, 100, 438, 668};  // beside the help box
  std::vector<Image> before;
  auto draw = [&](int x0, int y0, int x1, int y1) {
    Image shot;
    ASSERT_TRUE(settled(area, shot));
    before.push_back(shot);
    ASSERT_TRUE(paced_drag(x0, y0, x1, y1)) << "figure " << before.size() - 1 << " did not follow the mouse";
    Image after;
    ASSERT_TRUE(wait_until([&] { return settled(area, after) && after.pixels != shot.pixels; }, 5000))
        << "figure " << before.size() - 1 << " did not show";
  };
  draw(40, 150, 300, 300);
  ASSERT_TRUE(tick_with(*this, {"r"}));
  draw(20, 200, 420, 230);  // a stroke across the rectangle
  ASSERT_TRUE(tick_with(*this, {"x"}));
  draw(30, 620, 400, 700);
  ASSERT_TRUE(tick_with(*this, {"k"}));
  draw(30, 180, 400, 260);  // dragged over the stroke: wipes part of it
  ASSERT_EQ(before.size(), 4u);
  for (std::size_t i = before.size(); i-- > 0;) {
    // Once per press: held until the picture is back, however long that takes.
    EXPECT_TRUE(hotkey("z", [&] { return grab_rect(area).pixels == before[i].pixels; }))
        << "figure " << i << " did not go, or took other pixels with it";
    Image now;
    ASSERT_TRUE(settled(area, now));
    EXPECT_TRUE(now.pixels == before[i].pixels) << "after taking back figure " << i;
  }
  EXPECT_FALSE(red_in(area));
}

// The picture file as an independent reader sees it.
std::optional<Image> read_png(const fs::path& file) {
  const fs::path raw = file.parent_path() / "decoded.rgb";
  const std::string script = "import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1])\n"
                             "open(sys.argv[2], 'wb').write(im.convert('RGB').tobytes())\n"
                             "print(im.mode, im.width, im.height)\n";
  const fs::path script_file = file.parent_path() / "decode.py";
  std::ofstream(script_file) << script;
  FILE* p = ::popen(("/usr/bin/python3 '" + script_file.string() + "' '" + file.string() + "' '" + raw.string() + "'").c_str(), "r");
  if (!p) return std::nullopt;
  char mode[16] = {};
  int w = 0, h = 0;
  const int got = std::fscanf(p, "%15s %d %d", mode, &w, &h);
  ::pclose(p);
  if (got != 3 || std::string(mode) != "RGB") return std::nullopt;
  const std::string bytes = read_file(raw);
  if (bytes.size() != static_cast<std::size_t>(w) * h * 3) return std::nullopt;
  Image img;
  img.width = w;
  img.height = h;
  for (std::size_t i = 0; i < bytes.size(); i += 3)
    img.pixels.push_back((static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << 16) |
                         (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8) |
                         static_cast<unsigned char>(bytes[i + 2]));
  return img;
}

struct SavingX11 : AnnotationX11 {
  std::map<std::string, std::string> toolbar_env() override {
    fs::create_directories(dir / "Desktop");
    return {{"HOME", dir.string()}, {"XDG_CONFIG_HOME", (dir / "config").string()}};
  }
  std::vector<fs::path> pictures() {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(dir / "Desktop")) out.push_back(e.path());
    return out;
  }
};

TEST_F(SavingX11, EachNewFigureTakesThePenColourAndOldOnesKeepTheirs) {
  start_annotation();
  ASSERT_TRUE(hotkey("k", [&] { return drawing(); }));
  struct Step {
    const char* mode;
    int x0, y0, x1, y1;
    Rect probe;  // on the figure's edge
    Rgb colour;
  };
  const Step steps[] = {
      // Over the window beneath (green), black over the desktop; none
      // where the save notice stands.
      {"k", 220, 170, 380, 260, {220, 200, 6, 10}, {255, 0, 0}},
      {"x", 450, 200, 700, 200, {570, 198, 6, 5}, {0, 0, 255}},
      {"r", 450, 500, 800, 500, {620, 498, 6, 5}, {0, 0, 0}},
      {"k", 1150, 170, 1300, 260, {1150, 200, 6, 10}, {0, 160, 0}},
      {"x", 220, 600, 400, 600, {300, 598, 6, 5}, {255, 0, 0}},
  };
  auto shows = [](const Rect& r, Rgb colour) {
    const Image img = grab_rect(r);
    for (int y = 0; y < img.height; ++y)
      for (int x = 0; x < img.width; ++x)
        if (img.at(x, y) == colour) return true;
    return false;
  };
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    const Step& s = steps[i];
    SCOPED_TRACE(s.mode);
    if (i > 0) {
      ASSERT_TRUE(tick_with(*this, {"c", s.mode}, "s"));
    }
    EXPECT_TRUE(paced_drag(s.x0, s.y0, s.x1, s.y1)) << "the figure did not follow the mouse";
    EXPECT_TRUE(wait_until([&] { return shows(s.probe, s.colour); }, 5000)) << "not in its colour";
  }
  for (const Step& s : steps) EXPECT_TRUE(shows(s.probe, s.colour)) << s.mode << " changed colour";
}

TEST_F(SavingX11, TheSavedPictureIsTheScreenAndTheDrawingStaysAsItWas) {
  start_annotation();
  ASSERT_TRUE(hotkey("k", [&] { return drawing(); }));
  ASSERT_TRUE(paced_drag(300, 250, 600, 420));
  ASSERT_TRUE(tick_with(*this, {"r"}));
  ASSERT_TRUE(paced_drag(250, 300, 900, 380));  // under where the notice will stand, too
  const Rect screen = screen_rect();
  Image seen;
  ASSERT_TRUE(settled(screen, seen));
  ASSERT_TRUE(red_in({595, 330, 14, 20}));
  ASSERT_TRUE(hotkey("s", [&] { return box_open(); }));
  ASSERT_TRUE(wait_until([&] { return pictures().size() == 1; }, 5000));
  const fs::path file = pictures()[0];
  const std::u8string name = file.filename().u8string();
  EXPECT_EQ(std::string(name.begin(), name.end()).rfind("屏幕批注 20", 0), 0u) << file;
  ASSERT_TRUE(answer_box());
  EXPECT_EQ(box_texts.back(), annotate::saved_notice(file.string()));

  const std::optional<Image> picture = read_png(file);
  ASSERT_TRUE(picture) << "not a picture an independent reader can open";
  EXPECT_EQ(picture->width, seen.width);
  EXPECT_EQ(picture->height, seen.height);
  EXPECT_TRUE(picture->pixels == seen.pixels) << "the picture is not the screen as it was seen";
  Image after;
  EXPECT_TRUE(wait_until([&] { return settled(screen, after) && after.pixels == seen.pixels; }, 5000))
      << "the drawing did not stay as it was once the notice closed";
}

}  // namespace
