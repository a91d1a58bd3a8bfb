#include "annotate/fscrm1.h"

#include <algorithm>
#include <cmath>

#include "annotate/annotation_forms.h"
#include "annotate/annotation_style.h"
#include "annotate/help_text.h"
#include "annotate/screen_file.h"
#include "common/window_behaviours.h"

namespace annotate {

FScrM1::FScrM1(runtime::Session& session, common::ToolbarLink& toolbar, AnnotationForms& forms)
    : Form(session, "FScrM1"), toolbar_(toolbar), forms_(forms) {
  BorderStyle(0);
  BypassWindowManager(true);
  ShowInTaskbar(false);
  Caption("SCRMARKQVN1");
  BackColor(kWhite);
  ForeColor(kRed);
  Timer1.Interval(100);
  Timer1.Enabled(false);
  Timer1.OnTimer = [this] { Timer1_Timer(); };
  Timer1.PassOverIdleTicks([this] { return hotkeys_idle() ? runtime::Timer::kIdleUntilWoken : 0; });
}

// ------------------------------------------------------------------ start-up

void FScrM1::Form_Load() {
  Timer1.Enabled(false);
  RectMode = 0;
  LineMode = 0;
  FreeMode = 0;
  PenArmed = 0;
  FreeClicks = 0;
  ButtonDown = false;
  LineClicks = 0;
  LineIndex = 0;
  RectClicks = 0;
  RectIndex = 0;
  ShownState = -1;

  Move(0, 0);
  Height(session().ScreenHeight());
  Width(session().ScreenWidth());

  // Neither timer may fire while the box is open.
  toolbar_.Form1_Timer1().Enabled(false);
  Timer1.Enabled(false);
  common::notice(*this, help_text(HelpWording::Caption), kHelpTitle);
  Timer1.Enabled(true);
  toolbar_.Form1_Timer1().Enabled(true);
  DoEvents();

  common::keep_on_top(*this);
  FScrM2& surface = *forms_.FScrM2;
  for (int i = 0; i <= surface.Line2.UBound(); ++i) surface.Line2(i).Visible(false);
  for (int i = 0; i <= surface.Shape1.UBound(); ++i) surface.Shape1(i).Visible(false);
  ColourKeyMode();
  surface.Hide();
}

// Keeps the surface on exactly the overlay's rectangle, so a mouse position
// on the overlay is a drawing position on the surface.
void FScrM1::Form_Resize() {
  FScrM2& surface = *forms_.FScrM2;
  surface.Width(Width());
  surface.Image1.Move(Width() - surface.Image1.Width(), 1800);
  DoEvents();
  DoEvents();
  surface.Image1.Visible(false);
  DoEvents();
  surface.Height(Height());
  surface.Top(Top());
  surface.Left(Left());
}

void FScrM1::ColourKeyMode() {
  ExStyle |= kWsExLayered;
  common::make_see_through(*this, kWhite, 0, platform::kColourKey);
}

void FScrM1::CaptureMode() {
  ExStyle |= kWsExLayered;
  common::make_see_through(*this, 0, 1, platform::kAlpha);
}

// The first showing of a form sizes it, which runs its resize procedure.
void FScrM1::show_overlay() {
  Show();
  if (!shown_once_) {
    shown_once_ = true;
    Form_Resize();
  }
}

// ------------------------------------------------------------------ hotkeys

bool FScrM1::hotkey(int letter) const {
  const auto& p = platform();
  return p.key_down(kVkLeftCtrl) && p.key_down(kVkLeftAlt) && p.key_down(letter);
}

// Every hotkey needs three keys down: while every key is up (and none went
// down since the last poll) a tick does nothing, once the hotkeys that act
// once per press have seen their keys up and their letters' presses.
bool FScrM1::hotkeys_idle() const {
  const auto& p = platform();
  return p.keys_at_rest() && hide_key_.settled(p.key_presses(kVkHide)) && undo_key_.settled(p.key_presses(kVkUndo)) &&
         colour_key_.settled(p.key_presses(kVkColour)) && save_key_.settled(p.key_presses(kVkSave));
}

bool FScrM1::pressed_once(PressOnce& key, int letter) {
  return key.pressed(hotkey(letter), platform().key_presses(letter));
}

void FScrM1::Timer1_Timer() {
  // A hotkey handled in a nested tick may have ended the tool: never bring
  // the forms back by touching them afterwards.
  if (!loaded()) return;
  if (hotkey(kVkRect)) {
    RectMode = 1;
    LineMode = 0;
    FreeMode = 0;
    PenArmed = 0;
    RectClicks = 0;
    enter_drawing_mode(runtime::kPointerSizeAll);
  }
  if (!loaded()) return;
  if (hotkey(kVkLine)) {
    LineMode = 1;
    RectMode = 0;
    FreeMode = 0;
    PenArmed = 0;
    RectClicks = 0;
    enter_drawing_mode(runtime::kPointerCross);
  }
  if (!loaded()) return;
  if (hotkey(kVkFree)) {
    LineMode = 0;
    RectMode = 0;
    FreeMode = 1;
    PenArmed = 0;
    FreeClicks = 0;
    enter_drawing_mode(runtime::kPointerArrowQuestion);
  }
  if (!loaded()) return;
  if (hotkey(kVkClear)) clear_drawings();
  if (!loaded()) return;
  if (pressed_once(hide_key_, kVkHide)) toggle_shown();
  if (!loaded()) return;
  if (hotkey(kVkHelp)) show_help();
  if (!loaded()) return;
  if (hotkey(kVkExit)) ask_exit();
  if (!loaded()) return;
  if (pressed_once(undo_key_, kVkUndo)) undo_last_figure();
  if (!loaded()) return;
  if (pressed_once(colour_key_, kVkColour)) next_pen_colour();
  if (!loaded()) return;
  if (pressed_once(save_key_, kVkSave)) save_screen();
}

void FScrM1::enter_drawing_mode(int pointer) {
  CaptureMode();
  DoEvents();
  forms_.FScrM2->Show();
  DoEvents();
  MousePointer(pointer);
  DoEvents();
  show_overlay();
  Left(Left());
  DoEvents();
}

void FScrM1::clear_drawings() {
  drawn_.clear();
  drawing_.reset();
  LineMode = 0;
  RectMode = 0;
  RectClicks = 0;
  DoEvents();
  DoEvents();
  FScrM2& surface = *forms_.FScrM2;
  const double sw = session().ScreenWidth(), sh = session().ScreenHeight();
  // A figure over the whole surface makes all of it repaint: that is what
  // wipes the freehand strokes.
  surface.Shape1(1).Visible(true);
  surface.Shape1(1).Move(0, 0, sw, sh);
  DoEvents();
  DoEvents();
  ColourKeyMode();
  DoEvents();
  DoEvents();
  surface.Shape1(1).Move(0, 0, sw, sh);
  DoEvents();
  DoEvents();
  for (int i = 0; i <= surface.Line2.UBound(); ++i) surface.Line2(i).Visible(false);
  LineIndex = 0;
  for (int i = 0; i <= surface.Shape1.UBound(); ++i) surface.Shape1(i).Visible(false);
  RectIndex = -1;
  surface.Shape2.Visible(false);
  MousePointer(runtime::kPointerDefault);
  DoEvents();
  DoEvents();
  surface.Hide();
}

void FScrM1::toggle_shown() {
  ShownState = static_cast<std::int16_t>(-ShownState);
  FScrM2& surface = *forms_.FScrM2;
  if (ShownState == 1) {
    surface.Hide();
    Hide();
  } else {
    surface.Show();
    show_overlay();
    surface.Show();
  }
}

void FScrM1::show_help() {
  Timer1.Enabled(false);
  toolbar_.Form1_Timer1().Enabled(false);
  DoEvents();
  forms_.FScrM2->Show();
  forms_.FScrM2->SetFocus();
  common::notice(*this, help_text(HelpWording::Caption), kHelpTitle);
  Timer1.Enabled(true);
  toolbar_.Form1_Timer1().Enabled(true);
  DoEvents();
  forms_.FScrM2->Show();
  forms_.FScrM2->SetFocus();
  DoEvents();
  show_overlay();
  DoEvents();
}

void FScrM1::ask_exit() {
  Timer1.Enabled(false);
  toolbar_.Form1_Timer1().Enabled(false);
  const int answer = common::notice(*this, kExitQuestion, kHelpTitle, kExitButtons);
  if (answer == runtime::kMsgYes) {
    MousePointer(runtime::kPointerDefault);
    DoEvents();
    DoEvents();
    forms_.FScrM2.Unload();
    forms_.FScrM1.Unload();
    toolbar_.ScrMarkLoaded() = 0;
  } else {
    Timer1.Enabled(true);
  }
  toolbar_.Form1_Timer1().Enabled(true);
}

// Takes the most recent figure away: the surface looks as it did before
// that figure was drawn, and a member it took is free for the next one.
void FScrM1::undo_last_figure() {
  if (drawing_) return;  // not in the middle of a figure
  FScrM2& surface = *forms_.FScrM2;
  while (!drawn_.empty()) {
    const DrawnFigure f = drawn_.back();
    drawn_.pop_back();
    switch (f.kind) {
      case Figure::Stroke:
        // Hiding and showing the surface wiped it already: the next one.
        if (!surface.transient_drawn_between(f.from, f.to)) continue;
        break;
      case Figure::Rectangle:
        surface.RestoreRectangle(f.member, f.before);
        RectIndex = f.index_before;
        break;
      case Figure::Line:
        surface.RestoreLine(f.member, f.before);
        LineIndex = f.index_before;
        break;
    }
    // Also brings back the strokes that dragging the figure wiped.
    surface.take_back_transient(f.from, f.to);
    return;
  }
}

void FScrM1::next_pen_colour() {
  PenIndex = static_cast<std::int16_t>((PenIndex + 1) % static_cast<int>(kPenColours.size()));
}

void FScrM1::save_screen() {
  Timer1.Enabled(false);
  toolbar_.Form1_Timer1().Enabled(false);
  std::string text;
  int buttons = kSavedButtons;
  if (auto shot = session().CaptureScreen()) {
    try {
      text = saved_notice(save_screen_picture(*shot, platform().desktop_folder(), Now()));
    } catch (const SaveRefused& e) {
      text = not_saved_notice(e.what());
      buttons = kNotSavedButtons;
    }
  } else {
    text = not_saved_notice(kScreenUnreadable);
    buttons = kNotSavedButtons;
  }
  common::notice(*this, text, kHelpTitle, buttons);
  Timer1.Enabled(true);
  toolbar_.Form1_Timer1().Enabled(true);
}

// ------------------------------------------------------------------ drawing

void FScrM1::begin_figure() {
  if (drawing_) return;  // another button while one is held
  FScrM2& surface = *forms_.FScrM2;
  DrawnFigure f;
  if (FreeMode == 1) {
    f.kind = Figure::Stroke;
    surface.ForeColor(PenColour());
  } else if (LineMode == 1 && LineClicks == 0) {
    f.kind = Figure::Line;
    f.member = std::min(LineIndex + 1, FScrM2::kLastSlot);
    f.index_before = LineIndex;
    f.before = surface.LineState(f.member);
  } else if (RectMode == 1 && RectClicks == 0) {
    f.kind = Figure::Rectangle;
    f.member = std::min(RectIndex + 1, FScrM2::kLastSlot);
    f.index_before = RectIndex;
    f.before = surface.RectangleState(f.member);
  } else {
    return;
  }
  figure_colour_ = PenColour();
  f.from = surface.transient_mark();
  drawing_ = f;
}

void FScrM1::end_figure() {
  if (!drawing_) return;
  DrawnFigure f = *drawing_;
  drawing_.reset();
  FScrM2& surface = *forms_.FScrM2;
  f.to = surface.transient_mark();
  bool drawn = false;
  switch (f.kind) {
    case Figure::Stroke: drawn = surface.transient_drawn_between(f.from, f.to); break;
    case Figure::Rectangle: drawn = surface.RectangleState(f.member) != f.before; break;
    case Figure::Line: drawn = surface.LineState(f.member) != f.before; break;
  }
  if (drawn) drawn_.push_back(f);
}

void FScrM1::Form_MouseDown(int Button, int Shift, float X, float Y) {
  begin_figure();
  if (FreeMode == 1) {
    FreeClicks = static_cast<std::int16_t>(FreeClicks + 1);
    if (FreeClicks == 1) {
      forms_.FScrM2->CurrentX(X);
      forms_.FScrM2->CurrentY(Y);
    }
    if (FreeClicks >= 2) FreeClicks = 2;
    PenArmed = 1;
    ButtonDown = true;
    DoEvents();
    if (!loaded()) return;
  }
  if (LineMode == 1) {
    // Capped: a second button held during a drag must not push the counter
    // out of reach of the release that resets it.
    if (LineClicks < 2) LineClicks = static_cast<std::int16_t>(LineClicks + 1);
    MousePointer(runtime::kPointerCross);
    if (LineClicks == 1) {
      FScrM2& surface = *forms_.FScrM2;
      surface.Shape2.Visible(true);
      LineAnchorX = X;
      LineAnchorY = Y;
      float left = X - 15, top = Y - 15;
      if (left < 0) left = 0;
      if (top < 0) top = 0;
      surface.Shape2.Left(left);
      surface.Shape2.Top(top);
      LineIndex = static_cast<std::int16_t>(LineIndex + 1);
    }
  }
  if (RectMode == 1) {
    RectClicks = static_cast<std::int16_t>(RectClicks + 1);
    MousePointer(runtime::kPointerSizeAll);
    if (RectClicks == 1) {
      RectAnchorX = X;
      RectAnchorY = Y;
      RectIndex = static_cast<std::int16_t>(RectIndex + 1);
      if (RectIndex > FScrM2::kLastSlot) RectIndex = FScrM2::kLastSlot;
      FScrM2& surface = *forms_.FScrM2;
      surface.Shape2.Visible(true);
      surface.Shape2.Left(X);
      surface.Shape2.Top(Y);
    }
  }
}

void FScrM1::Form_MouseMove(int Button, int Shift, float X, float Y) {
  if (FreeMode == 1 && PenArmed == 1) {
    FScrM2& surface = *forms_.FScrM2;
    if (!ButtonDown) {
      surface.CurrentX(X);
      surface.CurrentY(Y);
    } else {
      surface.LineTo(X, Y);
    }
  }
  if (LineMode == 1) {
    MousePointer(runtime::kPointerCross);
    if (LineIndex > FScrM2::kLastSlot) LineIndex = FScrM2::kLastSlot;
    if (LineClicks == 1) {
      runtime::Line& line = forms_.FScrM2->Line2(LineIndex);
      line.BorderColor(figure_colour_);
      line.X1(X);
      line.X2(LineAnchorX);
      line.Y1(Y);
      line.Y2(LineAnchorY);
      line.Visible(true);
    }
  }
  if (RectMode == 1) {
    MousePointer(runtime::kPointerSizeAll);
    if (RectIndex > FScrM2::kLastSlot) RectIndex = FScrM2::kLastSlot;
    if (RectClicks == 1) {
      runtime::Shape& m = forms_.FScrM2->Shape1(RectIndex);
      m.BorderColor(figure_colour_);
      m.Visible(true);
      m.Width(std::fabs(X - RectAnchorX));
      m.Height(std::fabs(Y - RectAnchorY));
      const float left = static_cast<float>(Left()), top = static_cast<float>(Top());
      m.Left(RectAnchorX < X ? left + RectAnchorX + 30 : left + X + 45);
      m.Top(RectAnchorY < Y ? top + RectAnchorY + 30 : top + Y + 45);
    }
  }
}

void FScrM1::Form_MouseUp(int Button, int Shift, float X, float Y) {
  ButtonDown = false;
  if (LineMode == 1 && LineClicks >= 1) {
    if (LineIndex > FScrM2::kLastSlot) LineIndex = FScrM2::kLastSlot;
    FScrM2& surface = *forms_.FScrM2;
    surface.Shape2.Visible(false);
    runtime::Line& line = surface.Line2(LineIndex);
    line.BorderColor(figure_colour_);
    line.X1(X);
    line.X2(LineAnchorX);
    line.Y1(Y);
    line.Y2(LineAnchorY);
    line.Visible(true);
  }
  // Every release ends whatever line was being made, so no press can leave
  // line drawing stuck (a second button, or a mode switch in mid-drag).
  LineClicks = 0;
  if (RectMode == 1) {
    RectClicks = 0;
    forms_.FScrM2->Shape2.Visible(false);
  }
  end_figure();
}

}  // namespace annotate
