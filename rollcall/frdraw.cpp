#include "rollcall/frdraw.h"

#include "common/conversions.h"
#include "common/window_behaviours.h"
#include "rollcall/roster_rules.h"
#include "runtime/skip.h"

namespace rollcall {
namespace {

constexpr std::uint32_t kLabelColour = 0x8080FF;  // (255, 128, 128)
constexpr std::uint32_t kShowColour = 0x0000FF;   // red

}  // namespace

FRdraw::FRdraw(runtime::Session& session, common::ToolbarLink& toolbar) : Form(session, "FRdraw"), toolbar_(toolbar) {
  design();
}

// An instance still open here (the program ends without unloading the
// window) is ended by its own destructor, which also drops its lock.
FRdraw::~FRdraw() = default;

void FRdraw::design() {
  BorderStyle(1);
  Caption("随机点名程序");
  ClientSize(6750, 3540);
  const platform::FontSpec form_font{"宋体", 15.75, true};

  Frame1.Move(90, -30, 6555, 2895);
  Frame1.Font(form_font);
  Frame1.Caption("");

  const platform::FontSpec label_font{"宋体", 24, true};
  struct LabelDesign {
    runtime::Label& label;
    double left, top;
    const char* caption;
  };
  for (const LabelDesign& d : {LabelDesign{Label1, 150, 360, "学号:"}, LabelDesign{Label2, 150, 1200, "姓名:"},
                               LabelDesign{Label3, 120, 2085, "班级:"}}) {
    d.label.Container(Frame1);
    d.label.Move(d.left, d.top, 1560, 660);
    d.label.Caption(d.caption);
    d.label.Font(label_font);
    d.label.ForeColor(kLabelColour);
    d.label.BackStyle(0);
  }

  const platform::FontSpec show_font{"Times New Roman", 26.25, true};
  struct TextDesign {
    runtime::TextBox& box;
    double top;
  };
  for (const TextDesign& d : {TextDesign{Text1, 285}, TextDesign{Text2, 1160}, TextDesign{Text3, 2025}}) {
    d.box.Container(Frame1);
    d.box.Move(1440, d.top, 4890, 720);
    d.box.Font(show_font);
    d.box.ForeColor(kShowColour);
    d.box.Alignment(2);
    d.box.Text("?");
  }

  // Four captions of four characters in a 1155-twip button: the 12-point
  // face of 学生名单 serves all of them.
  const platform::FontSpec button_font{"宋体", 12, false};
  struct ButtonDesign {
    runtime::CommandButton& button;
    double left;
    const char* caption;
    bool enabled;
  };
  for (const ButtonDesign& d : {ButtonDesign{Command7, 360, "学生名单", true}, ButtonDesign{Command3, 1990, "动态播放", false},
                                ButtonDesign{Command4, 3620, "随机点名", false},
                                ButtonDesign{Command1, 5250, "退出点名", true}}) {
    d.button.Move(d.left, 3030, 1155, 360);
    d.button.Caption(d.caption);
    d.button.Font(button_font);
    d.button.Enabled(d.enabled);
    common::hover_focus(d.button);
  }
  Command7.OnClick = [this] { Command7_Click(); };
  Command3.OnClick = [this] { Command3_Click(); };
  Command4.OnClick = [this] { Command4_Click(); };
  Command1.OnClick = [this] { Command1_Click(); };

  Text4.Move(4560, 3360, 2055, 435);
  Text4.Font(form_font);
  Text4.Text("");
  Text4.Visible(false);

  Timer1.Interval(30);
  Timer1.Enabled(false);
  Timer1.OnTimer = [this] { Timer1_Timer(); };
}

// ------------------------------------------------------------------ window

void FRdraw::Form_Load() {
  // The design's start-up position: centred on the screen, once the window
  // manager's frame is part of Width and Height.
  Move((session().ScreenWidth() - Width()) / 2, (session().ScreenHeight() - Height()) / 2);
  runtime::SkipFailingSteps skip;
  skip([&] { TickCount = 0; });
  skip([&] { PlayCount = 1; });
  skip([&] { DrawnCount = 0; });
  skip([&] { DoEvents(); });
  skip([&] { RosterClosed = 1; });
  skip([&] { DesktopDir = platform().desktop_folder(); });
  skip([&] { common::keep_on_top(*this); });
}

void FRdraw::Form_Resize() {
  runtime::SkipFailingSteps skip;
  skip([&] { Left((session().ScreenWidth() - Width()) / 2); });
  skip([&] {
    if (Command3.Enabled()) Command3.SetFocus();
  });
}

void FRdraw::Form_Unload(int& Cancel) {
  // The toolbar's 退出程序 and the window's close button end an unfinished
  // round as 退出点名 does: its draw order is cleared and saved.
  runtime::SkipFailingSteps skip;
  skip([&] { Timer1.Enabled(false); });
  if (RosterClosed == 0) skip([&] { LeaveRoster(); });
}

// ------------------------------------------------------------------ buttons

void FRdraw::Command7_Click() {
  PlayCount = 1;
  CommonDialog1.FileName.clear();
  CommonDialog1.Filter = kDialogFilter;
  CommonDialog1.InitDir = DesktopDir;
  CommonDialog1.FileName = session().ShowOpen("", CommonDialog1.Filter, CommonDialog1.InitDir);
  CommonDialog1.InitDir = DesktopDir;
  if (!loaded()) return;  // left while the dialog was open
  if (!CommonDialog1.FileName.empty()) {
    RosterPath = CommonDialog1.FileName;
    Command7.Enabled(false);
    Command3.Enabled(true);
    ExpectRoster();
  } else {
    MsgBox(kNoRosterText, kNoticeButtons, kNoRosterTitle);
  }
}

void FRdraw::Command3_Click() {
  if (!loaded()) return;
  PlayCount = common::add16(PlayCount, 1);
  if (PlayCount <= 2) {
    if (!LoadRoster()) return;
    // Pending events ran at the end of the load: the roll call may have
    // been left meanwhile.
    if (!loaded() || !Visible()) return;
  } else {
    PlayCount = 3;
  }
  runtime::SkipFailingSteps skip;
  skip([&] { Timer1.Enabled(true); });
  skip([&] { Command3.Enabled(false); });
  skip([&] { Command4.Enabled(true); });
  skip([&] { Command4.SetFocus(); });
}

std::int16_t FRdraw::RandomIndex() {
  // Seeded once, as the classic generator allows: re-seeding from the clock
  // before every value gives the same value within one clock tick, which
  // would keep the draw's rejection loop spinning until the clock moves.
  if (!seeded_) {
    Randomize();
    seeded_ = true;
  }
  return random_index(TotalCount, Rnd());
}

void FRdraw::Timer1_Timer() {
  runtime::SkipFailingSteps skip;
  skip([&] {
    const std::int16_t k = RandomIndex();
    Text1.Text(common::Trim(StudentNo.at(static_cast<std::size_t>(k - 1))));
    Text2.Text(common::Trim(StudentName.at(static_cast<std::size_t>(k - 1))));
  });
  skip([&] {
    TickCount = common::add16(TickCount, 1);
    if (TickCount > 100) {
      common::keep_on_top(*this);
      TickCount = 0;
    }
  });
}

void FRdraw::Command4_Click() {
  runtime::SkipFailingSteps skip;
  skip([&] { Timer1.Enabled(false); });
  skip([&] { Command3.Enabled(true); });
  bool picked = false;
  skip([&] {
    // Nobody left to draw cannot happen while the button is enabled (a
    // round ends after DrawCount draws); never spin if it somehow did.
    bool any = false;
    for (int i = 0; i < TotalCount && !any; ++i) any = Undrawn.at(static_cast<std::size_t>(i)) == 1;
    if (!any) return;
    Pick = RandomIndex();
    while (Undrawn.at(static_cast<std::size_t>(Pick - 1)) == 0) Pick = RandomIndex();
    picked = true;
  });
  if (!picked) return;
  const auto at = static_cast<std::size_t>(Pick - 1);
  skip([&] { Text1.Text(common::Trim(StudentNo[at])); });
  skip([&] { Text2.Text(common::Trim(StudentName[at])); });
  skip([&] { Undrawn[at] = 0; });
  skip([&] { DrawSeq = common::add16(DrawSeq, 1); });
  skip([&] { MarkDraw(); });
  skip([&] { DrawnCount = common::add16(DrawnCount, 1); });
  skip([&] {
    AnyLeft = 0;
    for (int i = 1; i <= DrawCount; ++i) {
      if (Undrawn.at(static_cast<std::size_t>(i - 1)) == 1) AnyLeft = 1;
    }
  });
  if (AnyLeft == 1 && DrawnCount != DrawCount) {
    skip([&] { Command3.SetFocus(); });
  } else {
    // The round is over.  Its draw order is saved before the notice, so
    // nothing waits on the teacher's OK.
    skip([&] { Command3.Enabled(false); });
    skip([&] { Command4.Enabled(false); });
    skip([&] { EndOfRound(); });
    skip([&] { DrawSeq = 0; });
    skip([&] { MsgBox(round_over_notice(), kNoticeButtons, kNoticeTitle); });
    if (!save_notice_.empty()) skip([&] { MsgBox(save_notice_, kNoticeButtons, kNoticeTitle); });
  }
  skip([&] { Command4.Enabled(false); });
}

void FRdraw::Command1_Click() {
  runtime::SkipFailingSteps skip;
  skip([&] { Hide(); });
  skip([&] { Timer1.Enabled(false); });
  skip([&] { DoEvents(); });
  if (!loaded()) return;
  if (RosterClosed == 0) skip([&] { LeaveRoster(); });
  skip([&] { toolbar_.Form1_Timer1().Interval(3000); });
  skip([&] { Unload(); });
}

}  // namespace rollcall
