#pragma once
// The document viewer's only window: a borderless frame that hosts the word
// processor's window so that only the document page shows, with a bar of
// buttons to open a document, slide the page sideways, switch the window
// size, change the text size and exit.  The word processor is reached only
// through office::WordProcessor.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "common/window_behaviours.h"
#include "office/word_processor.h"
#include "runtime/control.h"
#include "runtime/form.h"
#include "runtime/session.h"

namespace document_viewer {

// Texts the viewer shows.
inline constexpr const char* kProgramTitle = "Pagewell";
inline constexpr const char* kCaption = "Leafwell";
inline constexpr const char* kTitleText = "Leafscope";
inline constexpr const char* kLoading = "正在载入文件，请稍候…";
inline constexpr const char* kPrompt = "请打开您要查阅的WORD教学素材文件！";
inline constexpr const char* kHint = "请在窗口中滚动鼠标前后翻页";
inline constexpr const char* kNotActivated = "　　对不起，当前计算机中安装的Word没有成功激活，程序将自动终止！";
inline constexpr const char* kOpenFilter = "WordFile(*.docx;*.doc)|*.docx;*.doc";
inline constexpr const char* kOpenTitle = "打开";
inline constexpr const char* kEnlarge = "放大窗口";
inline constexpr const char* kShrink = "缩小窗口";
// The teaching-material file that is opened from the desktop by itself.
inline constexpr const char* kDesktopFileName = "JXSC.docx";
// Artwork beside the program.
inline constexpr const char* kTitleFile = "pagewell_title.png";
inline constexpr const char* kIconFile = "pagewell_icon.png";
inline constexpr const char* kIllustrationFile = "pagewell_illustration.png";

// WordLoaded's two values.
inline constexpr const char* kYes = "YES";
inline constexpr const char* kNo = "NO";

// The notice of an opening that failed, naming the file and why.
std::string opening_failure_notice(const std::string& path, office::WordProcessorErrorKind why);
// Design top of the status line, where it shows the prompt.
inline constexpr double kPromptTop = 600;

// The frame shift for a screen width (twips) and window size, or nothing
// when the width is not one the table knows.
std::optional<std::int16_t> frame_shift_for(double screen_width_twips, bool enlarged);

// What the common open dialog holds between uses.
struct OpenDialogState {
  std::string FileName;
  std::string Filter;
  std::string InitDir;
};

class Form1 : public runtime::Form {
 public:
  Form1(runtime::Session& session, office::WordProcessorLauncher& word);

  // ---- controls, in paint order (windowed ones always paint above the
  // graphical ones of their container)
  runtime::Image Image1{*this, "Image1"};
  runtime::Label Label3{*this, "Label3"};
  runtime::Label Label7{*this, "Label7"};
  runtime::Label Label8{*this, "Label8"};
  runtime::Line Line1{*this, "Line1"};
  runtime::Line Line2{*this, "Line2"};
  runtime::Line Line3{*this, "Line3"};
  runtime::Line Line4{*this, "Line4"};
  runtime::Line Line5{*this, "Line5"};
  runtime::Line Line6{*this, "Line6"};
  runtime::Label Label1{*this, "Label1"};
  runtime::Label Label4{*this, "Label4"};
  runtime::Frame Frame2{*this, "Frame2"};
  runtime::PictureBox Picture1{*this, "Picture1"};
  // Above the clipping frame, whose top (240) lies under the strip (420).
  runtime::PictureBox Picture2{*this, "Picture2"};
  runtime::Image Image2{*this, "Image2"};
  runtime::Label Label6{*this, "Label6"};
  runtime::Frame Frame1{*this, "Frame1"};
  runtime::Label Label2{*this, "Label2"};
  runtime::Label Label5{*this, "Label5"};
  runtime::CommandButton Command4{*this, "Command4"};
  runtime::CommandButton Command2{*this, "Command2"};
  runtime::CommandButton Command3{*this, "Command3"};
  runtime::CommandButton Command1{*this, "Command1"};
  runtime::CommandButton Command5{*this, "Command5"};
  runtime::CommandButton Command7{*this, "Command7"};
  runtime::CommandButton Command8{*this, "Command8"};
  runtime::Timer Timer1{*this, "Timer1"};
  runtime::Timer Timer2{*this, "Timer2"};
  OpenDialogState CommonDialog1;

  // ---- viewer state
  std::unique_ptr<office::WordProcessor> WordApp;
  std::optional<office::WordDocument> WordDoc;
  office::NativeWindowId WordWnd = 0;
  std::string WordLoaded = kNo;
  std::int16_t SizeState = -1;
  std::string OpenPath;
  std::string DocPath;
  std::string CmdLine;
  std::string DesktopDir;
  std::int16_t ZoomPct = 100;
  std::int16_t FrameShift = 0;
  std::int16_t TopTicks = 0;
  std::int16_t RefreshTicks = 0;
  std::int16_t AutoTicks = 0;
  std::int16_t DelayTicks = 0;
  std::int16_t DelayDone = 0;
  std::int16_t ParkState = -1;
  common::DragState Drag;

  // ---- event procedures
  void Form_Load() override;
  void Form_MouseDown(int Button, int Shift, float X, float Y) override;
  void Form_MouseMove(int Button, int Shift, float X, float Y) override;
  void Form_MouseUp(int Button, int Shift, float X, float Y) override;
  void Timer1_Timer();
  void Timer2_Timer();
  void Command1_Click();
  void Command2_Click();
  void Command3_Click();
  void Command4_Click();
  void Command5_Click();
  void Command7_Click();
  void Command8_Click();
  void Label1_DblClick();
  void Label3_DblClick();

  // ---- opening and closing
  void OpenDocNormal(const std::string& path);
  void OpenDocLarge(const std::string& path);
  void CloseDocument();

  // The desktop file "JXSC.docx": present at all (hidden and system files
  // count), or present as a normal file.
  bool DesktopFilePresentAnyKind() const;
  bool DesktopFilePresentNormal() const;
  std::string DesktopFilePath() const;

 private:
  enum class Size { Normal, Enlarged };
  void OpenDoc(const std::string& path, Size size);
  // What Timer2's opening will open: the command line's file, else the
  // desktop file, else nothing.
  std::string StartUpDocument() const;
  // Tells the word processor which part of Picture1 the frame shows, with
  // Frame2 and Picture1 at the given tops (twips); only when it changed.
  void TellFrameArea(double frame_top, double picture_top);
  // An opening that failed: the instance goes, the viewer returns to the
  // prompt and says which file could not be opened and why.
  void FailedOpening(const std::string& path, office::WordProcessorErrorKind why);
  void ReturnToPrompt();
  // After an opening the teacher asked for: the keyboard to the page (not
  // after the automatic one, which comes unasked while another program
  // may have it).
  void GiveKeyboardToPage();
  void Notice(const std::string& text);
  void Park();
  void ApplyZoom();
  // The running instance, or the runtime's "object variable not set" error.
  office::WordProcessor& app();
  void pump(int times);
  void enable_view_buttons();

  office::WordProcessorLauncher& word_;
  // Whether the last OpenDoc showed its document.
  bool opened_ = false;
  // The frame area last told to WordApp.
  std::optional<office::FrameAreaTwips> told_area_;
  // Whether the launcher has been told that the desktop file will open.
  bool desktop_hinted_ = false;
};

}  // namespace document_viewer
