// The real Pagewell with the real LibreOffice Writer under Xvfb (1366 x 768,
// 96 dpi) + openbox, on documents LibreOffice makes at test time: what the
// frame shows (screen pixels), what the hosted office shows (read through
// UNO by an independent client on the office's own pipe), and that no
// office process ever outlives the viewer.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include <chrono>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "office/tests/office_probe.h"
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
constexpr const char* kProgramTitle = "Pagewell";


std::string read_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool dark(const Rgb& c) { return c.r < 80 && c.g < 80 && c.b < 80; }
bool blue(const Rgb& c) { return c.r < 90 && c.g < 90 && c.b > 180; }
bool green(const Rgb& c) { return c.r < 60 && c.g > 160 && c.b < 60; }

int pixels_where(const Image& img, bool (*what)(const Rgb&)) {
  int n = 0;
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) n += what(img.at(x, y)) ? 1 : 0;
  return n;
}

// Viewable top-level windows: a dialog, menu or help window of the office
// would add one.
int viewable_top_levels() {
  int n = 0;
  for (Window w : stacking_order()) n += window_viewable(w) ? 1 : 0;
  return n;
}

// A local HTTP server stand-in that counts who connects to it.
class Listener {
 public:
  Listener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_, 16) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
      return;
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] {
      while (!stop_) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0) continue;
        const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0) continue;
        ++connections_;
        ::close(c);
      }
    });
  }
  ~Listener() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) ::close(fd_);
  }
  int port() const { return port_; }
  int connections() const { return connections_; }

 private:
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> connections_{0};
  std::thread thread_;
};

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
    // The view's visible area, document twips.
    long visible_top = 0, visible_bottom = 0;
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
      // "cursorL;cursorT;zoom;visL;visT;visR;visB;..."
      const auto view_at = json.find("\"view\": \"");
      if (view_at != std::string::npos) {
        std::vector<long> fields;
        std::stringstream view(json.substr(view_at + 9, json.find('"', view_at + 9) - view_at - 9));
        for (std::string field; std::getline(view, field, ';');) fields.push_back(std::atol(field.c_str()));
        if (fields.size() >= 7) {
          s.visible_top = fields[4];
          s.visible_bottom = fields[6];
        }
      }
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
    // The page's white margin across the frame's top (the prompt's blue
    // line stands there while no page is shown), and text below it.
    const bool seen = wait_until([&] {
      img = grab_rect(frame(large));
      for (int row = 0; row < 30; ++row)
        if (white_share(img, row) < 0.99) return false;
      return first_dark_row(img) >= 0;
    }, 20000);
    if (!seen) {
      std::printf("NOTE: the frame shows no page: first dark row %d; white share of rows 0, 10, 20: %.3f %.3f %.3f\n",
                  first_dark_row(img), white_share(img, 0), white_share(img, 10), white_share(img, 20));
    }
    return seen;
  }
  static int first_dark_row(const Image& img) {
    for (int y = 0; y < img.height; ++y)
      for (int x = 0; x < img.width; ++x)
        if (dark(img.at(x, y))) return y;
    return -1;
  }
  // The page's white (the office leaves a few pixels at its corner a
  // shade off it), not the grey around the pages or any chrome.
  static double white_share(const Image& img, int row) {
    int n = 0;
    for (int x = 0; x < img.width; ++x) {
      const Rgb c = img.at(x, row);
      n += c.r >= 245 && c.g >= 245 && c.b >= 245;
    }
    return static_cast<double>(n) / img.width;
  }
  // The page's top edge at the frame's top: its top margin (2 cm, where
  // the header stands) is the frame's first rows, pure page white, with
  // nothing of the office's own above it (a menu bar, toolbar, ruler or the
  // grey around the pages would fill whole rows); the first text right
  // below the margin, where only the air above the letters lies between.
  static int top_margin_px(int zoom) { return static_cast<int>(1134 * zoom / 100.0 / kTpp); }
  void expect_page_top_at_frame_top(const Image& img, int zoom = 102) {
    const int first = first_dark_row(img);
    EXPECT_GE(first, top_margin_px(zoom) - 2) << "the page's top margin is cut";
    EXPECT_LE(first, top_margin_px(zoom) + 25) << "the page should begin at the frame's top";
    // (The rows right above the first dark one hold the letters' soft edges.)
    for (int row = 0; row < first; ++row)
      EXPECT_GE(white_share(img, row), row < first - 3 ? 0.99 : 0.75) << "row " << row;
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

TEST_F(PagewellWriterX11, ShowsThePageFromItsTopEdgeZoomsSwitchesSizeTurnsPagesAndOpensAnother) {
  start({doc("two_pages.docx").string()});
  ASSERT_TRUE(shown());
  Image img;
  ASSERT_TRUE(page_shown(img)) << "no page in the frame";
  expect_page_top_at_frame_top(img);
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
  // top edge; and back.
  click_button(6760, 1020);
  ASSERT_TRUE(wait_until([&] { return client().width == 12240 / 15; }, 10000));
  EXPECT_TRUE(zoom_reads(116));
  ASSERT_TRUE(wait_until([&] {
    img = grab_rect(frame(true));
    const int first = first_dark_row(img);
    return first >= top_margin_px(116) - 2 && first <= top_margin_px(116) + 25;
  }, 10000));
  expect_page_top_at_frame_top(img, 116);
  click_button(7800, 1020, true);
  ASSERT_TRUE(wait_until([&] { return client().width == 10740 / 15; }, 10000));
  EXPECT_TRUE(zoom_reads(102));
  ASSERT_TRUE(wait_until([&] {
    img = grab_rect(frame());
    return first_dark_row(img) <= top_margin_px(102) + 25;
  }, 10000));
  expect_page_top_at_frame_top(img);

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
  expect_page_top_at_frame_top(img);
  const std::vector<std::string> boxes = shown_message_box_texts();
  EXPECT_TRUE(boxes.empty()) << boxes.front();

  // 退出 ends the viewer and every office it started.
  const std::vector<pid_t> before_exit = offices();
  click_button(5940, 600);
  EXPECT_TRUE(wait_program(viewer_pid, 10000).has_value());
  for (pid_t o : before_exit) EXPECT_TRUE(wait_until([&] { return !process_alive(o); }, 3000)) << o;
}

TEST_F(PagewellWriterX11, PageKeysMoveByWhatTheFrameShowsAndTheOfficeOpensNothingOfItsOwn) {
  start({doc("lesson.docx").string()});
  ASSERT_TRUE(shown());
  Image img;
  ASSERT_TRUE(page_shown(img));
  // The header "红星小学 三年级语文 教案" stands in the top margin.
  expect_page_top_at_frame_top(img);
  auto view = showing();
  ASSERT_TRUE(view);
  ASSERT_EQ(view->visible_top, 0);
  // The frame's height in document twips.
  const long frame_twips = std::lround((kFrameBottomPx - kFrameTopPx) * kTpp * 100.0 / view->zoom);
  const int top_levels = viewable_top_levels();

  // The view has the keyboard once the page shows (a presenter's remote
  // sends the page keys): each PageDown moves by less than what was seen.
  for (int step = 0; step < 3; ++step) {
    const long before = view->visible_top;
    ASSERT_TRUE(key_tap("Next"));
    ASSERT_TRUE(wait_until([&] {
      view = showing();
      return view && view->visible_top > before;
    }, 10000)) << "PageDown " << step + 1 << " moved nothing";
    EXPECT_LE(view->visible_top - before, frame_twips) << "PageDown " << step + 1 << " skipped text";
    // What scrolls is what the frame shows (and the page's grey above it).
    EXPECT_LE(view->visible_bottom - view->visible_top, frame_twips + 400);
  }
  // Ctrl+End shows the last line, Ctrl+Home the first text again.
  key_press("Control_L");
  key_tap("End");
  key_release("Control_L");
  // (The office lays the whole document out first: a while on a loaded
  // machine.)
  EXPECT_TRUE(wait_until([&] { return pixels_where(grab_rect(frame()), green) > 500; }, 30000))
      << "the last line is not in the frame; the view shows from " << (showing() ? showing()->visible_top : -1);
  key_press("Control_L");
  key_tap("Home");
  key_release("Control_L");
  ASSERT_TRUE(wait_until([&] {
    view = showing();
    return view && view->visible_top < 1000;
  }, 10000));

  // Print, options, help, the office's context menu, close and quit: none
  // shows anything or ends the office.  A PageDown after them still moves
  // the view, so no modal dialog holds the keyboard either.
  const Rect f = frame();
  const std::vector<std::vector<std::string>> chords = {
      {"Control_L", "p"}, {"Alt_L", "F12"}, {"F1"}, {"Control_L", "w"}, {"Control_L", "q"}, {"Control_L", "o"}};
  for (const auto& chord : chords) {
    for (std::size_t i = 0; i + 1 < chord.size(); ++i) key_press(chord[i]);
    key_tap(chord.back());
    for (std::size_t i = chord.size() - 1; i-- > 0;) key_release(chord[i]);
  }
  click(f.x + f.width / 2, f.y + f.height / 2, 3);
  const long before = view->visible_top;
  ASSERT_TRUE(key_tap("Next"));
  EXPECT_TRUE(wait_until([&] {
    view = showing();
    return view && view->visible_top > before;
  }, 10000)) << "the view no longer takes the keys";
  EXPECT_EQ(viewable_top_levels(), top_levels) << "the office opened a window of its own";
  EXPECT_TRUE(shown_message_box_texts().empty());
  ASSERT_TRUE(showing());
  EXPECT_NE(showing()->url.find("lesson.docx"), std::string::npos);

  const auto t0 = Clock::now();
  click_button(5940, 600);
  ASSERT_TRUE(wait_program(viewer_pid, 10000).has_value());
  EXPECT_LT(Clock::now() - t0, std::chrono::milliseconds(2000)) << "退出 was held up";
}

TEST_F(PagewellWriterX11, WhatCannotBeShownIsSaidAndNothingIsFetched) {
  Listener server;
  ASSERT_GT(server.port(), 0);
  const fs::path linked = home / "linked";
  const auto made = office::test::run({office::test::python(), office::test::tool("make_linked_docs.py"),
                                       linked.string(), std::to_string(server.port())});
  const std::string out = made.out + made.err;
  ASSERT_TRUE(fs::exists(linked / "linked_picture.docx")) << out;
  struct Case {
    fs::path file;
    const char* reason;  // nullptr: the page shows
  };
  const Case cases[] = {
      {linked / "linked_picture.docx", nullptr},
      {linked / "linked_picture.odt", nullptr},
      {linked / "rtf_as.doc", nullptr},
      {linked / "page.html", "不是WORD文档，无法打开！"},
      {doc("password.doc"), "设有打开密码，本程序无法打开！"},
      {doc("damaged.docx"), "已损坏或内容不完整，无法打开！"},
      {home / "missing.docx", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.string());
    start({c.file.string()});
    ASSERT_TRUE(shown());
    const bool missing = c.file.filename() == "missing.docx";
    if (!c.reason && !missing) {
      Image img;
      EXPECT_TRUE(page_shown(img));
    } else {
      const std::string want = missing ? "　　对不起，找不到文件“" + c.file.string() + "”，请重新打开！"
                                       : "　　对不起，文件“" + c.file.string() + "”" + c.reason;
      std::optional<std::string> text;
      ASSERT_TRUE(wait_until([&] { return (text = message_box_text(kProgramTitle)).has_value(); }, 30000));
      EXPECT_EQ(*text, want);
      activate_window(message_box_window(kProgramTitle));
      key_tap("Return");
      EXPECT_TRUE(wait_until([&] { return !message_box_text(kProgramTitle); }, 10000));
      // Back at the prompt: its blue line at the top of the frame, and no
      // office left.
      EXPECT_TRUE(wait_until([&] {
        return pixels_where(grab_rect(Rect{client().x + kFrameLeftPx, client().y + kFrameTopPx, kFrameWidthPx, 30}),
                            blue) > 100;
      }, 10000));
      EXPECT_TRUE(wait_until([&] { return offices().empty(); }, 5000)) << "an office stayed behind";
    }
    kill_program(viewer_pid);
    wait_program(viewer_pid, 10000);
  }
  EXPECT_EQ(server.connections(), 0) << "a document reached the network";
}

TEST_F(PagewellWriterX11, OfficesThatAreDoneAreReapedAtOnceAndNoneWaitsInReserve) {
  // Every child of the viewer is alive: its offices and their watchdogs
  // (helpers named like the viewer), nothing else, nothing defunct.
  auto settled = [&](std::size_t offices_running) {
    return wait_until([&] {
      const auto all = children_of(viewer_pid, "", Zombies::Count);
      const auto live = children_of(viewer_pid);
      return all.size() == live.size() && offices().size() == offices_running &&
             children_of(viewer_pid, "Pagewell").size() == offices_running;
    }, 10000);
  };
  // A cache of its own: no profile template yet, so the first office starts
  // from an empty profile, ends itself once (exit 81) and is started again.
  env["XDG_CACHE_HOME"] = (home / "cache").string();
  start({doc("two_pages.docx").string()});
  ASSERT_TRUE(shown());
  Image img;
  ASSERT_TRUE(page_shown(img, false, 60000));
  EXPECT_TRUE(settled(1)) << "children: " << children_of(viewer_pid, "", Zombies::Count).size();
  // 退出 ends it cleanly: its profile becomes the template of the next.
  click_button(5940, 600);
  ASSERT_TRUE(wait_program(viewer_pid, 15000).has_value());

  start({doc("two_pages.docx").string()});
  ASSERT_TRUE(shown());
  ASSERT_TRUE(page_shown(img));
  EXPECT_TRUE(settled(1));
  const pid_t first = offices().front();
  // The next document: its office is prepared while the dialog is open,
  // the first one ends and is reaped, and again nothing waits in reserve.
  ASSERT_TRUE(open_with_dialog(odd_doc()));
  ASSERT_TRUE(wait_until([&] {
    auto s = showing();
    return s && s->url.find("%E6%95%99%E6%A1%88") != std::string::npos;  // 教案
  }, 40000));
  EXPECT_TRUE(settled(1));
  const std::vector<pid_t> now = offices();
  EXPECT_TRUE(std::find(now.begin(), now.end(), first) == now.end());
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
  expect_page_top_at_frame_top(img);
}

TEST_F(PagewellWriterX11, AStoppedOfficeHoldsUpNeitherRefreshNorExit) {
  start({doc("two_pages.docx").string()});
  ASSERT_TRUE(shown());
  Image img;
  ASSERT_TRUE(page_shown(img));
  auto shown_now = showing();
  ASSERT_TRUE(shown_now);
  ASSERT_TRUE(office::test::stop_process(shown_now->office));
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
  // 25 ticks of 80 ms (the office starts and loads the document meanwhile,
  // out of sight), then the page.
  EXPECT_GE(Clock::now() - copied, std::chrono::milliseconds(1900));
  expect_page_top_at_frame_top(img);
  auto s = showing();
  ASSERT_TRUE(s);
  EXPECT_NE(s->url.find("JXSC.docx"), std::string::npos) << s->url;
}

}  // namespace
