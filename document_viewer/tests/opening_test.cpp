// Opening a document into the frame (the two opening procedures, the open
// button, the screen-width table) and closing it.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "viewer_harness.h"

namespace document_viewer::testing {
namespace {

std::vector<std::string> opening_calls(const std::string& path, office::NativeWindowId window,
                                       office::NativeWindowId parent) {
  return {"new_instance()",
          "set_visible(true)",
          "set_window_state(0)",
          "set_display_alerts(0)",
          "set_navigation_pane_visible(false)",
          "set_width_pt(1024)",
          "set_height_pt(620)",
          "set_top_pt(0)",
          "set_left_pt(0)",
          "find_main_window(First)",
          "host_main_window(" + std::to_string(window) + "," + std::to_string(parent) + ")",
          "set_visible(true)",
          "set_frame_area(3600,3280,10500,4765)",
          "open_document(\"" + path + "\",1)",
          "set_window_display(VerticalRuler,false)",
          "left_pt()",
          "set_zoom_percent(102)",
          "go_to(Instance,1,2,omitted,\"1\")",
          "go_to(Instance,1,1,omitted,\"0\")",
          "go_to(Global,3,1,1,\"\")"};
}

TEST(ViewerOpening, TheNormalOpeningCallsTheWordProcessorInOrder) {
  Viewer v;
  v.start_with_document("/docs/lesson.docx");
  Form1& f = v.f();
  ASSERT_EQ(v.word.instances_started(), 1);
  const office::NativeWindowId parent = f.Picture1.hWnd();
  EXPECT_NE(parent, 0u);
  // The opening's calls, then the keyboard to the page once it shows.
  auto want = opening_calls("/docs/lesson.docx", v.word.instance(1).main_window, parent);
  want.push_back("activate()");
  EXPECT_EQ(v.word.call_texts(1), want);
  EXPECT_EQ(v.word.instance(1).hosted_in, parent);
  EXPECT_EQ(f.WordWnd, v.word.instance(1).main_window);
  ASSERT_TRUE(f.WordDoc.has_value());
  EXPECT_EQ(f.WordDoc->path, "/docs/lesson.docx");
}

TEST(ViewerOpening, TheFrameShowsOnlyThePageAfterAnOpening) {
  Viewer v;
  v.start_with_document();
  Form1& f = v.f();
  EXPECT_EQ(f.WordLoaded, "YES");
  EXPECT_EQ(f.AutoTicks, -100);
  EXPECT_EQ(f.ZoomPct, 102);
  EXPECT_EQ(f.FrameShift, -3600);  // a 1366-pixel screen
  EXPECT_TRUE(f.Frame2.Visible());
  EXPECT_DOUBLE_EQ(f.Frame2.Left(), 120);
  EXPECT_DOUBLE_EQ(f.Frame2.Top(), 240);
  EXPECT_DOUBLE_EQ(f.Frame2.Width(), 10500);
  EXPECT_DOUBLE_EQ(f.Frame2.Height(), 4945);
  EXPECT_DOUBLE_EQ(f.Picture1.Height(), 8105);
  EXPECT_DOUBLE_EQ(f.Picture1.Top(), -3100);
  EXPECT_DOUBLE_EQ(f.Picture1.Left(), -3600);
  EXPECT_TRUE(f.Picture1.Visible());
  EXPECT_FALSE(f.Frame1.Visible());
  EXPECT_FALSE(f.Image1.Visible());
  EXPECT_FALSE(f.Label4.Visible());
  EXPECT_FALSE(f.Label7.Visible());
  EXPECT_FALSE(f.Label8.Visible());
  EXPECT_EQ(f.BackColor(), 0x80000000u);
  // The native window follows the picture box: 3100 twips above the frame's
  // top, shifted left by the frame shift.
  const auto& children = v.view().children();
  ASSERT_EQ(children.size(), 1u);
  const auto& child = children.begin()->second;
  EXPECT_TRUE(child.visible);
  EXPECT_EQ(child.rect, (platform::RectPx{-232, -191, 1200, 541}));
}

TEST(ViewerOpening, TheReportedLeftShiftsThePage) {
  Viewer v;
  v.sim.add_file("/docs/a.docx");
  v.start("/docs/a.docx");
  // The instance reports its window 4 points in from the hosting window.
  v.word.set_reported_left_pt(1, 4);
  v.sim.advance(1000);
  EXPECT_DOUBLE_EQ(v.f().Picture1.Left(), -3600 - 60);
}

TEST(ViewerOpening, TheScreenWidthTableRowByRow) {
  struct Row {
    int width_px;
    std::optional<std::int16_t> normal, enlarged;
  } rows[] = {
      {1600, 0, -90},         {1440, -2520, -1800}, {1366, -3600, -2700}, {1280, -3750, -2700},
      {1024, -2100, -1200},   {800, 1800, 1800},    {1920, std::nullopt, std::nullopt},
      {1365, std::nullopt, std::nullopt},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.width_px);
    EXPECT_EQ(frame_shift_for(r.width_px * 15.0, false), r.normal);
    EXPECT_EQ(frame_shift_for(r.width_px * 15.0, true), r.enlarged);

    // Through both openings, from a previous value of 77 that only a width
    // outside the table keeps.
    for (bool large : {false, true}) {
      Viewer v;
      v.sim.set_screen_px(r.width_px, 1080);
      v.start();
      v.f().FrameShift = 77;
      v.word.set_reported_left_pt(1, 2);
      v.session.dispatch([&] {
        if (large) {
          v.f().OpenDocLarge("/docs/a.docx");
        } else {
          v.f().OpenDocNormal("/docs/a.docx");
        }
      });
      const std::int16_t want = (large ? r.enlarged : r.normal).value_or(77);
      EXPECT_EQ(v.f().FrameShift, want) << (large ? "large" : "normal");
      EXPECT_DOUBLE_EQ(v.f().Picture1.Left(), want - 30) << (large ? "large" : "normal");
    }
  }
}

TEST(ViewerOpening, TheLargeOpeningDiffersAsItsTableSays) {
  Viewer v;
  v.start();
  v.session.dispatch([&] { v.f().OpenDocLarge("/docs/a.docx"); });
  Form1& f = v.f();
  EXPECT_DOUBLE_EQ(f.Picture1.Height(), 8985);
  EXPECT_DOUBLE_EQ(f.Frame2.Height(), 5740);
  EXPECT_DOUBLE_EQ(f.Frame2.Width(), 12000);
  EXPECT_EQ(f.FrameShift, -2700);
  EXPECT_EQ(f.ZoomPct, 116);
  EXPECT_DOUBLE_EQ(f.Picture1.Left(), -2700);
  auto calls = v.word.call_texts(1);
  auto want = opening_calls("/docs/a.docx", v.word.instance(1).main_window, f.Picture1.hWnd());
  std::replace(want.begin(), want.end(), std::string("set_zoom_percent(102)"), std::string("set_zoom_percent(116)"));
  // The enlarged frame, 12000 x (240 + 5740 - 420) twips, from the shifted
  // picture box's left.
  std::replace(want.begin(), want.end(), std::string("set_frame_area(3600,3280,10500,4765)"),
               std::string("set_frame_area(2700,3280,12000,5560)"));
  EXPECT_EQ(calls, want);
}

TEST(ViewerOpening, ZoomAfterAnyOpeningIs102Or116) {
  Viewer v;
  v.start_with_document("/docs/a.docx");
  for (int i = 0; i < 5; ++i) v.click(v.f().Command7);
  ASSERT_EQ(v.f().ZoomPct, 92);
  v.open_with_button("/docs/b.docx");
  EXPECT_EQ(v.f().ZoomPct, 102);
  v.click(v.f().Command8);
  v.click(v.f().Command5);  // enlarged: 116
  v.click(v.f().Command8);
  v.open_with_button("/docs/c.docx");
  EXPECT_EQ(v.f().ZoomPct, 116);
  EXPECT_EQ(v.word.instance(3).zoom_percent, 116);
}

// ------------------------------------------------------------------ the open button

TEST(ViewerOpenButton, ClosesTheOldDocumentAndItsInstanceBeforeTheNewOneStarts) {
  Viewer v;
  v.start();
  v.open_with_button("/docs/a.docx");
  ASSERT_EQ(v.sim.file_dialogs.size(), 1u);
  EXPECT_EQ(v.sim.file_dialogs[0].filter, "WordFile(*.docx;*.doc)|*.docx;*.doc");
  EXPECT_EQ(v.sim.file_dialogs[0].init_dir, v.sim.desktop_folder());
  ASSERT_EQ(v.word.instances_started(), 1);
  EXPECT_EQ(v.f().DocPath, "/docs/a.docx");

  v.word.clear_calls();
  v.open_with_button("/docs/b.docx");
  const auto calls = v.word.calls();
  ASSERT_GE(calls.size(), 4u);
  EXPECT_EQ(calls[0].text(), "close_document(\"/docs/a.docx\",false)");
  EXPECT_EQ(calls[1].text(), "document_count()");
  EXPECT_EQ(calls[2].text(), "quit()");
  EXPECT_EQ(calls[0].instance, 1);
  EXPECT_EQ(calls[2].instance, 1);
  EXPECT_EQ(calls[3].text(), "new_instance()");
  EXPECT_EQ(calls[3].instance, 2);
  EXPECT_FALSE(v.word.instance(1).running);
  EXPECT_EQ(v.word.instances_running(), 1);
  EXPECT_EQ(v.f().DocPath, "/docs/b.docx");
  EXPECT_EQ(v.f().WordLoaded, "YES");
  EXPECT_EQ(v.enabled(), "1111111");
  EXPECT_FALSE(v.f().Label4.Visible());
  EXPECT_TRUE(v.f().Timer1.Enabled());
}

TEST(ViewerOpenButton, AnInstanceThatStillHoldsADocumentIsNotQuit) {
  Viewer v;
  v.start_with_document("/docs/a.docx");
  // Something else opened a second document in the same instance.
  v.session.dispatch([&] { v.f().WordApp->open_document("/docs/other.docx", office::ConfirmConversions::Yes); });
  v.word.clear_calls();
  v.open_with_button("/docs/b.docx");
  EXPECT_EQ(v.count_ops("quit"), 0);
  EXPECT_TRUE(v.word.instance(1).running);
}

TEST(ViewerOpenButton, CancelOrTheSameFileDoesNothingButResumesTheTimer) {
  for (const char* answer : {"", "/docs/a.docx"}) {
    SCOPED_TRACE(answer);
    Viewer v;
    v.start_with_document("/docs/a.docx");
    v.word.clear_calls();
    v.sim.clear_calls();
    v.open_with_button(answer);
    EXPECT_TRUE(v.word.calls().empty());
    // The word processor started for the dialog may go.
    EXPECT_EQ(v.word.hint_log().back(), "none");
    EXPECT_TRUE(v.f().Timer1.Enabled());
    EXPECT_EQ(v.sim.calls_of("not-topmost").size(), 1u);
    EXPECT_EQ(v.topmost_calls(), 1);
    EXPECT_EQ(v.f().DocPath, "/docs/a.docx");
  }
}

TEST(ViewerOpenButton, CorrectsThePageForAWindowThatIsNotCentred) {
  Viewer v;
  v.start();
  v.session.dispatch([&] { v.f().Left(v.f().Left() + 400); });
  v.open_with_button("/docs/a.docx");
  EXPECT_DOUBLE_EQ(v.f().Picture1.Left(), -3600 + 0.75 * 400);
  // The page itself stays at the frame's left edge.
  EXPECT_DOUBLE_EQ(v.word.instance(1).frame_area.left, 3600 - 0.75 * 400);
}

// ------------------------------------------------------------------ failures

TEST(ViewerOpening, NoWindowInTheNormalOpeningEndsTheProgramWithItsNotice) {
  struct Case {
    const char* name;
    std::function<void(office::SimulatedWordProcessors&)> script;
    int instances;
  } cases[] = {
      {"no window", [](office::SimulatedWordProcessors& w) { w.find_no_window(); }, 1},
      {"no instance", [](office::SimulatedWordProcessors& w) { w.fail("new_instance"); }, 0},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    Viewer v;
    c.script(v.word);
    v.start_with_document("/docs/a.docx");
    ASSERT_EQ(v.sim.message_boxes.size(), 1u);
    const auto& box = v.sim.message_boxes[0];
    EXPECT_EQ(box.text, "　　对不起，当前计算机中安装的Word没有成功激活，程序将自动终止！");
    EXPECT_EQ(box.title, "Pagewell");
    EXPECT_EQ(box.buttons, platform::MessageButtons::Ok);
    EXPECT_EQ(box.modality, platform::Modality::Application);
    EXPECT_TRUE(v.session.ended());
    EXPECT_EQ(v.word.instances_started(), c.instances);
    EXPECT_EQ(v.count_ops("open_document"), 0);
    EXPECT_EQ(v.count_ops("find_main_window"), c.instances == 0 ? 0 : 2);
  }
}

TEST(ViewerOpening, AWindowFoundOnTheSecondSearchOpensNormally) {
  Viewer v;
  v.word.find_window_on_second_search();
  v.start_with_document("/docs/a.docx");
  EXPECT_TRUE(v.sim.message_boxes.empty());
  EXPECT_EQ(v.count_ops("find_main_window"), 2);
  EXPECT_EQ(v.word.instance(1).hosted_in, v.f().Picture1.hWnd());
  EXPECT_EQ(v.f().WordLoaded, "YES");
}

TEST(ViewerOpening, NoWindowInTheLargeOpeningGoesOnSilently) {
  Viewer v;
  v.word.find_no_window();
  v.start();
  v.session.dispatch([&] { v.f().OpenDocLarge("/docs/a.docx"); });
  EXPECT_TRUE(v.sim.message_boxes.empty());
  EXPECT_FALSE(v.session.ended());
  const auto calls = v.word.call_texts(1);
  EXPECT_NE(std::find(calls.begin(), calls.end(),
                      "host_main_window(0," + std::to_string(v.f().Picture1.hWnd()) + ")"),
            calls.end());
  EXPECT_EQ(v.count_ops("open_document"), 1);
  EXPECT_EQ(v.f().WordLoaded, "YES");
  EXPECT_DOUBLE_EQ(v.f().Frame2.Top(), 240);
}

TEST(ViewerOpening, FailingStepsAreSkippedAndTheLayoutFinishes) {
  const char* ops[] = {"set_visible",   "set_navigation_pane_visible", "set_width_pt", "host_main_window",
                       "set_frame_area", "set_window_display", "left_pt", "set_zoom_percent", "go_to"};
  for (const char* op : ops) {
    SCOPED_TRACE(op);
    Viewer v;
    v.word.fail(op);
    v.start_with_document("/docs/a.docx");
    Form1& f = v.f();
    EXPECT_FALSE(v.session.ended());
    EXPECT_EQ(f.WordLoaded, "YES");
    EXPECT_DOUBLE_EQ(f.Frame2.Top(), 240);
    EXPECT_DOUBLE_EQ(f.Picture1.Top(), -3100);
    EXPECT_EQ(f.BackColor(), 0x80000000u);
    EXPECT_EQ(v.count_ops("go_to"), 3);
    EXPECT_EQ(v.enabled(), "1111111");
  }
}

TEST(ViewerOpening, ADocumentThatDoesNotOpenIsSaidAndThePromptReturns) {
  using office::WordProcessorErrorKind;
  const struct {
    WordProcessorErrorKind why;
    const char* notice;
  } reasons[] = {
      {WordProcessorErrorKind::FileNotFound, "　　对不起，找不到文件“/docs/x.docx”，请重新打开！"},
      {WordProcessorErrorKind::PasswordProtected, "　　对不起，文件“/docs/x.docx”设有打开密码，本程序无法打开！"},
      {WordProcessorErrorKind::Damaged, "　　对不起，文件“/docs/x.docx”已损坏或内容不完整，无法打开！"},
      {WordProcessorErrorKind::NotADocument, "　　对不起，文件“/docs/x.docx”不是WORD文档，无法打开！"},
      {WordProcessorErrorKind::Gone, "　　对不起，文件“/docs/x.docx”没有成功打开，请重新打开！"},
  };
  enum class Route { StartUp, OpenButton, DesktopFile };
  for (Route route : {Route::StartUp, Route::OpenButton, Route::DesktopFile}) {
    for (const auto& r : reasons) {
      SCOPED_TRACE(std::string(r.notice) + " route " + std::to_string(static_cast<int>(route)));
      Viewer v;
      const std::string path = route == Route::DesktopFile ? v.desktop_file() : "/docs/x.docx";
      v.word.cannot_open(path, r.why);
      if (route == Route::StartUp) {
        v.start_with_document(path);
      } else if (route == Route::OpenButton) {
        v.start_with_document("/docs/a.docx");
        v.open_with_button(path);
      } else {
        v.start();
        v.sim.add_file(path);
        v.ticks1(25);
      }
      Form1& f = v.f();
      const int instance = v.word.instances_started();
      ASSERT_GE(instance, 1);
      ASSERT_EQ(v.sim.message_boxes.size(), 1u);
      std::string want = r.notice;
      want.replace(want.find("/docs/x.docx"), 12, path);
      EXPECT_EQ(v.sim.message_boxes[0].text, want);
      EXPECT_EQ(v.sim.message_boxes[0].title, kProgramTitle);
      // The instance has gone; nothing is shown as open.
      EXPECT_FALSE(v.word.instance(instance).running);
      EXPECT_EQ(f.WordApp, nullptr);
      EXPECT_EQ(f.WordLoaded, "NO");
      EXPECT_EQ(f.DocPath, "");
      // The prompt, as at a start-up without a document.
      EXPECT_FALSE(f.Frame2.Visible());
      EXPECT_TRUE(f.Frame1.Visible());
      EXPECT_TRUE(f.Image1.Visible());
      EXPECT_TRUE(f.Label4.Visible());
      EXPECT_EQ(f.Label4.Caption(), "请打开您要查阅的WORD教学素材文件！");
      EXPECT_DOUBLE_EQ(f.Label4.Top(), 600);
      EXPECT_EQ(f.BackColor(), 0x80000005u);
      EXPECT_EQ(v.enabled(), "1001000");
      EXPECT_TRUE(f.Timer1.Enabled());
      // The same file once it can be opened, or another one, opens.
      v.word.cannot_open(path, WordProcessorErrorKind::Damaged);
      v.open_with_button("/docs/good.docx");
      EXPECT_EQ(f.WordLoaded, "YES");
      EXPECT_EQ(v.enabled(), "1111111");
      EXPECT_EQ(v.word.instance(v.word.instances_started()).documents.at(0).path, "/docs/good.docx");
    }
  }
}

TEST(ViewerOpenButton, AfterAWordProcessorStoppedAnsweringANewInstanceOpensTheNextDocument) {
  Viewer v;
  v.start_with_document("/docs/a.docx");
  v.word.stop_answering();
  v.ticks1(100);  // refreshes fail; the viewer runs on
  v.open_with_button("/docs/b.docx");
  // The hung instance cost one deadline in all, and the next one answers.
  EXPECT_EQ(v.word.waited_ms(), office::kWordCallDeadlineMs);
  ASSERT_EQ(v.word.instances_started(), 2);
  EXPECT_EQ(v.word.instance(2).documents.at(0).path, "/docs/b.docx");
  EXPECT_EQ(v.word.instance(2).hosted_in, v.f().Picture1.hWnd());
  EXPECT_EQ(v.f().WordLoaded, "YES");
  v.ticks1(41);
  EXPECT_EQ(v.word.call_texts(2).back(), "screen_refresh()");
}

TEST(ViewerClosing, FailuresInsideAreSkippedAndTheInstanceIsReleased) {
  Viewer v;
  v.start_with_document("/docs/a.docx");
  v.word.fail("close_document");
  v.word.fail("document_count");
  v.word.clear_calls();
  v.session.dispatch([&] { v.f().CloseDocument(); });
  // The count failed, so nothing is known to be left: the instance is quit.
  EXPECT_EQ(v.word.ops(), (std::vector<std::string>{"close_document", "document_count", "quit"}));
  EXPECT_EQ(v.f().WordApp, nullptr);
  EXPECT_FALSE(v.f().WordDoc.has_value());
  EXPECT_EQ(v.f().WordLoaded, "NO");
}

}  // namespace
}  // namespace document_viewer::testing
