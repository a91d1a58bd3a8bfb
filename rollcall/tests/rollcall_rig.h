#pragma once
// The roll call on the simulated platform, opened from the real toolbar's
// 随机点名 button, drawing from real roster files in a private folder with
// the suite's real workbook engines.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "office/tests/test_support.h"
#include "platform/os/files.h"
#include "platform/sim/sim_platform.h"
#include "rollcall/frdraw.h"
#include "rollcall/tests/roster_files.h"
#include "runtime/session.h"
#include "toolbar/tutorbar_app.h"

namespace rollcall_test {

namespace fs = std::filesystem;

constexpr const char* kCaption = "随机点名程序";

struct Rig {
  platform_sim::SimPlatform sim;
  runtime::Session session{sim};
  toolbar::TutorbarApp app{session};
  office::test::TempDir dir;

  Rig() {
    // The default open password, whatever this machine's settings say.
    office::test::use_settings_folder(dir.file("config"));
    office::test::set_env("CHALKWISE_ROSTER_PASSWORD", std::nullopt);
    // A round that cannot go beside its roster goes to the desktop, else
    // the home folder: both the test's own.
    fs::create_directories(office::test::fs_path(desktop()));
    fs::create_directories(office::test::fs_path(home()));
    sim.set_desktop_folder(desktop());
    office::test::use_home_folder(home());
    sim.set_program_folder("/opt/chalkwise");
    sim.set_cursor_px(683, 600);
    app.start();
    sim.advance(500 + 61 * 10);  // docked
  }

  // The toolbar's 随机点名 picture (interval 2500) or caption (5000).
  void toolbar_button(bool caption = false) {
    auto* bar = sim.find_view("Chalkwise");
    ASSERT_NE(bar, nullptr);
    const double x = caption ? (270 + 630 + 1700 * 3 + 450) / 15.0 : (270 + 180 + 1700 * 3 + 180) / 15.0;
    sim.click(*bar, x, (480 + 285 + 180) / 15.0);
  }
  void toolbar_exit() {
    auto* bar = sim.find_view("Chalkwise");
    ASSERT_NE(bar, nullptr);
    sim.click(*bar, (270 + 180 + 1700 * 6 + 180) / 15.0, (480 + 285 + 180) / 15.0);
  }
  std::string desktop() const { return dir.file("桌面"); }
  std::string home() const { return dir.file("home"); }
  bool open() const { return app.FRdraw.Loaded(); }
  rollcall::FRdraw& f() {
    auto* w = app.FRdraw.if_loaded();
    if (!w) throw std::runtime_error("the roll-call window is not loaded");
    return *w;
  }
  platform_sim::SimView* view() const { return sim.find_view(kCaption); }
  // A click in the middle of a button, as the teacher makes it.
  void press(runtime::CommandButton& b) {
    auto* v = view();
    ASSERT_NE(v, nullptr);
    sim.click(*v, (b.abs_left() + b.Width() / 2) / 15.0, (b.abs_top() + b.Height() / 2) / 15.0);
  }
  // A copy of a fixture in the private folder.
  std::string copy(const std::string& name, const std::string& as = "") {
    const std::string target = dir.file(as.empty() ? name : as);
    fs::copy_file(office::test::fs_path(fixture(name)), office::test::fs_path(target), fs::copy_options::overwrite_existing);
    return target;
  }
  // 学生名单 with the dialog answering `path` (nothing: cancelled).
  void choose(const std::optional<std::string>& path) {
    sim.file_dialog_answers.push_back(path);
    press(f().Command7);
  }
  // Opens the window, chooses the roster and presses 动态播放 once.
  void open_and_load(const std::string& path) {
    toolbar_button();
    choose(path);
    press(f().Command3);
  }
  // One draw: 随机点名, then 动态播放 again while the round goes on.
  void draw() { press(f().Command4); }
  // Draws until the round is over; the rows (1-based students) in draw order.
  std::vector<int> draw_round(int limit = 400) {
    std::vector<int> picks;
    auto& w = f();
    for (int i = 0; i < limit && open() && w.Command4.Enabled(); ++i) {
      sim.advance(30 * (1 + i % 3));
      draw();
      picks.push_back(w.Pick);
      if (w.Command3.Enabled()) press(w.Command3);
    }
    return picks;
  }

  // "E" for enabled, "-" for disabled: 学生名单 动态播放 随机点名 退出点名.
  std::string buttons() {
    auto& w = f();
    std::string s;
    for (runtime::CommandButton* b : {&w.Command7, &w.Command3, &w.Command4, &w.Command1}) s += b->Enabled() ? "E" : "-";
    return s;
  }
  std::string focused() {
    auto& w = f();
    for (runtime::WindowedControl* c : std::vector<runtime::WindowedControl*>{&w.Command7, &w.Command3, &w.Command4, &w.Command1})
      if (c->has_focus()) return c->Name();
    return "";
  }
  // Message boxes shown since the last call, as "title|text".
  std::vector<std::string> boxes() {
    std::vector<std::string> out;
    for (const auto& b : sim.message_boxes) out.push_back(b.title + "|" + b.text);
    sim.message_boxes.clear();
    return out;
  }
  static std::string lock_file_of(const std::string& path) {
    return platform::os::dir_of(path) + "/.~lock." + platform::os::base_of(path) + "#";
  }
};

}  // namespace rollcall_test
