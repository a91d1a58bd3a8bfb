#include "picture_viewer/form1.h"

#include <algorithm>
#include <cmath>

#include "common/conversions.h"
#include "runtime/skip.h"

namespace picture_viewer {

namespace {

constexpr double kMinWidth = 240;
constexpr double kMinHeight = 1200;
constexpr int kTopmostEveryTicks = 60;  // re-assert on the tick after the 60th

}  // namespace

std::string picture_named(const std::string& command_line) { return common::Trim(command_line); }

std::uint32_t frame_colour(int colour_index) {
  switch (colour_index) {
    case 2: return 0x00FF00FF;  // purple
    case 3: return 0x00FF0000;  // blue
    default: return 0x000000FF;  // red
  }
}

FORM1::FORM1(runtime::Session& s) : Form(s, "FORM1") {
  BorderStyle(2);
  Caption(kCaption);
  BackColor(0x8000000F);
  Icon(s.AppPath() + "/" + kIconFile);
  ClientSize(5925, 4380);

  // Slot 16 stays beneath the picture; 0..15, the marker and the help
  // panel's backing lie above it, slot 15 highest of the frames.
  for (int i = 0; i <= Shape1.UBound(); ++i) {
    runtime::Shape& f = Shape1(i);
    const bool beneath = i == Shape1.UBound();
    f.ShapeType(0);
    f.Move(0, 0, beneath ? 255 : 375, beneath ? 255 : 375);
    f.BorderColor(frame_colour(1));
    f.BorderWidth(2);
    f.BorderStyle(1);
    f.FillStyle(1);
    f.BackStyle(0);
  }
  Image1.Move(0, 0, 6270, 3900);
  Image1.Stretch(false);
  try {
    // The design's sample picture; without it the image stays empty at its
    // design size.
    const std::string sample = s.AppPath() + "/" + kSampleFile;
    if (s.FileExists(sample, platform::FileKinds::NormalOnly)) Image1.Picture(s.LoadPicture(sample));
  } catch (const base::Error&) {
  }
  Shape2.ShapeType(0);
  Shape2.Move(0, 0, 60, 60);
  Shape2.BorderColor(0x000000FF);
  Shape2.FillColor(0x000000FF);
  Shape2.FillStyle(0);
  Shape2.Visible(false);
  for (int i = 0; i <= 15; ++i) Shape1(i).ZOrder(0);
  Label2.Move(0, 0, 4605, 2610);
  Label2.Caption("");
  Label2.BackStyle(1);
  Label2.BackColor(0x8000000F);
  Label2.Visible(false);
  Label2.ZOrder(0);

  Frame2.Move(0, 3960, 5895, 420);
  Frame2.BorderStyle(0);
  Frame2.Caption("");
  Frame2.BackColor(0x80000016);
  struct ButtonDesign {
    runtime::CommandButton& button;
    double left;
    const char* caption;
  };
  for (const ButtonDesign& b : {ButtonDesign{Command3, 90, "打开"}, ButtonDesign{Command4, 757, "复原"},
                                ButtonDesign{Command5, 1424, kMarkOff}, ButtonDesign{Command6, 2091, "帮助"},
                                ButtonDesign{Command1, 2760, "退出"}}) {
    b.button.Container(Frame2);
    b.button.Move(b.left, 45, 540, 330);
    b.button.Caption(b.caption);
  }
  Command4.Enabled(false);
  struct PaletteDesign {
    runtime::Label& label;
    double left;
    int colour_index;
  };
  for (const PaletteDesign& p :
       {PaletteDesign{Label8, 3480, 1}, PaletteDesign{Label10, 3720, 2}, PaletteDesign{Label9, 3960, 3}}) {
    p.label.Container(Frame2);
    p.label.Move(p.left, 120, 135, 195);
    p.label.Caption("◆");
    p.label.Font({"宋体", 6.75, false});
    p.label.ForeColor(frame_colour(p.colour_index));
    p.label.BackStyle(0);
    p.label.Visible(false);
  }
  Label3.Container(Frame2);
  Label3.Move(4200, 90, 1575, 210);
  Label3.Caption("← 请选择标注颜色");
  Label3.BackStyle(0);
  Label3.Visible(false);

  Frame1.Move(0, 0, 4425, 2475);
  Frame1.Caption("");
  Frame1.Visible(false);
  Label1.Container(Frame1);
  Label1.Move(1560, 210, 1050, 255);
  Label1.Caption("简要说明");
  Label1.ForeColor(0x000000FF);
  Label1.Font({"宋体", 11.25, true});
  Label1.BackStyle(0);
  struct HelpLine {
    runtime::Label& label;
    double top, width;
    const char* text;
  };
  for (const HelpLine& h : {HelpLine{Label6, 570, 4170, "1. 点击左下角的“打开”按钮，打开要浏览的图像文件"},
                            HelpLine{Label11, 930, 4170, "2. 拖动本程序窗口边框，可以放大或缩小显示的图像"},
                            HelpLine{Label7, 1290, 4170, "3. 点击右下角的“复原”按钮，恢复成图像的原始大小"},
                            HelpLine{Label12, 1650, 4170, "4. 点击“画框”按钮，可以在图片上拖动鼠标画框标注"},
                            HelpLine{Label13, 2010, 2280, "5. 点击“退出”按钮退出程序。"}}) {
    h.label.Container(Frame1);
    h.label.Move(120, h.top, h.width, 255);
    h.label.Caption(h.text);
    h.label.Font({"Times New Roman", 9, false});
    h.label.BackStyle(0);
  }
  Command2.Container(Frame1);
  Command2.Move(2490, 1980, 1695, 375);
  Command2.Caption("好的，我知道了！");
  Command2.Visible(false);

  Timer3.Interval(100);
  Timer3.Enabled(true);

  // ---- wiring
  Command1.OnClick = [this] { Command1_Click(); };
  Command2.OnClick = [this] { Command2_Click(); };
  Command3.OnClick = [this] { Command3_Click(); };
  Command4.OnClick = [this] { Command4_Click(); };
  Command5.OnClick = [this] { Command5_Click(); };
  Command6.OnClick = [this] { Command6_Click(); };
  Label8.OnClick = [this] { Label8_Click(); };
  Label9.OnClick = [this] { Label9_Click(); };
  Label10.OnClick = [this] { Label10_Click(); };
  Image1.OnClick = [this] { Image1_Click(); };
  Image1.OnMouseDown = [this](int b, int sh, float x, float y) { Image1_MouseDown(b, sh, x, y); };
  Image1.OnMouseMove = [this](int b, int sh, float x, float y) { Image1_MouseMove(b, sh, x, y); };
  Image1.OnMouseUp = [this](int b, int sh, float x, float y) { Image1_MouseUp(b, sh, x, y); };
  common::make_grip(Frame2, Drag, *this);
  Timer3.OnTimer = [this] { Timer3_Timer(); };
  // A tick only counts towards the next keep-on-top, which changes nothing
  // while nothing covers the window.
  Timer3.PassOverIdleTicks(
      [this] {
        if (common::nothing_covers(*this)) return runtime::Timer::kIdleUntilWoken;
        return std::max(0, kTopmostEveryTicks - TopmostTicks);
      },
      [this](int n) { TopmostTicks = static_cast<std::int16_t>((TopmostTicks + n) % (kTopmostEveryTicks + 1)); });
}

// ------------------------------------------------------------------ start-up

void FORM1::Form_Load() {
  Visible(false);
  CmdPath.clear();
  DesktopDir.clear();
  FitWidth = FitHeight = NewWidth = NewHeight = 0;
  LayoutReady = 0;
  Drag = common::DragState{};
  DragBlocked = -1;
  MarkMode = -1;
  DrawStage = 0;
  StartX = 0;
  StartY = 0;
  LastX = 0;
  LastY = 0;
  FrameIndex = -1;
  ColourIndex = 1;
  TopmostTicks = 0;
  Left(300);

  if (session().AppPrevInstance()) {
    Visible(false);
    Unload();
    End();
  }
  pump(2);
  DesktopDir = platform().desktop_folder();
  for (int i = 0; i <= Shape1.UBound(); ++i) Shape1(i).Visible(false);
  // The frame the window manager gives the window, measured once at the
  // design size.
  ChromeWidth = common::CLng(Width() - ScaleWidth());
  ChromeHeight = static_cast<float>(Height() - ScaleHeight());
  common::keep_on_top(*this);
  Frame2.Width(Width());
  toolbar_seen_ = platform().process_running(kToolbarProcess);
  CmdPath = picture_named(session().Command());

  if (!CmdPath.empty() && session().FileExists(CmdPath, platform::FileKinds::NormalOnly)) {
    // From here a failing step is skipped; a picture that cannot be read
    // leaves the sample, and the layout is made around it.
    runtime::SkipFailingSteps skip;
    bool picture_refused = false;
    skip([&] { Image1.Stretch(false); });
    skip([&] {
      try {
        Image1.Picture(LoadPicture(CmdPath));
      } catch (const base::Error&) {
        picture_refused = true;
        throw;
      }
    });
    skip([&] { FitAndApply(1); });
    skip([&] { LayoutReady = 1; });
    skip([&] {
      if (toolbar_seen_) Top(600);
    });
    skip([&] { Visible(true); });
    // A file that does not decode is not silently replaced by the sample:
    // the viewer says so, over its window, as 打开 does.
    if (picture_refused) skip([&] { MsgBox(kCannotOpen, runtime::kMsgOkOnly); });
    return;
  }
  if (!CmdPath.empty()) {
    Visible(false);
    MsgBox(kFileMissing, runtime::kMsgOkOnly);
    Unload();
    End();
  }
  // No picture given: the sample at its design size, centred.
  FitWidth = Image1.Width();
  FitHeight = Image1.Height();
  Frame2.Top(FitHeight);
  Height(FitHeight + ChromeHeight + Frame2.Height());
  Width(FitWidth + ChromeWidth);
  Left(static_cast<float>((ScreenWidth() - Width()) / 2));
  Top(static_cast<float>((ScreenHeight() - Height()) / 2));
  LayoutReady = 1;
  if (toolbar_seen_) Top(600);
  Visible(true);
}

// ------------------------------------------------------------------ layout

void FORM1::Form_Resize() {
  if (Width() < kMinWidth) Width(kMinWidth);
  if (Height() < kMinHeight) Height(kMinHeight);
  Image1.Stretch(true);
  if (Width() >= kMinWidth && Height() >= kMinHeight) {
    Image1.Width(std::max(0.0, Width() - ChromeWidth));
    Image1.Height(std::max(0.0, Height() - ChromeHeight - Frame2.Height()));
    Frame2.Top(Image1.Height());
    Frame2.Width(Width());
    if (LayoutReady == 1 && (Image1.Width() != FitWidth || Image1.Height() != FitHeight)) Command4.Enabled(true);
  }
  repaint_bar();
  pump(4);
  if (Height() >= ScreenHeight() - ChromeHeight) Top(0);
  common::keep_on_top(*this);
}

void FORM1::Timer3_Timer() {
  TopmostTicks = common::add16(TopmostTicks, 1);
  if (TopmostTicks > kTopmostEveryTicks) {
    common::keep_on_top(*this);
    TopmostTicks = 0;
  }
}

void FORM1::Image1_Click() { common::keep_on_top(*this); }

void FORM1::Command1_Click() {
  Unload();
  End();
}

// ------------------------------------------------------------------ opening and fitting

double FORM1::ScreenWidth() const { return session().ScreenWidth(); }
double FORM1::ScreenHeight() const { return session().ScreenHeight(); }

double FORM1::available_width() const { return ScreenWidth() - ChromeWidth; }
double FORM1::available_height() const { return ScreenHeight() - ChromeHeight - Frame2.Height(); }

void FORM1::LoadNatural(const runtime::StdPicture& picture) {
  Image1.Stretch(false);
  Image1.Picture(picture);
}

void FORM1::FitAndApply(int pumps) {
  FitWidth = Image1.Width();
  FitHeight = Image1.Height();
  DoEvents();
  FitToScreen();
  ApplyFittedSize(pumps);
}

void FORM1::FitToScreen() {
  // Divisions before multiplications, with the whole-number available size
  // as the dividend, so the proportions come out as the original's did.
  double w0 = FitWidth, h0 = FitHeight;
  if (w0 > h0 && w0 >= available_width()) {
    NewWidth = available_width();
    NewHeight = common::CLng(available_width()) / w0 * h0;
    if (NewHeight >= available_height()) {
      NewHeight = available_height();
      NewWidth = common::CLng(available_height()) / h0 * w0;
    }
    FitWidth = NewWidth;
    FitHeight = NewHeight;
  }
  w0 = FitWidth;
  h0 = FitHeight;
  if (FitWidth <= FitHeight && FitHeight >= available_height()) {
    NewHeight = available_height();
    NewWidth = common::CLng(available_height()) / h0 * w0;
    if (NewWidth >= available_width()) {
      NewWidth = available_width();
      NewHeight = common::CLng(available_width()) / w0 * h0;
    }
    FitWidth = NewWidth;
    FitHeight = NewHeight;
  }
}

void FORM1::ApplyFittedSize(int pumps) {
  Image1.Stretch(true);
  DoEvents();
  Image1.Width(static_cast<float>(FitWidth));
  Image1.Height(static_cast<float>(FitHeight));
  pump(pumps);
  Frame2.Top(static_cast<float>(FitHeight));
  Height(static_cast<float>(FitHeight + ChromeHeight + Frame2.Height()));
  Width(static_cast<float>(FitWidth + ChromeWidth));
  Left(static_cast<float>((ScreenWidth() - Width()) / 2));
  Top(static_cast<float>((ScreenHeight() - Height()) / 2));
}

void FORM1::Command3_Click() {
  HideHelp();
  CommonDialog1.FileName.clear();
  CommonDialog1.Filter = kOpenFilter;
  CommonDialog1.InitDir = DesktopDir;
  CommonDialog1.FileName = ShowOpen(kOpenTitle, CommonDialog1.Filter, CommonDialog1.InitDir);
  CommonDialog1.InitDir = DesktopDir;
  if (CommonDialog1.FileName.empty()) return;
  LayoutReady = 0;
  HideHelp();
  const std::string path = CommonDialog1.FileName;
  // The file is read before anything changes, so a picture the loader
  // cannot decode leaves the window exactly as it was.
  runtime::StdPicture picture;
  try {
    picture = LoadPicture(path);
  } catch (const base::Error&) {
    LayoutReady = 1;
    MsgBox(kCannotOpen, runtime::kMsgOkOnly);
    return;
  }
  LoadNatural(picture);
  HideHelp();
  Command5.Caption(kMarkOff);
  LayoutReady = 1;
  Command4.Enabled(false);
  EndMarking();
  DragBlocked = -1;
  FitAndApply(4);
  Command4.Enabled(false);
  LayoutReady = 1;
  repaint_bar();
}

// ------------------------------------------------------------------ moving and restoring

void FORM1::Form_MouseDown(int, int, float X, float Y) { common::drag_mouse_down(Drag, X, Y); }
void FORM1::Form_MouseMove(int, int, float X, float Y) { common::drag_mouse_move(Drag, *this, X, Y); }
void FORM1::Form_MouseUp(int, int, float, float) { common::drag_mouse_up(Drag); }

void FORM1::Command4_Click() {
  HideHelp();
  Command5.Caption(kMarkOff);
  Height(static_cast<float>(FitHeight + ChromeHeight + Frame2.Height()));
  Width(static_cast<float>(FitWidth + ChromeWidth));
  Left(static_cast<float>((ScreenWidth() - Width()) / 2));
  Top(static_cast<float>((ScreenHeight() - Height()) / 2));
  LayoutReady = 1;
  Command4.Enabled(false);
  EndMarking();
  DragBlocked = -1;
  repaint_bar();
}

// ------------------------------------------------------------------ marking

void FORM1::Image1_MouseDown(int Button, int, float X, float Y) {
  if (Button == platform::kLeftButton && MarkMode == 1) {
    ++DrawStage;
    if (DrawStage == 1) {
      Image1.MousePointer(runtime::kPointerSizeAll);
      StartX = common::CLng(X);
      StartY = Y;
      FrameIndex = std::min(FrameIndex + 1, Shape1.UBound());
      Shape2.Left(X - 3);
      Shape2.Top(Y - 3);
      Shape2.Visible(true);
    }
    Command4.Enabled(true);
  }
  common::drag_mouse_down(Drag, X, Y);
}

void FORM1::Image1_MouseMove(int, int, float X, float Y) {
  if ((X != LastX || Y != static_cast<float>(LastY)) && DrawStage == 1 && MarkMode == 1) {
    runtime::Shape& f = Shape1(FrameIndex);
    f.Visible(true);
    double yy = Y;
    if (Y > Frame2.Top()) yy = Frame2.Top();
    if (Y < 0) yy = 0;
    f.Width(std::fabs(X - static_cast<double>(StartX)));
    f.Height(std::fabs(yy - StartY));
    f.Left(Image1.Left() + (StartX < X ? static_cast<double>(StartX) : static_cast<double>(X)));
    f.Top(Image1.Top() + (StartY < yy ? static_cast<double>(StartY) : yy));
    f.BorderColor(frame_colour(ColourIndex));
  }
  LastX = X;
  LastY = common::CLng(Y);
  if (DragBlocked != 1) common::drag_mouse_move(Drag, *this, X, Y);
}

void FORM1::Image1_MouseUp(int, int, float, float) {
  common::drag_mouse_up(Drag);
  if (DrawStage == 1) {
    DrawStage = 0;
    Shape2.Visible(false);
  }
}

void FORM1::Command5_Click() {
  DragBlocked = -DragBlocked;
  Command5.Caption(DragBlocked == 1 ? kMarkOn : kMarkOff);
  HideHelp();
  DrawStage = 0;
  MarkMode = -MarkMode;
  if (MarkMode == 1) {
    Image1.MousePointer(runtime::kPointerCross);
    for (runtime::Label* l : {&Label8, &Label9, &Label10, &Label3}) l->Visible(true);
  } else {
    Image1.MousePointer(runtime::kPointerDefault);
    for (runtime::Label* l : {&Label8, &Label9, &Label10, &Label3}) l->Visible(false);
    for (int i = 0; i <= Shape1.UBound(); ++i) Shape1(i).Visible(false);
    ColourIndex = 1;
    FrameIndex = -1;
    Shape2.Visible(false);
    if (Image1.Height() == FitHeight && Image1.Width() == FitWidth) Command4.Enabled(false);
  }
}

void FORM1::Label8_Click() { ColourIndex = 1; }
void FORM1::Label10_Click() { ColourIndex = 2; }
void FORM1::Label9_Click() { ColourIndex = 3; }

// ------------------------------------------------------------------ help

void FORM1::Command6_Click() {
  Label2.Left(210);
  Label2.Top(Frame2.Top() - Label2.Height() - 210);
  Frame1.Left(Label2.Left() + 90);
  Frame1.Top(Label2.Top() + 30);
  Label2.Visible(true);
  Frame1.Visible(true);
  Command2.Visible(true);
  Command2.SetFocus();
}

void FORM1::Command2_Click() { HideHelp(); }

// ------------------------------------------------------------------ shared steps

void FORM1::HideHelp() {
  Label2.Visible(false);
  Frame1.Visible(false);
  Command2.Visible(false);
}

void FORM1::EndMarking() {
  DrawStage = 0;
  Image1.MousePointer(runtime::kPointerDefault);
  for (runtime::Label* l : {&Label8, &Label9, &Label10, &Label3}) l->Visible(false);
  for (int i = 0; i <= Shape1.UBound(); ++i) Shape1(i).Visible(false);
  ColourIndex = 1;
  FrameIndex = -1;
  Shape2.Visible(false);
  MarkMode = -1;
}

void FORM1::repaint_bar() { Frame2.Refresh(); }

void FORM1::pump(int times) {
  for (int i = 0; i < times; ++i) DoEvents();
}

}  // namespace picture_viewer
