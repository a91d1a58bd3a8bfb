#pragma once
// The picture viewer's only window: one picture stretched over the client
// area above a bar of five buttons.  The teacher zooms by sizing the window,
// pans by dragging it, returns to the fitted size and marks regions with
// coloured frames.
#include <cstdint>
#include <string>

#include "common/window_behaviours.h"
#include "runtime/control.h"
#include "runtime/form.h"
#include "runtime/session.h"

namespace picture_viewer {

// Texts the viewer shows.
inline constexpr const char* kCaption = "Prismly";
// The program's title (boxes without a title of their own show it).
inline constexpr const char* kProgramTitle = "Lumenpane";
inline constexpr const char* kFileMissing = "对不起，文件不存在！";
inline constexpr const char* kCannotOpen = "对不起，无法打开该图像文件！";
inline constexpr const char* kOpenFilter =
    "PictureFile(*.BMP;*.GIF;*.JPG;*.WMF;*.ICO)|*.BMP;*.GIF;*.JPG;*.WMF;*.ICO";
inline constexpr const char* kOpenTitle = "打开";
inline constexpr const char* kMarkOn = "去框";
inline constexpr const char* kMarkOff = "画框";
// The toolbar program; when it runs the window starts just below it.
inline constexpr const char* kToolbarProcess = "tutorbar.exe";
// Files beside the program.
inline constexpr const char* kSampleFile = "lumenpane_sample.jpg";
inline constexpr const char* kIconFile = "lumenpane_icon.png";

// The picture a command line names: the whole line is one path, blanks at
// either end do not count; empty when it names none.  The program hands it
// to the platform to decode ahead of the window, the form opens it.
std::string picture_named(const std::string& command_line);

// Frame colours by ColourIndex (1 red, 2 purple, 3 blue), 0x00BBGGRR.
std::uint32_t frame_colour(int colour_index);

// What the common open dialog holds between uses.
struct OpenDialogState {
  std::string FileName;
  std::string Filter;
  std::string InitDir;
};

class FORM1 : public runtime::Form {
 public:
  explicit FORM1(runtime::Session& session);

  // ---- controls, in design order (later graphical ones paint above)
  runtime::ControlArray<runtime::Shape> Shape1{*this, "Shape1", 0, 16};
  runtime::Image Image1{*this, "Image1"};
  runtime::Shape Shape2{*this, "Shape2"};
  runtime::Label Label2{*this, "Label2"};
  runtime::Frame Frame2{*this, "Frame2"};
  runtime::CommandButton Command3{*this, "Command3"};
  runtime::CommandButton Command4{*this, "Command4"};
  runtime::CommandButton Command5{*this, "Command5"};
  runtime::CommandButton Command6{*this, "Command6"};
  runtime::CommandButton Command1{*this, "Command1"};
  runtime::Label Label8{*this, "Label8"};
  runtime::Label Label10{*this, "Label10"};
  runtime::Label Label9{*this, "Label9"};
  runtime::Label Label3{*this, "Label3"};
  runtime::Frame Frame1{*this, "Frame1"};
  runtime::Label Label1{*this, "Label1"};
  runtime::Label Label6{*this, "Label6"};
  runtime::Label Label11{*this, "Label11"};
  runtime::Label Label7{*this, "Label7"};
  runtime::Label Label12{*this, "Label12"};
  runtime::Label Label13{*this, "Label13"};
  runtime::CommandButton Command2{*this, "Command2"};
  runtime::Timer Timer3{*this, "Timer3"};
  OpenDialogState CommonDialog1;

  // Tooltips of the palette (kept with the design; shown where the
  // platform offers tooltips).
  static constexpr const char* kTipRed = "指定画框线条颜色为红色";
  static constexpr const char* kTipPurple = "指定画框线条颜色为紫色";
  static constexpr const char* kTipBlue = "指定画框线条颜色为蓝色";

  // ---- window state
  std::string CmdPath;
  std::string DesktopDir;
  std::int32_t ChromeWidth = 0;
  float ChromeHeight = 0;
  double FitWidth = 0, FitHeight = 0;
  double NewWidth = 0, NewHeight = 0;
  int LayoutReady = 0;
  common::DragState Drag;
  int DragBlocked = -1;
  int MarkMode = -1;
  int DrawStage = 0;
  // Positions are held wider than 16 bits, so a press far from the corner
  // of a large zoomed picture still works; rounding is unchanged.
  std::int32_t StartX = 0;
  float StartY = 0;
  float LastX = 0;
  std::int32_t LastY = 0;
  int FrameIndex = -1;
  int ColourIndex = 1;
  std::int16_t TopmostTicks = 0;

  // ---- event procedures
  void Form_Load() override;
  void Form_Resize() override;
  void Form_MouseDown(int Button, int Shift, float X, float Y) override;
  void Form_MouseMove(int Button, int Shift, float X, float Y) override;
  void Form_MouseUp(int Button, int Shift, float X, float Y) override;
  void Command1_Click();
  void Command2_Click();
  void Command3_Click();
  void Command4_Click();
  void Command5_Click();
  void Command6_Click();
  void Label8_Click();
  void Label9_Click();
  void Label10_Click();
  void Image1_Click();
  void Image1_MouseDown(int Button, int Shift, float X, float Y);
  void Image1_MouseMove(int Button, int Shift, float X, float Y);
  void Image1_MouseUp(int Button, int Shift, float X, float Y);
  void Timer3_Timer();

  // ---- shared steps
  void HideHelp();
  void EndMarking();
  // Loading and fitting, in two halves so that "打开" can run its own
  // steps between them: the picture at its natural size, then the fitted
  // size, the bar, the window size and the centring.
  void LoadNatural(const runtime::StdPicture& picture);
  void FitAndApply(int pumps);
  void FitToScreen();
  void ApplyFittedSize(int pumps);

  // Whether the toolbar was found running at start-up.
  bool toolbar_seen() const { return toolbar_seen_; }

 private:
  double ScreenWidth() const;
  double ScreenHeight() const;
  void repaint_bar();
  void pump(int times);
  double available_width() const;
  double available_height() const;

  bool toolbar_seen_ = false;
};

}  // namespace picture_viewer
