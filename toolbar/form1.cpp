#include "toolbar/form1.h"

#include "annotate/help_text.h"
#include "common/conversions.h"
#include "common/window_behaviours.h"
#include "runtime/skip.h"
#include "toolbar/tutorbar_app.h"

namespace toolbar {
namespace {

// The panel colour of the background picture behind the button row.
constexpr std::uint32_t kPanelColour = 0xF3EEEC;
constexpr std::uint32_t kStatusColour = 0xC00000;

std::string tool_missing_notice(const std::string& tool, const std::string& what) {
  return "      对不起，无法启动“" + tool + "”：找不到" + what + "！   \r\n";
}

}  // namespace

std::string already_running_notice() { return "      您好，Chalkwise已运行、贴边隐藏于屏幕顶端！   \r\n"; }

Form1::Form1(runtime::Session& session, TutorbarApp& app) : Form(session, "Form1"), app_(app) { design(); }

void Form1::design() {
  BorderStyle(0);
  BypassWindowManager(true);  // rests mostly above the screen edge
  ShowInTaskbar(false);
  Caption("Chalkwise");
  ClientSize(12450, 1560);
  const std::string dir = session().AppPath() + "/";
  Icon(dir + "icon-64.png");
  runtime::SkipFailingSteps skip;  // artwork missing beside the program: plain look
  skip([&] { Picture(LoadPicture(dir + "background.png")); });

  Image6.Move(90, 75, 300, 300);
  Image6.Stretch(true);
  skip([&] { Image6.Picture(LoadPicture(dir + "icon.png")); });

  const platform::FontSpec title_font{"宋体", 9.75, false};
  Label6.Move(480, 120, 5880, 210);
  Label6.Font(title_font);
  Label6.BackStyle(0);
  Label6.Caption("Chalkwise");

  Label7.Move(4680, 120, 4845, 210);
  Label7.Font({"宋体", 9.75, true});
  Label7.ForeColor(kStatusColour);
  Label7.BackStyle(0);
  Label7.Caption(kDesignStatus);

  Frame1.Move(270, 480, 11895, 890);
  Frame1.Font({"宋体", 9, false});
  Frame1.BorderStyle(0);
  Frame1.BackColor(kPanelColour);

  runtime::Image* pictures[] = {&Image1, &Image2, &Image3, &Image4, &Image5, &Image7, &Image8};
  runtime::Label* captions[] = {&Label1, &Label2, &Label3, &Label4, &Label5, &Label8, &Label9};
  const char* texts[] = {"文档查阅", "图像浏览", "屏幕标注", "随机点名", "时间提醒", "帮助信息", "退出程序"};
  for (int i = 0; i < 7; ++i) {
    runtime::Image& pic = *pictures[i];
    runtime::Label& cap = *captions[i];
    pic.Container(Frame1);
    pic.Stretch(true);
    pic.Move(180 + 1700 * i, 285, 360, 360);
    skip([&] { pic.Picture(LoadPicture(dir + "button" + std::to_string(i) + ".png")); });
    cap.Container(Frame1);
    cap.Move(630 + 1700 * i, 375, 900, 240);
    cap.Font({"宋体", 9, false});
    cap.BackStyle(0);
    cap.Caption(texts[i]);
    common::use_pointing_hand(pic, session());
    common::use_pointing_hand(cap, session());
  }

  Image1.OnClick = [this] { Image1_Click(); };
  Label1.OnClick = [this] { Label1_Click(); };
  Image2.OnClick = [this] { Image2_Click(); };
  Label2.OnClick = [this] { Label2_Click(); };
  Image3.OnClick = [this] { Image3_Click(); };
  Label3.OnClick = [this] { Label3_Click(); };
  Image4.OnClick = [this] { Image4_Click(); };
  Label4.OnClick = [this] { Label4_Click(); };
  Image5.OnClick = [this] { Image5_Click(); };
  Label5.OnClick = [this] { Label5_Click(); };
  Image7.OnClick = [this] { Image7_Click(); };
  Label8.OnClick = [this] { Label8_Click(); };
  Image8.OnClick = [this] { Image8_Click(); };
  Label9.OnClick = [this] { Label9_Click(); };

  Timer1.Interval(500);
  Timer1.Enabled(false);
  Timer1.OnTimer = [this] { Timer1_Timer(); };
  Timer2.Interval(10);
  Timer2.Enabled(false);
  Timer2.OnTimer = [this] { Timer2_Timer(); };
  Timer3.Interval(100);
  Timer3.Enabled(true);
  Timer3.OnTimer = [this] { Timer3_Timer(); };

  // Idle ticks.  Once the start-up count is full, a keep-on-top tick
  // changes nothing while nothing covers the toolbar; an auto-hide tick
  // writes nothing before the slide has ended, and after it nothing new
  // while the toolbar already is where the cursor puts it.
  Timer1.PassOverIdleTicks([this] {
    return StartTicks >= 10 && common::nothing_covers(*this) ? runtime::Timer::kIdleUntilWoken : 0;
  });
  Timer3.PassOverIdleTicks([this] {
    return SlideTicks <= 59 || Top() == auto_hide_top() ? runtime::Timer::kIdleUntilWoken : 0;
  });
}

// ------------------------------------------------------------------ start-up

void Form1::Form_Load() {
  StartTicks = 0;
  app_.ScrMarkLoaded() = 0;
  SlideTicks = 0;
  if (session().AppPrevInstance()) {
    common::notice(*this, already_running_notice(), common::kToolbarTitle);
    Unload();
    End();
  }
  common::keep_on_top(*this);
  Left((session().ScreenWidth() - Width()) / 2);
  Top(1200);
  SlideStep = common::CInt(Top() / 60);
  Timer1.Enabled(true);
}

void Form1::Timer1_Timer() {
  if (StartTicks < 10) StartTicks = common::add16(StartTicks, 1);
  if (StartTicks == 1) {
    StatusText = "";
    Label7.Caption(kSlidingStatus + StatusText);
    Timer2.Enabled(true);
  }
  common::keep_on_top(*this);
}

void Form1::Timer2_Timer() {
  if (SlideTicks >= 60) {
    Label7.Caption(StatusText);
    Timer1.Interval(2500);
    Timer2.Enabled(false);
    return;
  }
  SlideTicks = common::add16(SlideTicks, 1);
  Top(Top() - SlideStep);
}

double Form1::auto_hide_top() const {
  const float left = static_cast<float>(ScaleX(Left(), runtime::kScaleTwips, runtime::kScalePixels));
  const float top = static_cast<float>(ScaleY(Top(), runtime::kScaleTwips, runtime::kScalePixels));
  const float width = static_cast<float>(ScaleX(Width(), runtime::kScaleTwips, runtime::kScalePixels));
  const std::int16_t height = common::CInt(ScaleY(Height(), runtime::kScaleTwips, runtime::kScalePixels));
  const platform::PointPx cursor = platform().cursor_pos_px();
  const bool over = common::point_in_inclusive(static_cast<float>(cursor.x), static_cast<float>(cursor.y), left, top,
                                               width, static_cast<float>(height));
  return over ? 0 : 30 - Height();
}

void Form1::Timer3_Timer() {
  const double top = auto_hide_top();
  if (SlideTicks <= 59) return;
  Top(top);
}

void Form1::HideNow() { Top(30 - Height()); }

// ------------------------------------------------------------------ launcher

void Form1::start_program(const std::string& file_name, const std::string& tool_caption) {
  const std::string path = session().AppPath() + "/" + file_name;
  try {
    session().Shell(path);
  } catch (const base::Error&) {
    // Nothing of the toolbar changes: tell the teacher what is missing.
    common::notice(*this, tool_missing_notice(tool_caption, "程序文件“" + file_name + "”"), common::kToolbarTitle);
  }
}

void Form1::Image1_Click() {
  HideNow();
  start_program("Pagewell", "文档查阅");
}
void Form1::Label1_Click() { Image1_Click(); }

void Form1::Image2_Click() {
  HideNow();
  start_program("Lumenpane", "图像浏览");
}
void Form1::Label2_Click() { Image2_Click(); }

void Form1::annotation_button(bool from_caption) {
  HideNow();
  if (app_.ScrMarkLoaded() == 1) {
    const std::string text = annotate::help_text(from_caption ? annotate::HelpWording::Caption : annotate::HelpWording::Picture);
    if (from_caption) app_.annotation.FScrM1->Timer1.Enabled(false);
    common::notice(*this, text, common::kAnnotateTitle);
    if (from_caption) app_.annotation.FScrM1->Timer1.Enabled(true);
    return;
  }
  app_.annotation.FScrM1.Load();
  app_.annotation.FScrM2.Load();
  app_.ScrMarkLoaded() = 1;
}
void Form1::Image3_Click() { annotation_button(false); }
void Form1::Label3_Click() { annotation_button(true); }

void Form1::roll_call_button(int keep_on_top_interval_ms) {
  HideNow();
  Timer1.Interval(keep_on_top_interval_ms);
  app_.FRdraw.Load();
  app_.FRdraw->Visible(true);
}
void Form1::Image4_Click() { roll_call_button(2500); }
void Form1::Label4_Click() { roll_call_button(5000); }

void Form1::reminder_button() {
  HideNow();
  runtime::SkipFailingSteps skip;
  skip([&] { app_.FTrmder.Unload(); });
  skip([&] { DoEvents(); });
  skip([&] { DoEvents(); });
  skip([&] { DoEvents(); });
  skip([&] { app_.FTrmder.Load(); });
  skip([&] { app_.FTrmder->Visible(true); });
}
void Form1::Image5_Click() { reminder_button(); }
void Form1::Label5_Click() { reminder_button(); }

void Form1::help_button(bool hide_after) {
  DoEvents();
  // The help document opens in the desktop's own viewer, or in a help
  // window of ours where the desktop has none; its path is passed as one
  // argument, so a folder with blanks works.
  const std::string path = session().AppPath() + "/帮助文件.html";
  const bool exists = session().FileExists(path, platform::FileKinds::IncludeHiddenAndSystem);
  if (!exists) {
    common::notice(*this, "      对不起，无法打开帮助信息：找不到帮助文件“帮助文件.html”！   \r\n", common::kToolbarTitle);
  } else if (!platform().show_help(path)) {
    common::notice(*this, "      对不起，无法打开帮助信息：无法读取帮助文件“帮助文件.html”！   \r\n", common::kToolbarTitle);
  }
  if (hide_after) HideNow();
}
void Form1::Image7_Click() { help_button(false); }
void Form1::Label8_Click() { help_button(true); }

void Form1::exit_button() {
  app_.FTrmder.Unload();
  app_.annotation.FScrM1.Unload();
  app_.annotation.FScrM2.Unload();
  app_.FRdraw.Unload();
  app_.Form1.Unload();
  End();
}
void Form1::Image8_Click() { exit_button(); }
void Form1::Label9_Click() { exit_button(); }

}  // namespace toolbar
