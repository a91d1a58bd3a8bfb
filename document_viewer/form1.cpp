#include "document_viewer/form1.h"

#include <algorithm>
#include <limits>

#include "common/conversions.h"
#include "runtime/skip.h"

namespace document_viewer {

namespace {

constexpr std::uint32_t kWindowColour = 0x80000005;
constexpr std::uint32_t kSystemGrey = 0x80000000;
constexpr std::uint32_t kLineColour = 0x00808080;
constexpr double kStatusTop = 2580;
// Frame2's and Picture1's tops once an opening has laid out the frame.
constexpr double kShownFrameTop = 240;
constexpr double kShownPictureTop = -3100;

// The two sizes of the opening: Picture1's and Frame2's heights, Frame2's
// width, the zoom, and the pending-event rounds after hosting, after the zoom
// and after the last go-to.
struct OpeningConstants {
  double picture_height;
  double frame_height;
  double frame_width;
  std::int16_t zoom;
  int pumps_after_hosting;
  int pumps_after_zoom;
  int pumps_after_go_to;
};
constexpr OpeningConstants kNormalOpening{8105, 4945, 10500, 102, 1, 4, 2};
constexpr OpeningConstants kLargeOpening{8985, 5740, 12000, 116, 0, 3, 3};

struct ShiftRow {
  double screen_width_twips;
  std::int16_t normal;
  std::int16_t enlarged;
};
constexpr ShiftRow kShiftTable[] = {
    {24000, 0, -90},        // 1600 px
    {21600, -2520, -1800},  // 1440 px
    {20490, -3600, -2700},  // 1366 px
    {19200, -3750, -2700},  // 1280 px
    {15360, -2100, -1200},  // 1024 px
    {12000, 1800, 1800},    // 800 px
};

}  // namespace

std::string opening_failure_notice(const std::string& path, office::WordProcessorErrorKind why) {
  using office::WordProcessorErrorKind;
  const std::string file = "“" + path + "”";
  switch (why) {
    case WordProcessorErrorKind::FileNotFound: return "　　对不起，找不到文件" + file + "，请重新打开！";
    case WordProcessorErrorKind::PasswordProtected: return "　　对不起，文件" + file + "设有打开密码，本程序无法打开！";
    case WordProcessorErrorKind::Damaged: return "　　对不起，文件" + file + "已损坏或内容不完整，无法打开！";
    case WordProcessorErrorKind::NotADocument: return "　　对不起，文件" + file + "不是WORD文档，无法打开！";
    default: return "　　对不起，文件" + file + "没有成功打开，请重新打开！";
  }
}

std::optional<std::int16_t> frame_shift_for(double screen_width_twips, bool enlarged) {
  std::optional<std::int16_t> shift;
  // Each row is tested on its own, in table order; at most one matches.
  for (const ShiftRow& row : kShiftTable) {
    if (screen_width_twips == row.screen_width_twips) shift = enlarged ? row.enlarged : row.normal;
  }
  return shift;
}

Form1::Form1(runtime::Session& s, office::WordProcessorLauncher& word) : Form(s, "Form1"), word_(word) {
  BorderStyle(0);
  // Parked, only an 18-pixel strip stays on screen, and the housekeeping
  // keeps as little as 16 pixels: window managers keep far more of a managed
  // window on screen (openbox a tenth of it), so the window places itself.
  BypassWindowManager(true);
  // The keyboard belongs to the hosted page (a presenter's remote sends
  // the page keys to whichever window has it): a click on a button leaves
  // it there.
  TakesKeyboard(false);
  Caption(kCaption);
  BackColor(kWindowColour);
  Icon(s.AppPath() + "/" + kIconFile);
  ClientSize(10740, 5655);
  // Opens centred on the screen.
  Move((s.ScreenWidth() - 10740) / 2, (s.ScreenHeight() - 5655) / 2);

  const runtime::StdPicture none;
  auto picture = [&](const char* file) {
    const std::string path = s.AppPath() + "/" + file;
    try {
      if (s.FileExists(path, platform::FileKinds::NormalOnly)) return s.LoadPicture(path);
    } catch (const base::Error&) {
      // Missing artwork leaves the control empty.
    }
    return none;
  };
  const platform::FontSpec song105{"宋体", 10.5, false};

  Picture2.Move(0, 0, 12240, 420);
  Picture2.BorderStyle(0);
  Picture2.Picture(picture(kTitleFile));
  Image2.Container(Picture2);
  Image2.Move(60, 15, 320, 320);
  Image2.Stretch(true);
  Image2.Picture(picture(kIconFile));
  Label6.Container(Picture2);
  Label6.Move(480, 90, 6975, 255);
  Label6.Caption(kTitleText);
  Label6.BackStyle(0);
  Label6.Font(song105);

  // The clipping frame shows only while a document is open: the help box
  // and the picture lie where it would be.
  Frame2.Move(120, 420, 10500, 4765);
  Frame2.Caption("");
  Frame2.BorderStyle(0);
  Frame2.Visible(false);
  Picture1.Container(Frame2);
  Picture1.Move(0, 8000, 18000, 4770);
  Picture1.BackColor(0x00FFFFFF);
  Picture1.BorderStyle(0);

  Frame1.Move(840, 1260, 8655, 1365);
  Frame1.Caption("温馨提示：");
  Frame1.BackColor(kWindowColour);
  Label2.Container(Frame1);
  Label2.Move(360, 390, 8415, 330);
  Label2.Caption("1. 请先通过点击屏幕最底行中的“打开”按钮，打开“教学辅助素材”对应的WORD文档");
  Label2.BackStyle(0);
  Label5.Container(Frame1);
  Label5.Move(360, 840, 8535, 285);
  Label5.Caption("2. 或将教学辅助素材WORD文档另存为JXSC.docx,复制到计算机桌面，则可以被自动打开");
  Label5.BackStyle(0);

  Image1.Move(120, 2530, 10500, 2655);
  Image1.Stretch(true);
  Image1.Picture(picture(kIllustrationFile));

  Label4.Move(2980, 600, 4375, 285);
  Label4.Caption(kLoading);
  Label4.ForeColor(0x00FF0000);
  Label4.Alignment(2);
  Label4.BackStyle(0);
  Label4.Font({"宋体", 12, true});

  Label1.Move(120, 5310, 6855, 375);
  Label1.Caption(kHint);
  Label1.BackStyle(0);
  Label1.Font(song105);

  Label3.Move(-90, 5190, 12600, 460);
  Label3.Caption("   ");
  Label3.BackColor(kSystemGrey);
  Label7.Move(15, 420, 90, 4800);
  Label7.Caption(" ");
  Label7.BackColor(kSystemGrey);
  Label8.Move(10635, 420, 90, 4800);
  Label8.Caption(" ");
  Label8.BackColor(kSystemGrey);

  struct LineDesign {
    runtime::Line& line;
    double x1, y1, x2, y2;
  };
  for (const LineDesign& l : {LineDesign{Line1, 120, 5190, 10620, 5190}, LineDesign{Line2, 105, 420, 105, 5190},
                              LineDesign{Line3, 10620, 420, 10620, 5190}, LineDesign{Line4, 0, 420, 0, 7000},
                              LineDesign{Line5, 10725, 420, 10725, 7000}, LineDesign{Line6, 0, 5640, 12240, 5640}}) {
    l.line.X1(l.x1);
    l.line.Y1(l.y1);
    l.line.X2(l.x2);
    l.line.Y2(l.y2);
    l.line.BorderColor(kLineColour);
  }

  struct ButtonDesign {
    runtime::CommandButton& button;
    double left, width;
    const char* caption;
  };
  for (const ButtonDesign& b :
       {ButtonDesign{Command4, 3480, 600, "打开"}, ButtonDesign{Command2, 4300, 600, "左移"},
        ButtonDesign{Command3, 5120, 600, "右移"}, ButtonDesign{Command1, 5940, 600, "退出"},
        ButtonDesign{Command5, 6760, 1020, kEnlarge}, ButtonDesign{Command7, 8000, 1020, "缩小文字"},
        ButtonDesign{Command8, 9240, 1020, "放大文字"}}) {
    b.button.Move(b.left, 5250, b.width, 345);
    b.button.Caption(b.caption);
    b.button.Font(song105);
    b.button.Enabled(false);
  }

  Timer1.Interval(80);
  Timer1.Enabled(false);
  Timer2.Interval(200);
  Timer2.Enabled(false);

  // ---- wiring
  Command1.OnClick = [this] { Command1_Click(); };
  Command2.OnClick = [this] { Command2_Click(); };
  Command3.OnClick = [this] { Command3_Click(); };
  Command4.OnClick = [this] { Command4_Click(); };
  Command5.OnClick = [this] { Command5_Click(); };
  Command7.OnClick = [this] { Command7_Click(); };
  Command8.OnClick = [this] { Command8_Click(); };
  Label1.OnDblClick = [this] { Label1_DblClick(); };
  Label3.OnDblClick = [this] { Label3_DblClick(); };
  Timer1.OnTimer = [this] { Timer1_Timer(); };
  Timer2.OnTimer = [this] { Timer2_Timer(); };
  for (runtime::Control* grip : {static_cast<runtime::Control*>(&Picture2), static_cast<runtime::Control*>(&Image2),
                                 static_cast<runtime::Control*>(&Label6), static_cast<runtime::Control*>(&Label1),
                                 static_cast<runtime::Control*>(&Label3), static_cast<runtime::Control*>(&Label7),
                                 static_cast<runtime::Control*>(&Label8)}) {
    common::make_grip(*grip, Drag, *this);
  }
}

// ------------------------------------------------------------------ helpers

office::WordProcessor& Form1::app() {
  if (!WordApp) throw base::Error(base::ErrorNumber::kObjectVariableNotSet, "没有文字处理程序实例");
  return *WordApp;
}

void Form1::pump(int times) {
  for (int i = 0; i < times; ++i) DoEvents();
}

void Form1::enable_view_buttons() {
  for (runtime::CommandButton* b : {&Command2, &Command3, &Command5, &Command7, &Command8}) b->Enabled(true);
}

std::string Form1::DesktopFilePath() const { return DesktopDir + "/" + kDesktopFileName; }

bool Form1::DesktopFilePresentAnyKind() const {
  return session().FileExists(DesktopFilePath(), platform::FileKinds::IncludeHiddenAndSystem);
}

bool Form1::DesktopFilePresentNormal() const {
  return session().FileExists(DesktopFilePath(), platform::FileKinds::NormalOnly);
}

// ------------------------------------------------------------------ start-up

void Form1::Form_Load() {
  WordApp.reset();
  WordDoc.reset();
  WordWnd = 0;
  WordLoaded = kNo;
  SizeState = -1;
  OpenPath.clear();
  DocPath.clear();
  CmdLine.clear();
  DesktopDir.clear();
  ZoomPct = 100;
  FrameShift = 0;
  TopTicks = 0;
  RefreshTicks = 0;
  AutoTicks = 0;
  DelayTicks = 0;
  DelayDone = 0;
  ParkState = -1;
  Drag = common::DragState{};

  if (session().AppPrevInstance()) {
    Hide();
    Unload();
    End();
  }
  CmdLine = common::Trim(session().Command());
  DesktopDir = platform().desktop_folder();

  if (DesktopFilePresentAnyKind() || !CmdLine.empty()) {
    Label4.Top(kStatusTop);
    Frame1.Visible(false);
    Image1.Visible(false);
    Timer2.Enabled(true);
    // The opening comes about a second from now: a backend may start its
    // word processor meanwhile, and host it and load the document from the
    // first tick on (the window is on screen then: an office hosted in a
    // window not yet shown now and then never paints there).
    if (!StartUpDocument().empty()) word_.expect_instance_soon();
  } else {
    Timer1.Enabled(true);
    Timer2.Enabled(false);
    Hide();
    pump(2);
    Label4.Caption(kPrompt);
    Show();
    Command1.Enabled(true);
    Command4.Enabled(true);
  }
  pump(7);
}

// ------------------------------------------------------------------ timers

void Form1::Timer2_Timer() {
  Timer1.Enabled(false);
  common::not_topmost(*this);
  if (DelayDone == 0) DelayTicks = common::add16(DelayTicks, 1);
  if (DelayTicks == 1) {
    const std::string next = StartUpDocument();
    if (!next.empty()) word_.expect_document_soon(next, Picture1.hWnd());
  }
  if (DelayTicks > 4) {
    DelayDone = 1;
    DelayTicks = 0;
    bool opened = false;
    if (!CmdLine.empty() && session().FileExists(CmdLine, platform::FileKinds::NormalOnly)) {
      OpenPath = common::Trim(CmdLine);
      OpenDocNormal(OpenPath);
      opened = opened_;
      pump(3);
    } else {
      // A file named on the command line that is not there is said, not
      // waited for under "正在载入文件，请稍候…".
      if (!CmdLine.empty()) Notice(opening_failure_notice(CmdLine, office::WordProcessorErrorKind::FileNotFound));
      if (DesktopFilePresentNormal()) {
        OpenPath = DesktopFilePath();
        OpenDocNormal(OpenPath);
        opened = opened_;
        pump(3);
      } else {
        Timer1.Enabled(true);
        // Nothing to open (a hidden desktop file counted at start-up): the
        // prompt, not the loading line.
        ReturnToPrompt();
      }
    }
    if (opened) {
      for (runtime::CommandButton* b : {&Command1, &Command2, &Command3, &Command4, &Command5, &Command7, &Command8})
        b->Enabled(true);
      GiveKeyboardToPage();
    }
    Timer1.Enabled(true);
    Timer2.Enabled(false);
  }
}

std::string Form1::StartUpDocument() const {
  if (!CmdLine.empty() && session().FileExists(CmdLine, platform::FileKinds::NormalOnly)) return common::Trim(CmdLine);
  if (DesktopFilePresentNormal()) return DesktopFilePath();
  return {};
}

void Form1::Timer1_Timer() {
  TopTicks = common::add16(TopTicks, 1);
  if (TopTicks >= 75) {
    common::keep_on_top(*this);
    TopTicks = 0;
  }

  const double sw = session().ScreenWidth();
  const double sh = session().ScreenHeight();
  if (Left() < 240 - Width()) Left(240 - Width());
  if (Left() > sw - 240) Left(sw - 240);
  if (Top() < 480 - Height()) Top(480 - Height());
  if (Top() > sh - 870) Top(sh - 870);

  // Without a document nothing resets the count: it stays at its limit
  // instead of overflowing, so the first refresh after an opening comes at
  // once.
  if (RefreshTicks < std::numeric_limits<std::int16_t>::max()) ++RefreshTicks;
  if (WordLoaded == kYes && RefreshTicks > 40) {
    RefreshTicks = 0;
    // A word processor that fails or stops answering costs at most one
    // deadline (it counts as gone afterwards); the viewer keeps running.
    try {
      app().screen_refresh();
    } catch (const base::Error&) {
    }
  }

  const bool desktop_file = WordLoaded == kNo && AutoTicks >= 0 && DesktopFilePresentNormal();
  // The desktop file that has appeared opens in about 2 s: time for a
  // backend to prepare its word processor.  One that goes again may take
  // the prepared word processor with it.
  if (desktop_file != desktop_hinted_) {
    desktop_hinted_ = desktop_file;
    if (desktop_file) {
      word_.expect_document_soon(DesktopFilePath(), Picture1.hWnd());
    } else if (AutoTicks >= 0) {
      word_.expect_no_instance();
    }
  }
  if (desktop_file) {
    AutoTicks = common::add16(AutoTicks, 1);
    if (AutoTicks > 24) {
      AutoTicks = -100;
      Label4.Top(kStatusTop);
      Label4.Caption(kLoading);
      Frame1.Visible(false);
      Image1.Visible(false);
      OpenPath = DesktopFilePath();
      desktop_hinted_ = false;
      if (SizeState == -1) {
        OpenDocNormal(OpenPath);
      } else {
        OpenDocLarge(OpenPath);
      }
      const bool opened = opened_;
      pump(2);
      if (opened) enable_view_buttons();
    }
  }
}

// ------------------------------------------------------------------ exit

void Form1::Command1_Click() {
  Timer1.Enabled(false);
  Timer2.Enabled(false);
  common::not_topmost(*this);
  Label4.Visible(false);
  Hide();

  runtime::SkipFailingSteps skip;
  pump(9);
  for (office::WindowDisplay option :
       {office::WindowDisplay::HorizontalScrollBar, office::WindowDisplay::VerticalScrollBar,
        office::WindowDisplay::VerticalRuler, office::WindowDisplay::RightRuler}) {
    skip([&] { app().set_window_display(option, true); });
  }
  pump(4);
  if (WordLoaded == kYes) skip([&] { CloseDocument(); });
  pump(6);
  Unload();
  pump(1);
  pump(4);
  End();
}

// ------------------------------------------------------------------ opening

void Form1::Command4_Click() {
  Timer1.Enabled(false);
  common::not_topmost(*this);
  // The teacher is about to choose a document: time enough to start a word
  // processor in the background and host it, out of sight.
  word_.expect_document_soon("", Picture1.hWnd());
  CommonDialog1.FileName.clear();
  CommonDialog1.Filter = kOpenFilter;
  CommonDialog1.InitDir = DesktopDir;
  CommonDialog1.FileName = ShowOpen(kOpenTitle, CommonDialog1.Filter, CommonDialog1.InitDir);

  if (CommonDialog1.FileName.empty() || CommonDialog1.FileName == DocPath) word_.expect_no_instance();
  if (!CommonDialog1.FileName.empty() && CommonDialog1.FileName != DocPath) {
    OpenPath = CommonDialog1.FileName;
    runtime::SkipFailingSteps skip;
    pump(8);
    if (WordLoaded == kYes) skip([&] { CloseDocument(); });
    pump(6);
    skip([&] { Label4.Top(kStatusTop); });
    skip([&] { BackColor(kWindowColour); });
    skip([&] { Label4.Caption(kLoading); });
    skip([&] { Label4.Visible(true); });
    opened_ = false;
    skip([&] {
      if (SizeState == -1) {
        OpenDocNormal(OpenPath);
      } else {
        OpenDocLarge(OpenPath);
      }
    });
    // A failed opening has returned to the prompt and said why.
    if (opened_) {
      skip([&] { Label4.Visible(false); });
      pump(7);
      skip([&] { enable_view_buttons(); });
      skip([&] {
        Picture1.Left(Picture1.Left() + 0.75 * (Left() - (session().ScreenWidth() - Width()) / 2));
      });
      // The page stays at the frame's left edge wherever the window stands.
      skip([&] { TellFrameArea(Frame2.Top(), Picture1.Top()); });
      GiveKeyboardToPage();
    } else {
      pump(7);
    }
  }
  Timer1.Enabled(true);
  common::keep_on_top(*this);
}

void Form1::OpenDocNormal(const std::string& path) { OpenDoc(path, Size::Normal); }
void Form1::OpenDocLarge(const std::string& path) { OpenDoc(path, Size::Enlarged); }

void Form1::OpenDoc(const std::string& path, Size size) {
  const bool large = size == Size::Enlarged;
  const OpeningConstants& k = large ? kLargeOpening : kNormalOpening;
  opened_ = false;
  told_area_.reset();

  Show();
  if (large) {
    Picture1.Visible(false);
    Picture1.Left(0);
  }
  Picture1.Height(k.picture_height);
  Frame2.Top(-8000);
  Frame1.Visible(false);
  Frame2.Visible(true);
  Frame2.Height(k.frame_height);
  Frame2.Width(k.frame_width);
  Frame2.Left(120);
  Image1.Visible(false);
  AutoTicks = -100;

  runtime::SkipFailingSteps skip;
  skip([&] { Picture1.Visible(false); });
  skip([&] { Picture1.Left(0); });
  skip([&] {
    if (auto shift = frame_shift_for(session().ScreenWidth(), large)) FrameShift = *shift;
  });
  skip([&] { Show(); });

  skip([&] { WordApp = word_.new_instance(); });
  skip([&] { app().set_visible(true); });
  skip([&] { app().set_window_state(office::WordWindowState::Normal); });
  skip([&] { app().set_display_alerts(office::WordAlerts::None); });
  skip([&] { app().set_navigation_pane_visible(false); });
  skip([&] { app().set_width_pt(1024); });
  skip([&] { app().set_height_pt(620); });
  skip([&] { app().set_top_pt(0); });
  skip([&] { app().set_left_pt(0); });
  skip([&] { Picture1.Left(Picture1.Left() + FrameShift); });
  pump(1);

  WordWnd = 0;
  skip([&] { WordWnd = app().find_main_window(office::WindowSearch::First); });
  pump(1);
  if (WordWnd == 0) {
    skip([&] { WordWnd = app().find_main_window(office::WindowSearch::Second); });
    pump(1);
  }
  if (WordWnd == 0 && !large) {
    MsgBox(kNotActivated, runtime::kMsgOkOnly, "");
    Unload();
    End();
  }

  skip([&] { app().host_main_window(WordWnd, Picture1.hWnd()); });
  pump(k.pumps_after_hosting);
  skip([&] { app().set_visible(true); });
  skip([&] { Picture1.Visible(true); });
  // Where the frame will show the page once the layout below is done, so
  // that the page is placed before it loads.
  skip([&] { TellFrameArea(kShownFrameTop, kShownPictureTop); });
  std::optional<office::WordProcessorErrorKind> failure;
  skip([&] {
    try {
      WordDoc = app().open_document(path, office::ConfirmConversions::Yes);
    } catch (const office::WordProcessorError& e) {
      failure = e.kind();
      throw;
    } catch (const base::Error&) {
      failure = office::WordProcessorErrorKind::Gone;
      throw;
    }
  });
  // A document that did not open is said, not shown as a blank page.
  if (failure) {
    FailedOpening(path, *failure);
    return;
  }
  DocPath = path;
  skip([&] { app().set_window_display(office::WindowDisplay::VerticalRuler, false); });
  WordLoaded = kYes;
  pump(4);
  skip([&] { Picture1.Left(Picture1.Left() - 15.0 * app().left_pt()); });
  skip([&] { TellFrameArea(kShownFrameTop, kShownPictureTop); });
  pump(1);
  ZoomPct = k.zoom;
  skip([&] { app().set_zoom_percent(ZoomPct); });
  pump(k.pumps_after_zoom);

  using office::GoToWhat;
  using office::GoToWhich;
  using office::SelectionOf;
  skip([&] { app().go_to(SelectionOf::Instance, GoToWhat::Page, GoToWhich::Next, std::nullopt, "1"); });
  pump(1);
  skip([&] { app().go_to(SelectionOf::Instance, GoToWhat::Page, GoToWhich::First, std::nullopt, "0"); });
  pump(1);
  skip([&] { app().go_to(SelectionOf::Global, GoToWhat::Line, GoToWhich::Absolute, std::int16_t{1}, ""); });
  pump(k.pumps_after_go_to);

  skip([&] { Show(); });
  skip([&] { Label4.Visible(false); });
  skip([&] { Frame2.Top(kShownFrameTop); });
  skip([&] { BackColor(kSystemGrey); });
  skip([&] { Label7.Visible(false); });
  skip([&] { Label8.Visible(false); });
  skip([&] { Picture1.Top(kShownPictureTop); });
  skip([&] { Picture1.Visible(true); });
  pump(1);
  opened_ = true;
}

void Form1::TellFrameArea(double frame_top, double picture_top) {
  // Frame2's part below the title strip, in Picture1's twips.
  const double strip_bottom = Picture2.Top() + Picture2.Height();
  const double shown_top = std::max(frame_top, strip_bottom);
  office::FrameAreaTwips area;
  area.left = -Picture1.Left();
  area.top = shown_top - frame_top - picture_top;
  area.width = Frame2.Width();
  area.height = std::max(0.0, frame_top + Frame2.Height() - shown_top);
  if (told_area_ && *told_area_ == area) return;
  app().set_frame_area(area);
  told_area_ = area;
}

void Form1::FailedOpening(const std::string& path, office::WordProcessorErrorKind why) {
  runtime::SkipFailingSteps skip;
  skip([&] { app().quit(); });
  WordApp.reset();
  WordDoc.reset();
  WordWnd = 0;
  WordLoaded = kNo;
  // Not open: choosing it again in the dialog tries again.
  DocPath.clear();
  ReturnToPrompt();
  Notice(opening_failure_notice(path, why));
}

void Form1::ReturnToPrompt() {
  runtime::SkipFailingSteps skip;
  skip([&] { Frame2.Visible(false); });
  skip([&] { Picture1.Visible(false); });
  skip([&] { BackColor(kWindowColour); });
  skip([&] { Label7.Visible(true); });
  skip([&] { Label8.Visible(true); });
  skip([&] { Frame1.Visible(true); });
  skip([&] { Image1.Visible(true); });
  skip([&] { Label4.Top(kPromptTop); });
  skip([&] { Label4.Caption(kPrompt); });
  skip([&] { Label4.Visible(true); });
  for (runtime::CommandButton* b : {&Command2, &Command3, &Command5, &Command7, &Command8})
    skip([&] { b->Enabled(false); });
  skip([&] { Command1.Enabled(true); });
  skip([&] { Command4.Enabled(true); });
  skip([&] { Show(); });
}

void Form1::Notice(const std::string& text) {
  // The timers would tick under the box: the housekeeping would lift the
  // window above it.
  const bool timer1 = Timer1.Enabled();
  Timer1.Enabled(false);
  MsgBox(text, runtime::kMsgOkOnly, "");
  Timer1.Enabled(timer1);
}

void Form1::CloseDocument() {
  runtime::SkipFailingSteps skip;
  skip([&] { app().close_document(DocPath, office::SaveChanges::No); });
  std::int16_t count = 0;
  skip([&] { count = common::CInt(app().document_count()); });
  if (count < 1) {
    skip([&] { app().quit(); });
  } else {
    pump(1);
  }
  pump(5);
  WordApp.reset();
  WordDoc.reset();
  WordLoaded = kNo;
}

// ------------------------------------------------------------------ view controls

void Form1::Command2_Click() {
  if (Picture1.Left() > -10000) Picture1.Left(Picture1.Left() - 240);
}

void Form1::Command3_Click() {
  if (Picture1.Left() < -600) Picture1.Left(Picture1.Left() + 240);
}

void Form1::ApplyZoom() { app().set_zoom_percent(ZoomPct); }

void Form1::Command5_Click() {
  runtime::SkipFailingSteps skip;
  const double sw = session().ScreenWidth();
  const double sh = session().ScreenHeight();
  runtime::CommandButton* buttons[] = {&Command1, &Command2, &Command3, &Command4, &Command5, &Command7, &Command8};
  struct Lefts {
    double c4, c2, c3, c1, c5, c7, c8;
  };
  auto place_buttons = [&](double top, const Lefts& l) {
    for (runtime::CommandButton* b : buttons) skip([&] { b->Top(top); });
    skip([&] { Label4.Top(kStatusTop); });
    skip([&] { Label4.Left(SizeState == 1 ? 3680 : 2880); });
    skip([&] { Command4.Left(l.c4); });
    skip([&] { Command2.Left(l.c2); });
    skip([&] { Command3.Left(l.c3); });
    skip([&] { Command1.Left(l.c1); });
    skip([&] { Command5.Left(l.c5); });
    skip([&] { Command7.Left(l.c7); });
    skip([&] { Command8.Left(l.c8); });
  };

  SizeState = static_cast<std::int16_t>(-SizeState);
  if (SizeState == 1) {
    skip([&] { Command5.Caption(kShrink); });
    skip([&] { Width(12240); });
    skip([&] { Frame2.Width(Width() - 240); });
    skip([&] { Height(6450); });
    skip([&] { Line1.X2(12120); });
    skip([&] { Line2.Y2(5990); });
    skip([&] { Line3.X1(12120); });
    skip([&] { Line3.X2(12120); });
    skip([&] { Line3.Y2(5990); });
    skip([&] { Line5.X1(12225); });
    skip([&] { Line5.X2(12225); });
    skip([&] { Line6.Y1(6435); });
    skip([&] { Line6.Y2(6435); });
    skip([&] { Picture1.Height(8985); });
    skip([&] { Frame2.Height(5740); });
    skip([&] { Left((sw - Width()) / 2); });
    skip([&] { Top((sh - Height()) / 2); });
    skip([&] { Line1.Y1(5990); });
    skip([&] { Line1.Y2(5990); });
    skip([&] { Picture1.Left(Picture1.Left() + 600); });
    skip([&] { Label1.Top(6105); });
    skip([&] { Label3.Top(5985); });
    skip([&] { Label3.Width(12600); });
    place_buttons(6045, Lefts{3960, 4920, 5880, 6840, 7800, 9180, 10560});
    ZoomPct = 116;
    skip([&] { ApplyZoom(); });
    pump(2);
  } else {
    ZoomPct = 102;
    skip([&] { ApplyZoom(); });
    skip([&] { Command5.Caption(kEnlarge); });
    skip([&] { Width(10740); });
    skip([&] { Frame2.Width(Width() - 240); });
    skip([&] { Frame2.Height(4945); });
    skip([&] { Height(5655); });
    skip([&] { Left((sw - Width()) / 2); });
    skip([&] { Top((sh - Height()) / 2); });
    skip([&] { Picture1.Height(8105); });
    skip([&] { Line1.X2(10620); });
    skip([&] { Line1.Y1(5190); });
    skip([&] { Line1.Y2(5190); });
    skip([&] { Line2.Y2(5190); });
    skip([&] { Line3.X1(10620); });
    skip([&] { Line3.X2(10620); });
    skip([&] { Line3.Y2(5190); });
    skip([&] { Line5.X1(10725); });
    skip([&] { Line5.X2(10725); });
    skip([&] { Line6.Y1(5640); });
    skip([&] { Line6.Y2(5640); });
    skip([&] { Picture1.Left(Picture1.Left() - 600); });
    skip([&] { Label1.Top(5310); });
    skip([&] { Label3.Top(5190); });
    skip([&] { Label3.Width(12600); });
    place_buttons(5250, Lefts{3480, 4300, 5120, 5940, 6760, 8000, 9240});
    pump(2);
  }
  pump(5);
  skip([&] { enable_view_buttons(); });
  skip([&] { Picture1.Left(Picture1.Left() + 0.75 * (Left() - (sw - Width()) / 2)); });
  // The page's top-left corner back at the frame's, in either size.
  if (WordLoaded == kYes) skip([&] { TellFrameArea(Frame2.Top(), Picture1.Top()); });
  Timer1.Enabled(true);
  common::keep_on_top(*this);
}

void Form1::Command7_Click() {
  if (ZoomPct > 60) ZoomPct = static_cast<std::int16_t>(ZoomPct - 2);
  // Also at the limit; without a word processor there is no view to zoom
  // and the value waits for the next one.
  try {
    ApplyZoom();
  } catch (const base::Error&) {
  }
}

void Form1::Command8_Click() {
  if (ZoomPct < 150) ZoomPct = static_cast<std::int16_t>(ZoomPct + 2);
  try {
    ApplyZoom();
  } catch (const base::Error&) {
  }
}

void Form1::GiveKeyboardToPage() {
  // A presenter's remote sends its page keys to whichever window has the
  // keyboard.
  try {
    app().activate();
  } catch (const base::Error&) {
  }
}

void Form1::Label1_DblClick() { Park(); }
void Form1::Label3_DblClick() { Park(); }

void Form1::Park() {
  ParkState = static_cast<std::int16_t>(-ParkState);
  if (ParkState == 1) {
    Left(session().ScreenWidth() - 270);
  } else {
    Left((session().ScreenWidth() - Width()) / 2);
  }
}

// ------------------------------------------------------------------ dragging

void Form1::Form_MouseDown(int Button, int Shift, float X, float Y) { common::drag_mouse_down(Drag, X, Y); }
void Form1::Form_MouseMove(int Button, int Shift, float X, float Y) { common::drag_mouse_move(Drag, *this, X, Y); }
void Form1::Form_MouseUp(int Button, int Shift, float X, float Y) { common::drag_mouse_up(Drag); }

}  // namespace document_viewer
