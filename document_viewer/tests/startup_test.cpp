// Start-up states, the two timers and exit of the document viewer.
#include <gtest/gtest.h>

#include <functional>

#include "common/conversions.h"

#include "viewer_harness.h"

namespace document_viewer::testing {
namespace {

TEST(ViewerStartup, NoArgumentAndNoDesktopFileShowsThePrompt) {
  Viewer v;
  v.start();
  ASSERT_TRUE(v.loaded());
  Form1& f = v.f();
  EXPECT_TRUE(v.view().visible());
  EXPECT_EQ(v.view().caption(), "Leafwell");
  EXPECT_EQ(v.view().view_spec().border, platform::Border::None);
  EXPECT_EQ(v.view().view_spec().management, platform::WindowManagement::Bypass);
  // 10740 x 5655 twips, centred on the 1366 x 768 screen.
  EXPECT_EQ(v.view().geometry(), (platform::RectPx{325, 196, 716, 377}));
  EXPECT_EQ(f.BackColor(), 0x80000005u);
  EXPECT_EQ(f.Label4.Caption(), "请打开您要查阅的WORD教学素材文件！");
  EXPECT_DOUBLE_EQ(f.Label4.Top(), 600);
  EXPECT_TRUE(f.Label4.Visible());
  EXPECT_TRUE(f.Frame1.Visible());
  EXPECT_TRUE(f.Image1.Visible());
  EXPECT_FALSE(f.Frame2.Visible());
  EXPECT_EQ(v.enabled(), "1001000");
  EXPECT_EQ(f.Command5.Caption(), "放大窗口");
  EXPECT_TRUE(f.Timer1.Enabled());
  EXPECT_FALSE(f.Timer2.Enabled());
  EXPECT_EQ(f.DesktopDir, v.sim.desktop_folder());
  EXPECT_EQ(f.CmdLine, "");
  EXPECT_EQ(f.WordLoaded, "NO");
  EXPECT_TRUE(v.word.calls().empty());
  EXPECT_TRUE(v.sim.message_boxes.empty());
  // Hidden, the prompt set, shown again.
  const auto shows = v.sim.calls_of("show");
  ASSERT_FALSE(shows.empty());
}

TEST(ViewerStartup, TheDesignValuesOfTheWindow) {
  Viewer v;
  v.start();
  Form1& f = v.f();
  struct Box {
    const runtime::Control& c;
    double l, t, w, h;
  } boxes[] = {
      {f.Picture2, 0, 0, 12240, 420},   {f.Image2, 60, 15, 320, 320},     {f.Label6, 480, 90, 6975, 255},
      {f.Frame2, 120, 420, 10500, 4765}, {f.Picture1, 0, 8000, 18000, 4770}, {f.Frame1, 840, 1260, 8655, 1365},
      {f.Label2, 360, 390, 8415, 330},  {f.Label5, 360, 840, 8535, 285},   {f.Image1, 120, 2530, 10500, 2655},
      {f.Label1, 120, 5310, 6855, 375}, {f.Label3, -90, 5190, 12600, 460}, {f.Label7, 15, 420, 90, 4800},
      {f.Label8, 10635, 420, 90, 4800}, {f.Command4, 3480, 5250, 600, 345}, {f.Command2, 4300, 5250, 600, 345},
      {f.Command3, 5120, 5250, 600, 345}, {f.Command1, 5940, 5250, 600, 345}, {f.Command5, 6760, 5250, 1020, 345},
      {f.Command7, 8000, 5250, 1020, 345}, {f.Command8, 9240, 5250, 1020, 345},
  };
  for (const Box& b : boxes) {
    EXPECT_DOUBLE_EQ(b.c.Left(), b.l) << b.c.Name();
    EXPECT_DOUBLE_EQ(b.c.Top(), b.t) << b.c.Name();
    EXPECT_DOUBLE_EQ(b.c.Width(), b.w) << b.c.Name();
    EXPECT_DOUBLE_EQ(b.c.Height(), b.h) << b.c.Name();
  }
  EXPECT_EQ(f.Label6.Caption(), "Leafscope");
  EXPECT_EQ(f.Frame1.Caption(), "温馨提示：");
  EXPECT_EQ(f.Label1.Caption(), "请在窗口中滚动鼠标前后翻页");
  EXPECT_EQ(f.Label3.Caption(), "   ");
  EXPECT_EQ(f.Label3.BackColor(), 0x80000000u);
  EXPECT_EQ(f.Label4.ForeColor(), 0x00FF0000u);
  EXPECT_EQ(f.Label4.Font(), (platform::FontSpec{"宋体", 12, true}));
  EXPECT_EQ(f.Picture1.BackColor(), 0x00FFFFFFu);
  EXPECT_EQ(f.Picture1.Container(), &f.Frame2);
  EXPECT_EQ(f.Label6.Container(), &f.Picture2);
  EXPECT_EQ(f.Label2.Container(), &f.Frame1);
  struct Segment {
    const runtime::Line& line;
    double x1, y1, x2, y2;
  } lines[] = {{f.Line1, 120, 5190, 10620, 5190}, {f.Line2, 105, 420, 105, 5190}, {f.Line3, 10620, 420, 10620, 5190},
               {f.Line4, 0, 420, 0, 7000},        {f.Line5, 10725, 420, 10725, 7000}, {f.Line6, 0, 5640, 12240, 5640}};
  for (const Segment& s : lines) {
    EXPECT_EQ(s.line.BorderColor(), 0x00808080u) << s.line.Name();
    EXPECT_DOUBLE_EQ(s.line.X1(), s.x1) << s.line.Name();
    EXPECT_DOUBLE_EQ(s.line.Y1(), s.y1) << s.line.Name();
    EXPECT_DOUBLE_EQ(s.line.X2(), s.x2) << s.line.Name();
    EXPECT_DOUBLE_EQ(s.line.Y2(), s.y2) << s.line.Name();
  }
  EXPECT_EQ(f.Timer1.Interval(), 80);
  EXPECT_EQ(f.Timer2.Interval(), 200);
}

struct StartCase {
  const char* name;
  const char* command_line;
  bool command_file_exists;
  enum { None, Normal, Hidden } desktop;
  bool loading;
  const char* opened;  // what Timer2 opens, "" for nothing
};

TEST(ViewerStartup, StatesAndTheDelayedOpening) {
  const StartCase cases[] = {
      {"nothing", "", false, StartCase::None, false, ""},
      {"command line", "  /docs/a b.docx  ", true, StartCase::None, true, "/docs/a b.docx"},
      {"command line naming no file", "/docs/missing.docx", false, StartCase::None, true, ""},
      {"no file on the line, desktop file", "/docs/missing.docx", false, StartCase::Normal, true, "desktop"},
      {"command line wins over the desktop file", "/docs/a.docx", true, StartCase::Normal, true, "/docs/a.docx"},
      {"desktop file", "", false, StartCase::Normal, true, "desktop"},
      {"hidden desktop file", "", false, StartCase::Hidden, true, ""},
  };
  for (const StartCase& c : cases) {
    SCOPED_TRACE(c.name);
    Viewer v;
    if (c.command_file_exists) v.sim.add_file(common::Trim(c.command_line));
    if (c.desktop == StartCase::Normal) v.sim.add_file(v.desktop_file());
    if (c.desktop == StartCase::Hidden) v.sim.add_hidden_file(v.desktop_file());
    v.start(c.command_line);
    Form1& f = v.f();
    EXPECT_EQ(f.Frame1.Visible(), !c.loading);
    EXPECT_EQ(f.Image1.Visible(), !c.loading);
    EXPECT_EQ(f.Timer2.Enabled(), c.loading);
    EXPECT_EQ(f.Timer1.Enabled(), !c.loading);
    if (!c.loading) continue;
    EXPECT_EQ(f.Label4.Caption(), "正在载入文件，请稍候…");
    EXPECT_DOUBLE_EQ(f.Label4.Top(), 2580);
    EXPECT_EQ(v.enabled(), "0000000");
    EXPECT_TRUE(v.view().visible());

    // Four ticks: still waiting.
    v.sim.advance(4 * kTimer2Ms);
    EXPECT_EQ(v.word.instances_started(), 0);
    EXPECT_EQ(v.enabled(), "0000000");
    // The fifth tick, about one second after start-up.
    v.sim.advance(kTimer2Ms);
    const std::string expected = std::string(c.opened) == "desktop" ? v.desktop_file() : c.opened;
    // A file named on the command line that is not there is said (once),
    // whatever opens then.
    const bool named_missing = !std::string(c.command_line).empty() && !c.command_file_exists;
    ASSERT_EQ(v.sim.message_boxes.size(), named_missing ? 1u : 0u);
    if (named_missing)
      EXPECT_EQ(v.sim.message_boxes[0].text, "　　对不起，找不到文件“" + std::string(c.command_line) + "”，请重新打开！");
    if (expected.empty()) {
      // Nothing to open: the prompt, not the loading line for ever.
      EXPECT_EQ(v.word.instances_started(), 0);
      EXPECT_EQ(f.Label4.Caption(), "请打开您要查阅的WORD教学素材文件！");
      EXPECT_DOUBLE_EQ(f.Label4.Top(), 600);
      EXPECT_TRUE(f.Frame1.Visible());
      EXPECT_TRUE(f.Image1.Visible());
      EXPECT_EQ(v.enabled(), "1001000");
    } else {
      ASSERT_EQ(v.word.instances_started(), 1);
      EXPECT_EQ(v.word.instance(1).documents.at(0).path, expected);
      EXPECT_EQ(f.DocPath, expected);
      EXPECT_EQ(f.WordLoaded, "YES");
      EXPECT_EQ(v.enabled(), "1111111");
      // The word processor was told a second ahead, and the page given the
      // keyboard once it showed.
      EXPECT_EQ(v.word.hint_log(), (std::vector<std::string>{"instance", "document " + expected + " " +
                                                                              std::to_string(f.Picture1.hWnd())}));
      EXPECT_EQ(v.word.call_texts(1).back(), "activate()");
    }
    EXPECT_EQ(f.DelayDone, 1);
    EXPECT_TRUE(f.Timer1.Enabled());
    EXPECT_FALSE(f.Timer2.Enabled());
    // Timer1 counts normal files only: a hidden desktop file is never opened.
    v.ticks1(60);
    EXPECT_EQ(v.word.instances_started(), expected.empty() ? 0 : 1);
  }
}

TEST(ViewerStartup, ASecondInstanceEndsSilently) {
  Viewer v;
  v.sim.set_previous_instance(true);
  v.sim.add_file(v.desktop_file());
  v.start();
  EXPECT_TRUE(v.session.ended());
  EXPECT_FALSE(v.loaded());
  EXPECT_TRUE(v.sim.calls_of("show").empty());
  EXPECT_TRUE(v.sim.message_boxes.empty());
  EXPECT_TRUE(v.word.calls().empty());
}

// ------------------------------------------------------------------ Timer1

TEST(ViewerTimer1, OpensTheDesktopFileOnTheTwentyFifthTickWithItPresent) {
  Viewer v;
  v.start();
  v.ticks1(30);
  EXPECT_EQ(v.word.instances_started(), 0);
  // Present for ten ticks, away for twenty, then back: the count goes on.
  v.sim.add_file(v.desktop_file());
  v.ticks1(10);
  v.sim.remove_file(v.desktop_file());
  v.ticks1(20);
  EXPECT_EQ(v.f().AutoTicks, 10);
  v.sim.add_file(v.desktop_file());
  v.ticks1(14);
  EXPECT_EQ(v.f().AutoTicks, 24);
  EXPECT_EQ(v.word.instances_started(), 0);
  v.ticks1(1);
  ASSERT_EQ(v.word.instances_started(), 1);
  Form1& f = v.f();
  EXPECT_EQ(f.AutoTicks, -100);
  EXPECT_EQ(f.DocPath, v.desktop_file());
  EXPECT_FALSE(f.Frame1.Visible());
  EXPECT_FALSE(f.Image1.Visible());
  EXPECT_EQ(f.ZoomPct, 102);
  EXPECT_DOUBLE_EQ(f.Picture1.Height(), 8105);
  EXPECT_EQ(v.enabled(), "1111111");

  // Never a second time in this run, not even once the document is closed.
  v.session.dispatch([&] { f.CloseDocument(); });
  EXPECT_EQ(f.WordLoaded, "NO");
  v.ticks1(200);
  EXPECT_EQ(v.word.instances_started(), 1);
}

TEST(ViewerTimer1, AWordProcessorIsPreparedOnlyWhileAnOpeningIsComing) {
  Viewer v;
  v.start();
  const std::string parent = std::to_string(v.f().Picture1.hWnd());
  EXPECT_TRUE(v.word.hint_log().empty());
  // The desktop file appears: it opens in about 2 s.  It goes again before
  // that: the prepared word processor may go too.  It comes back.
  v.sim.add_file(v.desktop_file());
  v.ticks1(10);
  v.sim.remove_file(v.desktop_file());
  v.ticks1(10);
  v.sim.add_file(v.desktop_file());
  v.ticks1(20);
  const std::string hint = "document " + v.desktop_file() + " " + parent;
  EXPECT_EQ(v.word.hint_log(), (std::vector<std::string>{hint, "none", hint}));
  ASSERT_EQ(v.word.instances_started(), 1);
  // With the page shown nothing is kept in reserve; 打开 prepares one while
  // the teacher chooses.
  v.ticks1(100);
  EXPECT_EQ(v.word.hints(), 3);
  v.open_with_button("/docs/b.docx");
  EXPECT_EQ(v.word.hint_log().back(), "document  " + parent);
  EXPECT_EQ(v.word.hints(), 4);
}

TEST(ViewerTimer1, TheAutomaticOpeningUsesTheCurrentSize) {
  Viewer v;
  // The prompt, then the window enlarged (the button is off in the prompt:
  // its handler is run directly).
  v.start();
  v.session.dispatch([&] { v.f().Command5_Click(); });
  ASSERT_EQ(v.f().SizeState, 1);
  v.sim.add_file(v.desktop_file());
  v.ticks1(25);
  ASSERT_EQ(v.word.instances_started(), 1);
  EXPECT_DOUBLE_EQ(v.f().Picture1.Height(), 8985);
  EXPECT_DOUBLE_EQ(v.f().Frame2.Height(), 5740);
  EXPECT_DOUBLE_EQ(v.f().Frame2.Width(), 12000);
  EXPECT_EQ(v.f().ZoomPct, 116);
}

TEST(ViewerTimer1, TopmostEverySeventyFiveTicks) {
  Viewer v;
  v.start();
  v.sim.clear_calls();
  v.ticks1(74);
  EXPECT_EQ(v.topmost_calls(), 0);
  v.ticks1(1);
  EXPECT_EQ(v.topmost_calls(), 1);
  v.ticks1(75);
  EXPECT_EQ(v.topmost_calls(), 2);
  // Position and size stay.
  EXPECT_EQ(v.view().geometry(), (platform::RectPx{325, 196, 716, 377}));
}

TEST(ViewerTimer1, PullsTheWindowBackWithinReach) {
  struct Case {
    double left, top, want_left, want_top;
  } cases[] = {
      {-20000, 3000, 240 - 10740, 3000},       // at least 240 twips stay at the left edge
      {-10500, 3000, -10500, 3000},            // exactly 240 visible: left alone
      {25000, 3000, 20490 - 240, 3000},        // and at the right edge
      {20490 - 270, 3000, 20490 - 270, 3000},  // a parked window stays
      {4000, -9000, 4000, 480 - 5655},         // 480 below the top edge
      {4000, 15000, 4000, 11520 - 870},        // top 870 above the bottom edge
      {-20000, -9000, 240 - 10740, 480 - 5655},
  };
  for (const Case& c : cases) {
    Viewer v;
    v.start();
    v.session.dispatch([&] { v.f().Move(c.left, c.top); });
    v.ticks1(1);
    EXPECT_DOUBLE_EQ(v.f().Left(), c.want_left) << c.left << "," << c.top;
    EXPECT_DOUBLE_EQ(v.f().Top(), c.want_top) << c.left << "," << c.top;
  }
}

TEST(ViewerTimer1, RefreshesEveryFortyOneTicksWhileADocumentIsShown) {
  Viewer v;
  v.start();
  v.ticks1(100);
  EXPECT_EQ(v.count_ops("screen_refresh"), 0);
  v.word.clear_calls();
  // A document opened by 打开.
  v.open_with_button("/docs/a.docx");
  ASSERT_EQ(v.f().WordLoaded, "YES");
  v.ticks1(1);  // the count had passed 40 long ago: refresh at once
  EXPECT_EQ(v.count_ops("screen_refresh"), 1);
  v.ticks1(40);
  EXPECT_EQ(v.count_ops("screen_refresh"), 1);
  v.ticks1(1);
  EXPECT_EQ(v.count_ops("screen_refresh"), 2);
}

TEST(ViewerTimer1, RefreshTicksStaysAtItsLimitAndTheViewerRuns) {
  Viewer v;
  v.start();
  v.f().RefreshTicks = 32760;
  v.ticks1(20);
  EXPECT_EQ(v.f().RefreshTicks, 32767);
  EXPECT_FALSE(v.session.ended());
  // About 44 minutes without a document, then the desktop file appears: the
  // first refresh follows on the tick after the opening.
  v.sim.add_file(v.desktop_file());
  v.ticks1(25);
  ASSERT_EQ(v.f().WordLoaded, "YES");
  EXPECT_EQ(v.count_ops("screen_refresh"), 0);
  v.ticks1(1);
  EXPECT_EQ(v.count_ops("screen_refresh"), 1);
  EXPECT_EQ(v.f().RefreshTicks, 0);
}

TEST(ViewerTimer1, AWordProcessorThatStopsAnsweringCostsOneDeadline) {
  Viewer v;
  v.start_with_document();
  v.word.stop_answering();
  v.ticks1(41 * 5);
  EXPECT_GE(v.count_ops("screen_refresh"), 4);
  EXPECT_EQ(v.word.waited_ms(), office::kWordCallDeadlineMs);
  EXPECT_FALSE(v.session.ended());
  EXPECT_TRUE(v.f().Timer1.Enabled());
}

// ------------------------------------------------------------------ exit

TEST(ViewerExit, FromEveryStateItIsEnabledIn) {
  struct Case {
    const char* name;
    std::function<void(Viewer&)> reach;
    std::vector<std::string> word_calls;  // of instance 1 during exit
  };
  const std::string doc = "/docs/lesson.docx";
  const std::vector<std::string> closing = {
      "set_window_display(HorizontalScrollBar,true)", "set_window_display(VerticalScrollBar,true)",
      "set_window_display(VerticalRuler,true)", "set_window_display(RightRuler,true)",
      "close_document(\"" + doc + "\",false)", "document_count()", "quit()"};
  Case cases[] = {
      {"prompt", [](Viewer& v) { v.start(); }, {}},
      {"no file on the command line", [](Viewer& v) { v.start("/docs/missing.docx"); v.sim.advance(1000); }, {}},
      {"document shown", [&](Viewer& v) { v.start_with_document(doc); }, closing},
      {"enlarged with a document", [&](Viewer& v) { v.start_with_document(doc); v.click(v.f().Command5); }, closing},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    Viewer v;
    c.reach(v);
    ASSERT_TRUE(v.f().Command1.Enabled());
    v.word.clear_calls();
    v.sim.clear_calls();
    v.click(v.f().Command1);
    EXPECT_TRUE(v.session.ended());
    EXPECT_FALSE(v.loaded());
    EXPECT_EQ(v.word.call_texts(), c.word_calls);
    EXPECT_EQ(v.word.instances_running(), 0);
    // Out of the top band, then hidden (the click's own focus aside).
    std::vector<std::string> window_ops;
    for (const auto& call : v.sim.calls) {
      if (call.op != "activate" && call.op != "cursor") window_ops.push_back(call.op);
    }
    ASSERT_GE(window_ops.size(), 2u);
    EXPECT_EQ(window_ops[0], "not-topmost");
    EXPECT_EQ(window_ops[1], "hide");
  }
}

TEST(ViewerExit, EndsWhenEveryWordProcessorCallFails) {
  Viewer v;
  v.start_with_document();
  v.word.fail_every_call();
  v.word.clear_calls();
  v.click(v.f().Command1);
  EXPECT_TRUE(v.session.ended());
  // Every step was still tried.
  EXPECT_EQ(v.word.ops(), (std::vector<std::string>{"set_window_display", "set_window_display", "set_window_display",
                                                    "set_window_display", "close_document", "document_count",
                                                    "quit"}));
}

TEST(ViewerExit, EndsWhenTheWordProcessorDoesNotAnswer) {
  Viewer v;
  v.start_with_document();
  v.word.stop_answering();
  v.click(v.f().Command1);
  EXPECT_TRUE(v.session.ended());
  EXPECT_EQ(v.word.waited_ms(), office::kWordCallDeadlineMs);
}

TEST(ViewerExit, IsDisabledWhileLoadingAtStartUp) {
  Viewer v;
  v.sim.add_file(v.desktop_file());
  v.start();
  v.click(v.f().Command1);
  EXPECT_FALSE(v.session.ended());
}

}  // namespace
}  // namespace document_viewer::testing
