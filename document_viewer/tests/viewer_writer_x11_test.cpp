// The real Pagewell with the real LibreOffice Writer under Xvfb (1366 x 768,
// 96 dpi) + openbox, on documents LibreOffice makes at test time: what the
// frame shows (screen pixels), what the hosted office shows (read through
// UNO by an independent client on the office's own pipe), and that no
// office process ever outlives the viewer.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "office/tests/test_support.h"
#include "platform/qt/testing/x11_testkit.h"

using namespace x11_testkit;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kScreenW = 1366, kScreenH = 768;
constexpr double kTpp = 15;  // twips per pixel at 96 dpi
// The frame's visible part in the client area while a document is shown:
// Frame2 at (120, 240), its upper 180 twips under the title strip (420).
constexpr int kFrameLeftPx = 120 / 15, kFrameTopPx = 420 / 15;
constexpr int kFrameWidthPx = 10500 / 15, kFrameBottomPx = (240 + 4945) / 15;
constexpr int kLargeFrameWidthPx = 12000 / 15, kLargeFrameBottomPx = (240 + 5740) / 15;


std::string read_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool dark(const Rgb& c) { return c.r < 80 && c.g < 80 && c.b < 80; }
bool blue(const Rgb& c) { return c.r < 90 && c.g < 90 && c.b > 180; }

bool process_alive(pid_t pid) {
  const std::string stat = read_text("/proc/" + std::to_string(pid) + "/stat");
  const auto close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

std::string pipe_of(pid_t office) {
  std::string cmdline = read_text("/proc/" + std::to_string(office) + "/cmdline");
  const auto at = cmdline.find("--accept=pipe,name=");
  if (at == std::string::npos) return "";
  const auto start = at + std::string("--accept=pipe,name=").size();
  return cmdline.substr(start, cmdline.find(';', start) - start);
}

class PagewellWriterX11 : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    char tmpl[] = "/tmp/pagewell-writer-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    shared_ = tmpl;
    // One profile template for every start of this run: the first opening
    // makes it, the later ones start from it, as a teacher's would.
    fs::create_directories(shared_ / "cache");
    const auto made = office::test::run({office::test::python(), office::test::tool("make_writer_docs.py"),
                                         (shared_ / "docs").string()});
    const std::string out = made.out + made.err;
    ASSERT_TRUE(fs::exists(shared_ / "docs" / "two_pages.docx")) << out;
    // The .doc again under a name with blanks, a quote and Chinese
    // characters, alone in its folder (so the dialog has nothing to
    // complete it into).
    fs::create_directories(odd_doc().parent_path());
    fs::copy_file(shared_ / "docs" / "two_pages.doc", odd_doc());
  }
  // (No double quotes: the dialog's field takes quoted text for a list of
  // names.  The office itself is given such a path in the session test.)
  static fs::path odd_doc() { return shared_ / "文档 2" / "教案 一's.doc"; }
  static void TearDownTestSuite() {
    std::error_code ec;
    fs::remove_all(shared_, ec);
  }

  void SetUp() override {
    ASSERT_TRUE(display_available());
    char tmpl[] = "/tmp/pagewell-writer-home-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    home = tmpl;
    fs::create_directories(home / "Desktop");
    env["HOME"] = home.string();
    env["XDG_CONFIG_HOME"] = (home / ".config").string();
    env["XDG_CACHE_HOME"] = (shared_ / "cache").string();
    mouse_move(kScreenW / 2, kScreenH - 2);
  }
  void TearDown() override {
    for (pid_t p : pids) {
      if (!wait_program(p, 0)) {
        kill_program(p);
        wait_program(p, 5000);
      }
    }
    // Whatever happened above, no office of this test may stay behind.
    for (pid_t o : seen_offices) {
      EXPECT_TRUE(wait_until([&] { return !process_alive(o); }, 3000)) << "office " << o << " outlived the viewer";
      if (process_alive(o)) ::kill(o, SIGKILL);
    }
    std::error_code ec;
    fs::remove_all(home, ec);
  }

  fs::path doc(const std::string& name) const { return shared_ / "docs" / name; }

  pid_t start(const std::vector<std::string>& args = {}) {
    const pid_t p = run_program("Pagewell", args, env);
    pids.push_back(p);
    viewer_pid = p;
    return p;
  }
  bool shown() {
    return wait_until([&] {
      for (Window w : find_windows_by_title("Leafwell"))
        if (window_viewable(w)) {
          window = w;
          return true;
        }
      return false;
    }, 20000);
  }
  Rect client() { return window_geometry(window).value_or(Rect{}); }
  // The frame's visible part on the screen.
  Rect frame(bool large = false) {
    const Rect c = client();
    const int bottom = large ? kLargeFrameBottomPx : kFrameBottomPx;
    return Rect{c.x + kFrameLeftPx, c.y + kFrameTopPx, large ? kLargeFrameWidthPx : kFrameWidthPx,
                bottom - kFrameTopPx};
  }
  void click_twips(double l, double t, double w, double h) {
    const Rect c = client();
    click(c.x + static_cast<int>((l + w / 2) / kTpp), c.y + static_cast<int>((t + h / 2) / kTpp));
  }
  void click_button(double left_twips, double width_twips, bool large = false) {
    click_twips(left_twips, large ? 6045 : 5250, width_twips, 345);
  }

  // The office processes the viewer runs now.
  std::vector<pid_t> offices() {
    auto now = children_of(viewer_pid, "soffice.bin");
    seen_offices.insert(now.begin(), now.end());
    return now;
  }
  // The office that shows a document, read through UNO: its first
  // document's url and zoom.
  struct Shown {
    pid_t office = -1;
    std::string url;
    int zoom = -1;
  };
  std::optional<Shown> showing() {
    for (pid_t o : offices()) {
      const std::string pipe = pipe_of(o);
      if (pipe.empty()) continue;
      const std::string json =
          office::test::run({office::test::python(), office::test::tool("writer_probe.py"), pipe}).out;
      const auto url_at = json.find("\"url\": \"");
      if (url_at == std::string::npos) continue;
      Shown s;
      s.office = o;
      const auto url_start = url_at + 8;
      s.url = json.substr(url_start, json.find('"', url_start) - url_start);
      const auto zoom_at = json.find("\"zoom\": ");
      if (zoom_at != std::string::npos) s.zoom = std::atoi(json.c_str() + zoom_at + 8);
      return s;
    }
    return std::nullopt;
  }
  bool zoom_reads(int percent) {
    return wait_until([&] {
      auto s = showing();
      return s && s->zoom == percent;
    }, 15000);
  }

  // Waits until an office shows a document and the frame shows its page
  // (white, with text); the frame's image then.
  bool page_shown(Image& img, bool large = false, int deadline_ms = 40000) {
    if (!wait_until([&] { return showing().has_value(); }, deadline_ms)) {
      std::printf("NOTE: no office shows a document; viewer %s, offices:", process_alive(viewer_pid) ? "runs" : "ended");
      for (pid_t o : offices()) std::printf(" %d (%s)", o, pipe_of(o).c_str());
      std::printf("; boxes:");
      for (const std::string& t : shown_message_box_texts()) std::printf(" \"%s\"", t.c_str());
      std::printf("\n");
      return false;
    }
    return wait_until([&] {
      img = grab_rect(frame(large));
      if (img.at(img.width - 3, 2) != Rgb{255, 255, 255}) return false;
      return first_dark_row(img) >= 0;
    }, 10000);
  }
  static int first_dark_row(const Image& img) {
    for (int y = 0; y < img.height; ++y)
      for (int x = 0; x < img.width; ++x)
        if (dark(img.at(x, y))) return y;
    return -1;
  }
  static double white_share(const Image& img, int row) {
    int n = 0;
    for (int x = 0; x < img.width; ++x) n += img.at(x, row) == Rgb{255, 255, 255};
    return static_cast<double>(n) / img.width;
  }
  // The first text line at the frame's top, nothing of the office's own
  // above it: a menu bar, toolbar or ruler would fill whole rows, where only
  // the soft upper edges of the first letters may reach.
  void expect_first_line_at_top(const Image& img) {
    const int first = first_dark_row(img);
    EXPECT_GE(first, 0);
    EXPECT_LE(first, 30) << "the first line should begin at the frame's top";
    for (int row = 0; row < first; ++row) EXPECT_GE(white_share(img, row), 0.75) << "row " << row;
  }

  std::optional<Window> open_dialog() {
    for (Window w : find_windows_by_title("打开"))
      if (window_viewable(w)) return w;
    return std::nullopt;
  }
  int open_dialogs() {
    int n = 0;
    for (Window w : find_windows_by_title("打开")) n += window_viewable(w) ? 1 : 0;
    return n;
  }
  // 打开, then the path typed into the real dialog's file name field and
  // Return.
  bool open_with_dialog(const fs::path& path) {
    // Bound before the click, so the toolkit knows every key of the path
    // when the field takes the first one.
    TextTyping typing(file_dialog_text(path.string()));
    if (!typing.ok()) return false;
    // One click, one typing, one Return, each awaited; none is repeated.
    click_button(3480, 600);
    if (!wait_until([&] { return open_dialog().has_value(); }, 10000)) {
      ADD_FAILURE() << "打开 did not open the dialog";
      return false;
    }
    if (!focus_window(*open_dialog())) {
      ADD_FAILURE() << "the dialog did not get the focus";
      return false;
    }
    typing.type();
    key_tap("Return");
    if (wait_until([&] { return !open_dialog().has_value(); }, 10000)) return true;
    ADD_FAILURE() << "the dialog did not take the path (" << open_dialogs() << " dialogs shown)";
    return false;
  }

  static fs::path shared_;
  fs::path home;
  std::map<std::string, std::string> env;
  std::vector<pid_t> pids;
  pid_t viewer_pid = -1;
  std::set<pid_t> seen_offices;
  Window window = 0;
};
fs::path PagewellWriterX11::shared_;

TEST_F(PagewellWriterX11, ShowsThePageFromItsFirstLineZoomsSwitchesSizeTurnsPagesAndOpensAnother) {
  start({doc("two_pages.docx").string()});
  ASSERT_TRUE(shown());
  Image img;
  ASSERT_TRUE(page_shown(img)) << "no page in the frame";
  expect_first_line_at_top(img);
  auto first = showing();
  ASSERT_TRUE(first);
  EXPECT_NE(first->url.find("two_pages.docx"), std::string::npos) << first->url;
  EXPECT_EQ(first->zoom, 102);

  // 放大文字 and 缩小文字 step the hosted view's zoom by 2.
  click_button(9240, 1020);
  EXPECT_TRUE(zoom_reads(104));
  click_button(8000, 1020);
  EXPECT_TRUE(zoom_reads(102));
  // Not so soon that the two clicks make a double-click.
  wait_out_double_click_time();
  click_button(8000, 1020);
  EXPECT_TRUE(zoom_reads(100));

  // The size switch: the enlarged window, zoom 116, the page still from its
  // first line; and back.
  click_button(6760, 1020);
  ASSERT_TRUE(wait_until([&] { return client().width == 12240 / 15; }, 10000));
  EXPECT_TRUE(zoom_reads(116));
  ASSERT_TRUE(wait_until([&] {
    img = grab_rect(frame(true));
    return first_dark_row(img) >= 0 && first_dark_row(img) <= 30;
  }, 10000));
  expect_first_line_at_top(img);
  click_button(7800, 1020, true);
  ASSERT_TRUE(wait_until([&] { return client().width == 10740 / 15; }, 10000));
  EXPECT_TRUE(zoom_reads(102));

  // The wheel over the page turns to page 2 (its first line is blue).
  const Rect f = frame();
  auto blue_shown = [&] {
    const Image now = grab_rect(f);
    for (std::uint32_t p : now.pixels)
      if (blue(Rgb{static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF), static_cast<int>(p & 0xFF)}))
        return true;
    return false;
  };
  EXPECT_FALSE(blue_shown());
  bool page2 = false;
  for (int notch = 0; notch < 80 && !page2; ++notch) {
    click(f.x + f.width / 2, f.y + f.height / 2, 5);
    page2 = wait_until(blue_shown, 60);
  }
  EXPECT_TRUE(page2) << "page 2 never came into view";

  // 打开 another document: the first one's office ends, a new one shows it.
  // Its name has blanks, a quote and Chinese characters.
  const pid_t first_office = first->office;
  ASSERT_TRUE(open_with_dialog(odd_doc()));
  ASSERT_TRUE(wait_until([&] {
    auto s = showing();
    return s && s->url.find("%E6%95%99%E6%A1%88") != std::string::npos;  // 教案
  }, 40000));
  EXPECT_FALSE(process_alive(first_office)) << "the first document's office still runs";
  ASSERT_TRUE(page_shown(img));
  expect_first_line_at_top(img);
  const std::vector<std::string> boxes = shown_message_box_texts();
  EXPECT_TRUE(boxes.empty()) << boxes.front();

  // 退出 ends the viewer and every office it started.
  const std::vector<pid_t> before_exit = offices();
  click_button(5940, 600);
  EXPECT_TRUE(wait_program(viewer_pid, 10000).has_value());
  for (pid_t o : before_exit) EXPECT_TRUE(wait_until([&] { return !process_alive(o); }, 3000)) << o;
}

TEST_F(PagewellWriterX11, AKilledViewerLeavesNoOfficeBehind) {
  start({doc("two_pages.docx").string()});
  ASSERT_TRUE(shown());
  Image img;
  ASSERT_TRUE(page_shown(img));
  const std::vector<pid_t> running = offices();
  ASSERT_FALSE(running.empty());
  kill_program(viewer_pid, SIGKILL);
  wait_program(viewer_pid, 5000);
  for (pid_t o : running) EXPECT_TRUE(wait_until([&] { return !process_alive(o); }, 2000)) << "office " << o;
}

TEST_F(PagewellWriterX11, AKilledOfficeLeavesTheViewerRunningAndOpenWorksAgain) {
  start({doc("two_pages.docx").string()});
  ASSERT_TRUE(shown());
  Image img;
  ASSERT_TRUE(page_shown(img));
  auto shown_now = showing();
  ASSERT_TRUE(shown_now);
  ::kill(shown_now->office, SIGKILL);
  // Zoom goes to a dead office now (so do refreshes: the session's and the
  // viewer's logic tests): the viewer answers all the same, and takes the
  // next opening.
  ASSERT_TRUE(wait_until([&] { return !process_alive(shown_now->office); }, 3000));
  click_button(9240, 1020);
  ASSERT_TRUE(open_with_dialog(odd_doc()));
  ASSERT_TRUE(wait_until([&] {
    auto s = showing();
    return s && s->url.find("%E6%95%99%E6%A1%88") != std::string::npos;  // 教案
  }, 40000));
  ASSERT_TRUE(page_shown(img));
  expect_first_line_at_top(img);
}

TEST_F(PagewellWriterX11, AStoppedOfficeHoldsUpNeitherRefreshNorExit) {
  start({doc("two_pages.docx").string()});
  ASSERT_TRUE(shown());
  Image img;
  ASSERT_TRUE(page_shown(img));
  auto shown_now = showing();
  ASSERT_TRUE(shown_now);
  ASSERT_EQ(::kill(shown_now->office, SIGSTOP), 0);
  // 放大文字 calls the office at once: the call meets its deadline and the
  // viewer ends that office (the refresh every 3.3 s would do the same: the
  // viewer's logic test).  The window keeps answering: its exit button
  // still ends it promptly.
  click_button(9240, 1020);
  EXPECT_TRUE(wait_until([&] { return !process_alive(shown_now->office); }, 10000)) << "the stopped office runs on";
  const auto t0 = Clock::now();
  click_button(5940, 600);
  ASSERT_TRUE(wait_program(viewer_pid, 10000).has_value());
  EXPECT_LT(Clock::now() - t0, std::chrono::milliseconds(2500)) << "exit was held up";
  EXPECT_TRUE(wait_until([&] { return !process_alive(shown_now->office); }, 2000));
}

TEST_F(PagewellWriterX11, TheDesktopFileCopiedWhileThePromptShowsOpensAboutTwoSecondsLater) {
  start();
  ASSERT_TRUE(shown());
  ASSERT_TRUE(wait_until([&] { return window_viewable(window); }, 5000));
  fs::copy_file(doc("two_pages.docx"), home / "Desktop" / "JXSC.docx");
  const auto copied = Clock::now();
  Image img;
  ASSERT_TRUE(page_shown(img));
  // 25 ticks of 80 ms, then the office's start and the page.
  EXPECT_GE(Clock::now() - copied, std::chrono::milliseconds(1900));
  expect_first_line_at_top(img);
  auto s = showing();
  ASSERT_TRUE(s);
  EXPECT_NE(s->url.find("JXSC.docx"), std::string::npos) << s->url;
}

}  // namespace
