#pragma once
// The document viewer on the simulated platform (1366 x 768 pixels at 15
// twips per pixel: 20490 x 11520 twips) with the simulated word processor.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "document_viewer/form1.h"
#include "office/simulated_word_processor.h"
#include "platform/sim/sim_platform.h"
#include "runtime/form.h"
#include "runtime/session.h"

namespace document_viewer::testing {

inline constexpr int kTimer1Ms = 80;
inline constexpr int kTimer2Ms = 200;

class Viewer {
 public:
  Viewer() { session.AppTitle(kProgramTitle); }

  void start(const std::string& command_line = "") {
    sim.set_command_line(command_line);
    session.start([this] { form->Show(); });
  }

  Form1& f() { return *form.if_loaded(); }
  bool loaded() const { return form.Loaded(); }
  platform_sim::SimView& view() { return *sim.find_view(kCaption); }
  std::string desktop_file() const { return sim.desktop_folder() + "/JXSC.docx"; }

  // Client pixels of a point given in twips of the client area.
  static double px(double twips) { return twips / 15; }
  // A click at the centre of a control.
  void click(const runtime::Control& c, int button = platform::kLeftButton) {
    sim.click(view(), px(c.abs_left() + c.Width() / 2), px(c.abs_top() + c.Height() / 2), button);
  }
  void double_click_at(double x_twips, double y_twips) { sim.double_click(view(), px(x_twips), px(y_twips)); }
  void ticks1(int n) { sim.advance(static_cast<std::int64_t>(n) * kTimer1Ms); }
  // Chooses `path` in the next open dialog (empty: cancel) and clicks 打开.
  void open_with_button(const std::string& path) {
    if (path.empty()) {
      sim.file_dialog_answers.push_back(std::nullopt);
    } else {
      sim.file_dialog_answers.push_back(path);
    }
    click(f().Command4);
  }
  // The enabled state of 打开 左移 右移 退出 Command5 缩小文字 放大文字 as "1"/"0".
  std::string enabled() {
    std::string s;
    for (runtime::CommandButton* b : {&f().Command4, &f().Command2, &f().Command3, &f().Command1, &f().Command5,
                                      &f().Command7, &f().Command8})
      s += b->Enabled() ? '1' : '0';
    return s;
  }
  int count_ops(const std::string& op) const {
    const auto ops = word.ops();
    return static_cast<int>(std::count(ops.begin(), ops.end(), op));
  }
  int topmost_calls() const { return static_cast<int>(sim.calls_of("topmost").size()); }
  // Starts with a command line naming an existing file and lets Timer2 open it.
  void start_with_document(const std::string& path = "/docs/lesson.docx") {
    sim.add_file(path);
    start(path);
    sim.advance(5 * kTimer2Ms);
  }

  platform_sim::SimPlatform sim;
  office::SimulatedWordProcessors word;
  runtime::Session session{sim};
  runtime::FormRef<Form1> form{[this] { return std::make_unique<Form1>(session, word); }};
};

}  // namespace document_viewer::testing
