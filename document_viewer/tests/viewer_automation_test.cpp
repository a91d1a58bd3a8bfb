// The viewer with the Windows word processor backend behind it, against the
// word recorder (a local server of our own registered in the test prefix
// as "Word.Application"): what each viewer action asks of the word
// processor's object model, call by call, with the VARIANT types of the
// arguments.  The viewer runs on the simulated platform, where its picture
// box has no native window, so the instance is hosted in a real window of
// the test's own instead; everything else goes to the backend unchanged.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "document_viewer/form1.h"
#include "office/automation/automation_launcher.h"
#include "office/automation/tests/recorder_support.h"
#include "platform/sim/sim_platform.h"
#include "runtime/form.h"
#include "runtime/session.h"

namespace document_viewer::testing {
namespace {

using office::automation::testing::HostWindow;
using office::automation::testing::Recorders;

constexpr int kTimer1Ms = 80;
constexpr int kTimer2Ms = 200;

// An instance whose window goes into `host` whatever parent it is given.
class HostedIn : public office::WordProcessor {
 public:
  HostedIn(std::unique_ptr<office::WordProcessor> inner, HWND host) : inner_(std::move(inner)), host_(host) {}
  void set_visible(bool v) override { inner_->set_visible(v); }
  void set_window_state(office::WordWindowState s) override { inner_->set_window_state(s); }
  void set_display_alerts(office::WordAlerts a) override { inner_->set_display_alerts(a); }
  void set_navigation_pane_visible(bool v) override { inner_->set_navigation_pane_visible(v); }
  void set_width_pt(double v) override { inner_->set_width_pt(v); }
  void set_height_pt(double v) override { inner_->set_height_pt(v); }
  void set_top_pt(double v) override { inner_->set_top_pt(v); }
  void set_left_pt(double v) override { inner_->set_left_pt(v); }
  std::int32_t left_pt() override { return inner_->left_pt(); }
  office::NativeWindowId find_main_window(office::WindowSearch a) override { return inner_->find_main_window(a); }
  void host_main_window(office::NativeWindowId w, office::NativeWindowId) override {
    inner_->host_main_window(w, reinterpret_cast<office::NativeWindowId>(host_));
  }
  office::WordDocument open_document(const std::string& p, office::ConfirmConversions c) override {
    return inner_->open_document(p, c);
  }
  void close_document(const std::string& p, office::SaveChanges s) override { inner_->close_document(p, s); }
  int document_count() override { return inner_->document_count(); }
  void quit() override { inner_->quit(); }
  void set_window_display(office::WindowDisplay o, bool on) override { inner_->set_window_display(o, on); }
  void set_zoom_percent(int p) override { inner_->set_zoom_percent(p); }
  void go_to(office::SelectionOf s, office::GoToWhat w, office::GoToWhich h, std::optional<std::int16_t> c,
             const std::string& n) override {
    inner_->go_to(s, w, h, c, n);
  }
  void screen_refresh() override { inner_->screen_refresh(); }
  void set_frame_area(const office::FrameAreaTwips& a) override { inner_->set_frame_area(a); }
  void activate() override { inner_->activate(); }

 private:
  std::unique_ptr<office::WordProcessor> inner_;
  HWND host_;
};

class HostingLauncher : public office::WordProcessorLauncher {
 public:
  HostingLauncher(office::WordProcessorLauncher& inner, HWND host) : inner_(inner), host_(host) {}
  std::unique_ptr<office::WordProcessor> new_instance() override {
    return std::make_unique<HostedIn>(inner_.new_instance(), host_);
  }
  void expect_instance_soon() override { inner_.expect_instance_soon(); }
  void expect_document_soon(const std::string& path, office::NativeWindowId) override {
    inner_.expect_document_soon(path, reinterpret_cast<office::NativeWindowId>(host_));
  }
  void expect_no_instance() override { inner_.expect_no_instance(); }

 private:
  office::WordProcessorLauncher& inner_;
  HWND host_;
};

struct AutomatedViewer {
  AutomatedViewer() {
    rec.install(L"Word.Application");
    session.AppTitle(kProgramTitle);
  }
  // The instances' calls, each refresh of Timer1 left out.
  std::vector<std::string> calls(int instance) const {
    std::vector<std::string> out;
    for (const std::string& c : rec.calls(instance)) {
      if (c != "Application.ScreenRefresh call") out.push_back(c);
    }
    return out;
  }
  void click(const runtime::Control& c) {
    platform_sim::SimView& view = *sim.find_view(kCaption);
    sim.click(view, (c.abs_left() + c.Width() / 2) / 15, (c.abs_top() + c.Height() / 2) / 15);
  }
  Form1& f() { return *form.if_loaded(); }

  // Destroyed last: it ends every recorder still running.
  Recorders rec;
  HostWindow host;
  std::unique_ptr<office::automation::AutomationLauncher> backend =
      std::make_unique<office::automation::AutomationLauncher>();
  HostingLauncher word{*backend, host.hwnd()};
  platform_sim::SimPlatform sim;
  runtime::Session session{sim};
  runtime::FormRef<Form1> form{[this] { return std::make_unique<Form1>(session, word); }};
};

std::vector<std::string> opening(const std::string& path, int zoom) {
  return {"Application.Visible put BOOL:true",
          "Application.WindowState put I4:0",
          "Application.DisplayAlerts put I4:0",
          "Application.CommandBars get",
          "CommandBars.Item call|get BSTR:\"Navigation\"",
          "CommandBar.Visible put BOOL:false",
          "Application.Width put I4:1024",
          "Application.Height put I4:620",
          "Application.Top put I4:0",
          "Application.Left put I4:0",
          // (the window search and the hosting are not automation calls)
          "Application.Visible put BOOL:true",
          "Application.Documents get",
          "Documents.Open call BYREF:BSTR:\"" + path +
              "\" I4:1 BOOL:true BOOL:false BSTR:\"chalkwise-opens-no-protected-document\"",
          "Application.ActiveWindow get",
          "Window.DisplayVerticalRuler put BOOL:false",
          "Application.Left get",
          "Application.ActiveWindow get",
          "Window.ActivePane get",
          "Pane.View get",
          "View.Zoom get",
          "Zoom.Percentage put I4:" + std::to_string(zoom),
          "Application.Selection get",
          "Selection.GoTo call I4:1 I4:2 MISSING BSTR:\"1\"",
          "Application.Selection get",
          "Selection.GoTo call I4:1 I4:1 MISSING BSTR:\"0\"",
          "Application.Selection get",
          "Selection.GoTo call I4:3 I4:1 I2:1 BSTR:\"\""};
}

std::vector<std::string> zoom_to(int percent) {
  return {"Application.ActiveWindow get", "Window.ActivePane get", "Pane.View get", "View.Zoom get",
          "Zoom.Percentage put I4:" + std::to_string(percent)};
}

std::vector<std::string> closing(const std::string& path) {
  return {"Application.Documents get", "Documents.Item call|get BSTR:\"" + path + "\"",
          "Document.Close call BOOL:false", "Application.Documents get", "Documents._NewEnum call|get",
          "Application.Quit call"};
}

// Once the page shows, the keyboard goes to it.
const std::vector<std::string> kActivation = {"Application.ActiveWindow get", "Window.Activate call"};

// The freshness check of every new instance: it holds no document yet.
const std::vector<std::string> kStart = {"Application.Documents get", "Documents.Count get"};

std::vector<std::string> join(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

std::vector<std::string> after(const std::vector<std::string>& all, std::size_t n) {
  return {all.begin() + static_cast<std::ptrdiff_t>(std::min(n, all.size())), all.end()};
}

TEST(ViewerAutomation, OpenZoomShiftSwitchOpenAnotherAndExitAsTheObjectModelsCalls) {
  AutomatedViewer v;
  const std::string first = v.rec.document("lesson.docx");
  const std::string second = v.rec.document("课文 二.docx");
  v.sim.add_file(first);
  v.sim.set_command_line(first);
  v.session.start([&] { v.form->Show(); });

  // The delayed opening at start-up, in the normal size.
  v.sim.advance(5 * kTimer2Ms);
  Form1& f = v.f();
  ASSERT_EQ(f.WordLoaded, "YES");
  EXPECT_EQ(v.calls(1), join({kStart, opening(first, 102), kActivation}));
  HWND window = reinterpret_cast<HWND>(f.WordWnd);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(GetAncestor(window, GA_PARENT), v.host.hwnd());
  std::size_t seen = v.calls(1).size();

  // 放大文字 twice, 缩小文字 once: the zoom chain each time.
  v.click(f.Command8);
  v.click(f.Command8);
  v.click(f.Command7);
  EXPECT_EQ(after(v.calls(1), seen), join({zoom_to(104), zoom_to(106), zoom_to(104)}));
  seen = v.calls(1).size();

  // 左移 and 右移 move the picture box only.
  const double left = f.Picture1.Left();
  v.click(f.Command2);
  v.click(f.Command3);
  v.click(f.Command2);
  EXPECT_DOUBLE_EQ(f.Picture1.Left(), left - 240);
  EXPECT_TRUE(after(v.calls(1), seen).empty());

  // Timer1 refreshes the word processor's screen.
  const std::size_t refreshes = v.rec.calls(1).size() - v.calls(1).size();
  v.sim.advance(41 * kTimer1Ms);
  EXPECT_GT(v.rec.calls(1).size() - v.calls(1).size(), refreshes);

  // 放大窗口: the enlarged zoom.
  v.click(f.Command5);
  EXPECT_EQ(after(v.calls(1), seen), zoom_to(116));
  seen = v.calls(1).size();

  // 打开 another document: the first is closed unsaved and its instance
  // quits and ends; the next one (started in advance) opens it enlarged.
  const DWORD first_pid = v.rec.instances().at(0);
  v.sim.file_dialog_answers.push_back(second);
  v.click(f.Command4);
  EXPECT_EQ(after(v.calls(1), seen), closing(first));
  EXPECT_TRUE(Recorders::ended(first_pid, 5000));
  ASSERT_GE(v.rec.instances().size(), 2u);
  EXPECT_EQ(v.calls(2), join({kStart, opening(second, 116), kActivation}));
  EXPECT_EQ(GetAncestor(reinterpret_cast<HWND>(f.WordWnd), GA_PARENT), v.host.hwnd());
  seen = v.calls(2).size();

  // 退出: the window's display options back on, then the closing.
  v.click(f.Command1);
  EXPECT_FALSE(v.form.Loaded());
  EXPECT_EQ(after(v.calls(2), seen),
            join({{"Application.ActiveWindow get", "Window.DisplayHorizontalScrollBar put BOOL:true",
                   "Application.ActiveWindow get", "Window.DisplayVerticalScrollBar put BOOL:true",
                   "Application.ActiveWindow get", "Window.DisplayVerticalRuler put BOOL:true",
                   "Application.ActiveWindow get", "Window.DisplayRightRuler put BOOL:true"},
                  closing(second)}));

  // The program's end ends the launcher, and with it the instance it had
  // started in advance for the next opening.
  v.backend.reset();
  for (DWORD pid : v.rec.instances()) EXPECT_TRUE(Recorders::ended(pid, 5000)) << pid;
}

}  // namespace
}  // namespace document_viewer::testing
