// The automation backend of the word processor against the word recorder,
// a local server of our own registered in the test prefix under the
// word processors' ProgIDs: which server it starts, whose window it hosts,
// and what becomes of servers that fail, hang, crash or do not come up.
// (The calls of each viewer action: document_viewer's automation test.)
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "office/automation/automation_launcher.h"
#include "office/automation/tests/recorder_support.h"

namespace office::automation {
namespace {

using testing::HostWindow;
using testing::RecorderBehaviour;
using testing::Recorders;
using Kind = WordProcessorErrorKind;

struct Failure {
  Kind kind = Kind::Refused;
  std::string text;
  long long ms = 0;
  bool thrown = false;
};

Failure failure_of(const std::function<void()>& f) {
  const auto t0 = std::chrono::steady_clock::now();
  Failure out;
  try {
    f();
  } catch (const WordProcessorError& e) {
    out = Failure{e.kind(), e.what(), 0, true};
  }
  out.ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
  return out;
}

bool contains(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

std::string name_of(DWORD pid, const Recorders& rec) {
  for (const auto& l : rec.log()) {
    if (l.pid == pid) return l.name;
  }
  return {};
}

TEST(AutomationWordProcessor, HostsItsOwnInstancesWindowAndAnswersItsParentDuringCalls) {
  Recorders rec;
  // A word processor the teacher runs, with a main window of the same
  // class and title, shown before ours starts.
  const DWORD decoy = rec.start_decoy();
  rec.install(L"Word.Application", RecorderBehaviour().send_to_parent("Application.ScreenRefresh"));
  HostWindow host;
  AutomationLauncher launcher;
  auto app = launcher.new_instance();
  app->set_visible(true);
  app->set_width_pt(1024);
  app->set_height_pt(620);
  app->set_top_pt(0);
  app->set_left_pt(0);
  const NativeWindowId found = app->find_main_window(WindowSearch::First);
  ASSERT_NE(found, 0u);
  HWND window = reinterpret_cast<HWND>(found);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  ASSERT_EQ(rec.instances().size(), 1u);
  EXPECT_EQ(owner, rec.instances()[0]);
  EXPECT_NE(owner, decoy);

  app->host_main_window(found, reinterpret_cast<NativeWindowId>(host.hwnd()));
  EXPECT_EQ(GetAncestor(window, GA_PARENT), host.hwnd());
  EXPECT_TRUE(IsWindowVisible(window));
  // 1024 points wide at 96 dpi (its height is held to the screen's), at
  // the host's top-left corner; Left reads back inside the host.
  RECT r{};
  GetWindowRect(window, &r);
  EXPECT_EQ(r.right - r.left, 1365);
  EXPECT_EQ(app->left_pt(), 0);

  // The recorder sends to its parent, our window, while it works on the
  // call: the call is answered, not stuck until its deadline.
  const Failure refresh = failure_of([&] { app->screen_refresh(); });
  EXPECT_FALSE(refresh.thrown) << refresh.text;
  EXPECT_EQ(host.pings(), 1);
  EXPECT_TRUE(contains(rec.calls(1), "Application.ScreenRefresh sent to parent: 1"));

  // Only the instance's own window is hosted.
  HWND someone = FindWindowW(L"OpusApp", nullptr);
  while (someone) {
    DWORD pid = 0;
    GetWindowThreadProcessId(someone, &pid);
    if (pid == decoy) break;
    someone = FindWindowExW(nullptr, someone, L"OpusApp", nullptr);
  }
  ASSERT_NE(someone, nullptr);
  EXPECT_EQ(failure_of([&] { app->host_main_window(reinterpret_cast<NativeWindowId>(someone),
                                                   reinterpret_cast<NativeWindowId>(host.hwnd())); })
                .kind,
            Kind::Refused);
  EXPECT_EQ(GetAncestor(someone, GA_PARENT), GetDesktopWindow());
}

TEST(AutomationWordProcessor, TriesWordFirstThenTheWordCompatibleWpsObject) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::wstring, RecorderBehaviour>> installed;
    std::string used;  // the ProgID whose server the instance is; empty: none starts
  };
  const Case cases[] = {
      {"both", {{L"Word.Application", {}}, {L"KWps.Application", {}}}, "Word.Application"},
      {"only WPS", {{L"KWps.Application", {}}}, "KWps.Application"},
      {"Word does not come up", {{L"Word.Application", RecorderBehaviour().exit_at_start()}, {L"KWps.Application", {}}},
       "KWps.Application"},
      // A server that answers with an instance holding documents is someone's
      // own running word processor: left alone, never quit.
      {"Word is someone's", {{L"Word.Application", RecorderBehaviour().holding_documents(1)}, {L"KWps.Application", {}}},
       "KWps.Application"},
      {"none", {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Recorders rec;
    for (const auto& [id, behaviour] : c.installed) rec.install(id, behaviour);
    AutomationLauncher launcher;
    std::unique_ptr<WordProcessor> app;
    const Failure start = failure_of([&] { app = launcher.new_instance(); });
    if (c.used.empty()) {
      EXPECT_EQ(start.kind, Kind::CannotStart);
      EXPECT_NE(start.text.find("没有安装"), std::string::npos) << start.text;
      continue;
    }
    ASSERT_FALSE(start.thrown) << start.text;
    app->screen_refresh();
    const auto pids = rec.instances();
    ASSERT_FALSE(pids.empty());
    EXPECT_EQ(name_of(pids.back(), rec), c.used);
    for (std::size_t i = 0; i + 1 < pids.size(); ++i) {
      EXPECT_FALSE(contains(rec.calls(static_cast<int>(i) + 1), "Application.Quit call"));
      EXPECT_FALSE(contains(rec.calls(static_cast<int>(i) + 1), "Application.Quit call I4:0"));
    }
  }
}

TEST(AutomationWordProcessor, AHungServerCostsOneDeadlineAndIsEnded) {
  Recorders rec;
  rec.install(L"Word.Application", RecorderBehaviour().hang("Zoom.Percentage"));
  AutomationOptions options;
  options.call_ms = 1500;
  AutomationLauncher launcher(options);
  auto app = launcher.new_instance();
  app->open_document(rec.document("lesson.docx"), ConfirmConversions::Yes);

  const Failure zoom = failure_of([&] { app->set_zoom_percent(102); });
  EXPECT_EQ(zoom.kind, Kind::NotAnswering);
  EXPECT_EQ(zoom.text, "设置显示比例：文字处理程序没有响应");
  EXPECT_GE(zoom.ms, options.call_ms - 100);
  EXPECT_LT(zoom.ms, options.call_ms + 5000);
  ASSERT_EQ(rec.instances().size(), 1u);
  EXPECT_TRUE(Recorders::ended(rec.instances()[0], 5000)) << "the hung server is still running";

  // Every later call fails at once: no second deadline.
  for (const auto& call : std::vector<std::function<void()>>{[&] { app->screen_refresh(); },
                                                             [&] { app->document_count(); }, [&] { app->quit(); }}) {
    const Failure later = failure_of(call);
    EXPECT_EQ(later.kind, Kind::Gone);
    EXPECT_LT(later.ms, options.call_ms);
  }
  // The next instance is a new server that answers.
  rec.install(L"Word.Application");
  auto next = launcher.new_instance();
  EXPECT_FALSE(failure_of([&] { next->screen_refresh(); }).thrown);
  EXPECT_EQ(rec.instances().size(), 2u);
}

TEST(AutomationWordProcessor, FailuresBecomeTheSuitesErrorsInChinese) {
  // One instance through every step in turn: a failure costs the step, not
  // the instance.
  struct Step {
    const char* what;
    std::function<void(WordProcessor&, const Recorders&)> call;
    bool fails;
    Kind kind;
    std::string text;  // the start of the error's text
  };
  auto open = [](const std::string& name, const std::string& bytes) {
    return [name, bytes](WordProcessor& a, const Recorders& r) {
      a.open_document(r.document(name, bytes), ConfirmConversions::Yes);
    };
  };
  const Step steps[] = {
      {"zoom without a document", [](WordProcessor& a, const Recorders&) { a.set_zoom_percent(102); }, true,
       Kind::NoDocument, "设置显示比例：没有打开的文档"},
      {"missing file",
       [](WordProcessor& a, const Recorders&) { a.open_document("Z:\\nowhere\\x.docx", ConfirmConversions::Yes); },
       true, Kind::FileNotFound, "文件不存在：Z:\\nowhere\\x.docx"},
      // Refused before the word processor sees them (it would convert them).
      {"plain text", open("notes.docx", "just text"), true, Kind::NotADocument, "不是文字处理文档："},
      {"a web page", open("page.doc", "<html><img src=http://x/y.png></html>"), true, Kind::NotADocument,
       "不是文字处理文档："},
      {"empty", open("empty.docx", ""), true, Kind::Damaged, "文档是空的："},
      // Refused by the word processor.
      {"protected", open("locked.docx", "PK\x03\x04 LOCKED"), true, Kind::PasswordProtected, "文档设有打开密码："},
      {"unreadable", open("broken.docx", "PK\x03\x04 BROKEN"), true, Kind::Damaged, "文档已损坏或无法打开："},
      {"a document", open("lesson.docx", "PK\x03\x04"), false, Kind::Refused, ""},
      {"refused zoom", [](WordProcessor& a, const Recorders&) { a.set_zoom_percent(102); }, true, Kind::Refused,
       "设置显示比例：文字处理程序拒绝了操作（Zoom.Percentage，0x80020009）"},
      {"closing what is not open",
       [](WordProcessor& a, const Recorders&) { a.close_document("Z:\\other.docx", SaveChanges::No); }, true,
       Kind::NoDocument, "关闭文档：没有打开的文档"},
      {"still answering", [](WordProcessor& a, const Recorders&) { EXPECT_EQ(a.document_count(), 1); }, false,
       Kind::Refused, ""},
  };
  Recorders rec;
  rec.install(L"Word.Application", RecorderBehaviour().fail("Zoom.Percentage"));
  AutomationLauncher launcher;
  auto app = launcher.new_instance();
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    const Failure f = failure_of([&] { step.call(*app, rec); });
    ASSERT_EQ(f.thrown, step.fails) << f.text;
    if (!f.thrown) continue;
    EXPECT_EQ(f.kind, step.kind);
    EXPECT_EQ(f.text.rfind(step.text, 0), 0u) << f.text;
  }
  // Read-only, not among the recent files, with a password that opens
  // nothing (so none is asked for); what is not a document never reached it.
  std::vector<std::string> openings;
  for (const std::string& c : rec.calls(1)) {
    if (c.rfind("Documents.Open", 0) == 0) openings.push_back(c);
  }
  const std::string tail = " I4:1 BOOL:true BOOL:false BSTR:\"chalkwise-opens-no-protected-document\"";
  EXPECT_EQ(openings, (std::vector<std::string>{
                          "Documents.Open call BYREF:BSTR:\"" + rec.document("locked.docx", "PK\x03\x04 LOCKED") + "\"" + tail,
                          "Documents.Open call BYREF:BSTR:\"" + rec.document("broken.docx", "PK\x03\x04 BROKEN") + "\"" + tail,
                          "Documents.Open call BYREF:BSTR:\"" + rec.document("lesson.docx", "PK\x03\x04") + "\"" + tail}));

  // A server that crashes in a call: gone at once, not after a deadline.
  rec.install(L"Word.Application", RecorderBehaviour().crash("Application.ScreenRefresh"));
  auto crashing = launcher.new_instance();
  const Failure crash = failure_of([&] { crashing->screen_refresh(); });
  EXPECT_EQ(crash.kind, Kind::Gone);
  EXPECT_EQ(crash.text, "刷新屏幕：文字处理程序已经退出");
  EXPECT_LT(crash.ms, AutomationOptions().call_ms);
  EXPECT_EQ(failure_of([&] { crashing->document_count(); }).kind, Kind::Gone);
}

TEST(AutomationWordProcessor, AServerThatNeverComesUpIsEndedAtTheStartDeadline) {
  Recorders rec;
  rec.install(L"Word.Application", RecorderBehaviour().hang_at_start());
  AutomationOptions options;
  options.start_ms = 2000;
  options.quit_ms = 500;
  AutomationLauncher launcher(options);
  const Failure start = failure_of([&] { launcher.new_instance(); });
  EXPECT_EQ(start.kind, Kind::CannotStart);
  EXPECT_EQ(start.text, "文字处理程序没有在规定的时间内启动");
  EXPECT_LT(start.ms, options.start_ms + 5000);
  ASSERT_EQ(rec.instances().size(), 1u);
  EXPECT_TRUE(Recorders::ended(rec.instances()[0], 5000));
}

TEST(AutomationWordProcessor, InstancesStartInAdvanceAndNoneOutlivesTheLauncher) {
  Recorders rec;
  rec.install(L"Word.Application");
  std::vector<DWORD> pids;
  {
    AutomationLauncher launcher;
    // One started for an opening that does not come quits.
    launcher.expect_instance_soon();
    launcher.expect_no_instance();
    ASSERT_TRUE(testing::wait_until_logged(rec, 1, "exits", 10000));
    EXPECT_TRUE(contains(rec.calls(1), "Application.Quit call I4:0"));
    launcher.expect_instance_soon();
    auto first = launcher.new_instance();
    // The instance started in advance is the one handed out.
    first->screen_refresh();
    ASSERT_EQ(rec.instances().size(), 2u);
    // One let go without Quit is ended all the same, without saving.
    first.reset();
    auto second = launcher.new_instance();
    second->open_document(rec.document("lesson.docx"), ConfirmConversions::Yes);
    launcher.expect_instance_soon();
    pids = rec.instances();
    ASSERT_GE(pids.size(), 3u);
    EXPECT_TRUE(Recorders::ended(pids[1], 5000));
    EXPECT_TRUE(contains(rec.calls(2), "Application.Quit call I4:0"));
    // The launcher ends with the second still open and a third waiting.
  }
  pids = rec.instances();
  EXPECT_EQ(pids.size(), 4u);
  for (DWORD pid : pids) EXPECT_TRUE(Recorders::ended(pid, 5000)) << pid;
  EXPECT_TRUE(contains(rec.calls(3), "Application.Quit call I4:0"));
}

}  // namespace
}  // namespace office::automation
