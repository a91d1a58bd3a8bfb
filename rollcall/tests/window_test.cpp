// The roll-call window on the simulated platform: design, start-up,
// choosing the roster, the button states, hover focus and leaving.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <set>
#include <variant>

#include "rollcall_rig.h"

namespace rollcall_test {
namespace {

std::vector<double> rect(const runtime::Control& c) { return {c.Left(), c.Top(), c.Width(), c.Height()}; }

TEST(RollCallWindow, DesignAsTheFormTableGivesIt) {
  Rig r;
  r.sim.clear_calls();
  r.toolbar_button();
  ASSERT_TRUE(r.open());
  auto& f = r.f();
  auto* v = r.view();
  ASSERT_NE(v, nullptr);
  EXPECT_TRUE(v->visible());
  EXPECT_EQ(v->view_spec().border, platform::Border::Fixed);
  EXPECT_EQ(v->view_spec().management, platform::WindowManagement::Managed);
  EXPECT_EQ(f.Caption(), "随机点名程序");
  EXPECT_EQ(f.ScaleWidth(), 6750);
  EXPECT_EQ(f.ScaleHeight(), 3540);
  // Centred: the frame (8, 31, 8, 8 px here) is part of the outer size.
  EXPECT_EQ(f.Width(), 6750 + 16 * 15);
  EXPECT_EQ(f.Height(), 3540 + 39 * 15);
  EXPECT_EQ(f.Left(), (1366 * 15 - f.Width()) / 2);
  EXPECT_EQ(f.Top(), (768 * 15 - f.Height()) / 2);
  // Topmost from its load on.
  const auto tops = r.sim.calls_of("topmost");
  EXPECT_TRUE(std::any_of(tops.begin(), tops.end(), [](const auto& c) { return c.view == "随机点名程序"; }));

  EXPECT_EQ(rect(f.Frame1), (std::vector<double>{90, -30, 6555, 2895}));
  struct Want {
    runtime::Control* c;
    std::vector<double> at;
  } controls[] = {
      {&f.Label1, {150, 360, 1560, 660}},   {&f.Label2, {150, 1200, 1560, 660}}, {&f.Label3, {120, 2085, 1560, 660}},
      {&f.Text1, {1440, 285, 4890, 720}},   {&f.Text2, {1440, 1160, 4890, 720}}, {&f.Text3, {1440, 2025, 4890, 720}},
      {&f.Command7, {360, 3030, 1155, 360}}, {&f.Command3, {1990, 3030, 1155, 360}},
      {&f.Command4, {3620, 3030, 1155, 360}}, {&f.Command1, {5250, 3030, 1155, 360}},
      {&f.Text4, {4560, 3360, 2055, 435}},
  };
  for (const Want& w : controls) EXPECT_EQ(rect(*w.c), w.at) << w.c->Name();
  for (runtime::Control* c : std::vector<runtime::Control*>{&f.Label1, &f.Label2, &f.Label3, &f.Text1, &f.Text2, &f.Text3})
    EXPECT_EQ(c->Container(), &f.Frame1) << c->Name();
  EXPECT_EQ(f.Label1.Caption(), "学号:");
  EXPECT_EQ(f.Label2.Caption(), "姓名:");
  EXPECT_EQ(f.Label3.Caption(), "班级:");
  for (runtime::Label* l : {&f.Label1, &f.Label2, &f.Label3}) {
    EXPECT_EQ(l->ForeColor(), 0x8080FFu);
    EXPECT_EQ(l->Font(), (platform::FontSpec{"宋体", 24, true}));
  }
  for (runtime::TextBox* t : {&f.Text1, &f.Text2, &f.Text3}) {
    EXPECT_EQ(t->Text(), "?");
    EXPECT_EQ(t->ForeColor(), 0x0000FFu);
    EXPECT_EQ(t->Alignment(), 2);
    EXPECT_EQ(t->Font(), (platform::FontSpec{"Times New Roman", 26.25, true}));
  }
  EXPECT_EQ(f.Command7.Caption(), "学生名单");
  EXPECT_EQ(f.Command3.Caption(), "动态播放");
  EXPECT_EQ(f.Command4.Caption(), "随机点名");
  EXPECT_EQ(f.Command1.Caption(), "退出点名");
  EXPECT_EQ(f.Command7.Font(), (platform::FontSpec{"宋体", 12, false}));
  EXPECT_EQ(r.buttons(), "E--E");
  EXPECT_FALSE(f.Text4.Visible());
  EXPECT_EQ(f.Timer1.Interval(), 30);
  EXPECT_FALSE(f.Timer1.Enabled());

  // The state of the load.
  EXPECT_EQ(f.PlayCount, 1);
  EXPECT_EQ(f.RosterClosed, 1);
  EXPECT_EQ(f.TickCount, 0);
  EXPECT_EQ(f.DrawnCount, 0);
  EXPECT_EQ(f.DesktopDir, r.sim.desktop_folder());
  EXPECT_EQ(f.ExcelApp, nullptr);

  // What reaches the screen: three red question marks, centred.
  int marks = 0;
  for (const auto& item : v->content()) {
    if (const auto* t = std::get_if<platform::TextBoxItem>(&item.body)) {
      if (t->text == "?" && t->colour == 0x0000FFu && t->align == platform::Align::Center) ++marks;
    }
  }
  EXPECT_EQ(marks, 3);
}

TEST(RollCallWindow, ToolbarButtonsSetItsKeepOnTopIntervalAndASecondClickKeepsOneWindow) {
  Rig r;
  r.toolbar_button(/*caption=*/true);
  EXPECT_EQ(r.app.Form1->Timer1.Interval(), 5000);
  auto* first = &r.f();
  r.f().Hide();
  r.toolbar_button();
  EXPECT_EQ(r.app.Form1->Timer1.Interval(), 2500);
  EXPECT_EQ(&r.f(), first);
  EXPECT_TRUE(r.view()->visible());
  const auto& views = r.sim.views();
  EXPECT_EQ(std::count_if(views.begin(), views.end(), [](auto* v) { return v->caption() == kCaption; }), 1);
}

TEST(RollCallWindow, ResizeCentresAcrossAndFocusesThePlayButtonWhenEnabled) {
  Rig r;
  r.toolbar_button();
  auto& f = r.f();
  f.Left(0);
  f.Width(f.Width() + 600);  // runs the resize event
  EXPECT_EQ(f.Left(), (1366 * 15 - f.Width()) / 2);
  EXPECT_EQ(r.focused(), "");
  r.choose(r.copy("roster40.xlsx"));
  f.Width(f.Width() - 600);
  EXPECT_EQ(f.Left(), (1366 * 15 - f.Width()) / 2);
  EXPECT_EQ(r.focused(), "Command3");
  // The window manager's own resize runs it too.
  f.Command1.SetFocus();
  r.view()->user_sets_geometry(platform::RectPx{5, 5, 480, 300});
  r.sim.process_pending_events();
  EXPECT_EQ(r.focused(), "Command3");
}

TEST(RollCallWindow, ChoosingTheRoster) {
  Rig r;
  r.toolbar_button();
  auto& f = r.f();
  // Cancelled: the notice with its exact blanks, and nothing changes.
  r.choose(std::nullopt);
  ASSERT_EQ(r.sim.file_dialogs.size(), 1u);
  EXPECT_EQ(r.sim.file_dialogs[0].filter, "ExcelFile(*.xls;*.xlsx)|*.xls;*.xlsx");
  EXPECT_EQ(r.sim.file_dialogs[0].init_dir, r.sim.desktop_folder());
  ASSERT_EQ(r.sim.message_boxes.size(), 1u);
  EXPECT_EQ(r.sim.message_boxes[0].text, "         请先选取抽签名单（需按指定格式）！    ");
  EXPECT_EQ(r.sim.message_boxes[0].title, "提示：没有选择抽签名单！     ");
  EXPECT_EQ(r.sim.message_boxes[0].buttons, platform::MessageButtons::Ok);
  EXPECT_EQ(r.sim.message_boxes[0].icon, platform::MessageIcon::None);
  EXPECT_EQ(r.sim.message_boxes[0].modality, platform::Modality::System);
  EXPECT_EQ(r.buttons(), "E--E");
  EXPECT_EQ(f.RosterPath, "");
  EXPECT_EQ(f.CommonDialog1.InitDir, r.sim.desktop_folder());

  // Chosen: one roster per opening of the window; nothing is read yet.
  const std::string path = r.copy("roster40.xlsx", "三年 二班.xlsx");
  const std::string before = office::test::read_file(path);
  r.choose(path);
  EXPECT_EQ(r.sim.file_dialogs.size(), 2u);
  EXPECT_EQ(r.sim.message_boxes.size(), 1u);
  EXPECT_EQ(f.RosterPath, path);
  EXPECT_EQ(f.CommonDialog1.FileName, path);
  EXPECT_EQ(f.PlayCount, 1);
  EXPECT_EQ(r.buttons(), "-E-E");
  EXPECT_EQ(f.RosterClosed, 1);
  EXPECT_FALSE(fs::exists(office::test::fs_path(Rig::lock_file_of(path))));
  EXPECT_EQ(office::test::read_file(path), before);
}

TEST(RollCallWindow, HoverGivesAnEnabledButtonTheFocusAndADisabledOneNothing) {
  Rig r;
  r.toolbar_button();
  auto& f = r.f();
  auto* v = r.view();
  auto centre = [&](runtime::CommandButton& b) {
    r.sim.mouse_move(*v, (b.Left() + b.Width() / 2) / 15.0, (b.Top() + b.Height() / 2) / 15.0);
  };
  centre(f.Command1);
  EXPECT_EQ(r.focused(), "Command1");
  centre(f.Command7);
  EXPECT_EQ(r.focused(), "Command7");
  centre(f.Command3);  // disabled
  EXPECT_EQ(r.focused(), "Command7");
  r.choose(r.copy("roster40.xlsx"));
  centre(f.Command3);
  EXPECT_EQ(r.focused(), "Command3");
}

// The two state tables, step by step, with the focus and the timer.
TEST(RollCallWindow, ButtonStatesThroughARound) {
  Rig r;
  r.toolbar_button();
  auto& f = r.f();
  struct Step {
    const char* what;
    std::function<void()> act;
    const char* buttons;
    const char* focus;
    bool animating;
  };
  const std::string path = r.copy("v_c3_above_c2.xlsx");  // 5 students, all drawn
  const Step steps[] = {
      {"opened", [] {}, "E--E", "", false},
      {"roster chosen", [&] { r.choose(path); }, "-E-E", "", false},
      {"animating", [&] { r.press(f.Command3); }, "--EE", "Command4", true},
      {"student shown", [&] { r.draw(); }, "-E-E", "Command3", false},
      {"animating again", [&] { r.press(f.Command3); }, "--EE", "Command4", true},
      {"second shown", [&] { r.draw(); }, "-E-E", "Command3", false},
      {"third", [&] { r.press(f.Command3); r.draw(); }, "-E-E", "Command3", false},
      {"fourth", [&] { r.press(f.Command3); r.draw(); }, "-E-E", "Command3", false},
      {"round over", [&] { r.press(f.Command3); r.draw(); }, "---E", "", false},
  };
  for (const Step& s : steps) {
    s.act();
    EXPECT_EQ(r.buttons(), s.buttons) << s.what;
    if (std::string(s.focus).size()) {
      EXPECT_EQ(r.focused(), s.focus) << s.what;
    }
    EXPECT_EQ(f.Timer1.Enabled(), s.animating) << s.what;
  }
  EXPECT_EQ(f.DrawnCount, 5);
  EXPECT_EQ(f.RosterClosed, 1);
  EXPECT_EQ(f.DrawSeq, 0);
}

// The focus moves between 动态播放 and 随机点名, so a round goes on from the
// keyboard (or a presenter remote) alone.
TEST(RollCallWindow, TheFocusedButtonTakesSpaceAndReturn) {
  Rig r;
  r.toolbar_button();
  auto& f = r.f();
  r.choose(r.copy("v_c3_above_c2.xlsx"));
  r.press(f.Command3);
  ASSERT_EQ(r.focused(), "Command4");
  constexpr int kSpace = 0x20, kReturn = 0x0D;
  r.sim.key_down(*r.view(), kReturn);
  r.sim.key_up(*r.view(), kReturn);
  EXPECT_EQ(f.DrawnCount, 1);
  EXPECT_EQ(r.focused(), "Command3");
  r.sim.key_down(*r.view(), kSpace);
  EXPECT_FALSE(f.Timer1.Enabled());  // Space clicks when it comes up
  r.sim.key_up(*r.view(), kSpace);
  EXPECT_TRUE(f.Timer1.Enabled());
  EXPECT_EQ(r.focused(), "Command4");
  r.sim.key_down(*r.view(), kSpace);
  r.sim.key_up(*r.view(), kSpace);
  EXPECT_EQ(f.DrawnCount, 2);
  EXPECT_EQ(r.buttons(), "-E-E");
}

TEST(RollCallWindow, AnimationFlashesTrimmedStudentsAndReassertsTopmostEvery101Ticks) {
  Rig r;
  r.open_and_load(r.copy("roster40.xlsx"));
  auto& f = r.f();
  ASSERT_TRUE(f.Timer1.Enabled());
  r.sim.clear_calls();
  std::set<std::string> shown;
  for (int tick = 1; tick <= 202; ++tick) {
    r.sim.advance(30);
    EXPECT_EQ(f.TickCount, tick % 101) << tick;
    // "  学生7 " in the roster: shown trimmed, with its own number.
    const std::string name = f.Text2.Text();
    ASSERT_EQ(name.rfind("学生", 0), 0u) << name;
    const int i = std::stoi(name.substr(std::string("学生").size()));
    char no[16];
    std::snprintf(no, sizeof no, "2026%03d", i);
    EXPECT_EQ(f.Text1.Text(), no);
    shown.insert(name);
  }
  const auto tops = r.sim.calls_of("topmost");
  EXPECT_EQ(std::count_if(tops.begin(), tops.end(), [](const auto& c) { return c.view == kCaption; }), 2);
  EXPECT_GT(shown.size(), 30u);  // all 40, drawn or not, come up
  EXPECT_EQ(f.Text3.Text(), "三年二班");
}

TEST(RollCallWindow, LeavingBeforeAnyRosterTouchesNoWorkbook) {
  Rig r;
  r.toolbar_button();
  const std::string path = r.copy("roster40.xlsx");
  const auto before = fs::last_write_time(office::test::fs_path(path));
  const std::string bytes = office::test::read_file(path);
  r.choose(path);
  r.press(r.f().Command1);
  EXPECT_FALSE(r.open());
  EXPECT_EQ(r.view(), nullptr);
  EXPECT_EQ(r.app.Form1->Timer1.Interval(), 3000);
  EXPECT_EQ(fs::last_write_time(office::test::fs_path(path)), before);
  EXPECT_EQ(office::test::read_file(path), bytes);
  EXPECT_FALSE(fs::exists(office::test::fs_path(Rig::lock_file_of(path))));
  EXPECT_TRUE(r.sim.message_boxes.empty());
  // The next start is a fresh window.
  r.toolbar_button();
  EXPECT_EQ(r.f().Text1.Text(), "?");
  EXPECT_EQ(r.buttons(), "E--E");
}

}  // namespace
}  // namespace rollcall_test
