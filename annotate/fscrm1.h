#pragma once
// The annotation's input overlay: a full-screen, see-through form on top of
// everything.  It polls the hotkeys and, while a drawing mode is on, catches
// every mouse event and draws on the surface form beneath it.
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "annotate/annotation_style.h"
#include "annotate/drawn_figure.h"
#include "annotate/press_once.h"
#include "common/toolbar_link.h"
#include "runtime/form.h"
#include "runtime/session.h"

namespace annotate {

struct AnnotationForms;

// Virtual-key codes of the hotkeys.
inline constexpr int kVkLeftCtrl = 0xA2;
inline constexpr int kVkLeftAlt = 0xA4;
inline constexpr int kVkRect = 0x4B;   // K
inline constexpr int kVkLine = 0x58;   // X
inline constexpr int kVkFree = 0x52;   // R
inline constexpr int kVkClear = 0x51;  // Q
inline constexpr int kVkHide = 0x59;   // Y
inline constexpr int kVkHelp = 0x48;   // H
inline constexpr int kVkExit = 0x54;   // T
inline constexpr int kVkUndo = 0x5A;    // Z
inline constexpr int kVkColour = 0x43;  // C
inline constexpr int kVkSave = 0x53;    // S

// The pen's colours in the order C steps through them: red, the colour of
// every figure until C is pressed, first.  White would be see-through.
inline constexpr std::array<std::uint32_t, 4> kPenColours{kRed, kBlue, kBlack, kGreen};

inline constexpr const char* kExitQuestion = "   点击“确认”按钮后将退出屏幕标注功能，确认退出吗？     ";
inline constexpr int kExitButtons = runtime::kMsgYesNo | runtime::kMsgInformation | runtime::kMsgSystemModal;
inline constexpr int kSavedButtons = runtime::kMsgOkOnly | runtime::kMsgInformation | runtime::kMsgSystemModal;
inline constexpr int kNotSavedButtons = runtime::kMsgOkOnly | runtime::kMsgExclamation | runtime::kMsgSystemModal;

class FScrM1 : public runtime::Form {
 public:
  FScrM1(runtime::Session& session, common::ToolbarLink& toolbar, AnnotationForms& forms);

  runtime::Timer Timer1{*this, "Timer1"};

  // ---- annotation state (the drawing fields are used by the mouse handlers)
  std::int16_t RectMode = 0;
  std::int16_t LineMode = 0;
  std::int16_t FreeMode = 0;
  std::int16_t PenArmed = 0;
  std::int16_t FreeClicks = 0;
  bool ButtonDown = false;
  std::int16_t LineClicks = 0;
  float LineAnchorX = 0, LineAnchorY = 0;
  std::int16_t LineIndex = 0;
  std::int16_t RectClicks = 0;
  float RectAnchorX = 0, RectAnchorY = 0;
  std::int16_t RectIndex = 0;
  std::int16_t ShownState = -1;
  std::int32_t ExStyle = 0;
  std::int16_t PenIndex = 0;  // into kPenColours
  std::uint32_t PenColour() const { return kPenColours[static_cast<std::size_t>(PenIndex)]; }

  void Form_Load() override;
  void Form_Resize() override;
  void Form_MouseDown(int Button, int Shift, float X, float Y) override;
  void Form_MouseMove(int Button, int Shift, float X, float Y) override;
  void Form_MouseUp(int Button, int Shift, float X, float Y) override;
  void Timer1_Timer();

  // See-through by the white key: the mouse reaches the windows beneath.
  void ColourKeyMode();
  // Invisible (alpha 1) but covering the screen: every mouse event is ours.
  void CaptureMode();

 private:
  bool hotkey(int letter) const;
  bool pressed_once(PressOnce& key, int letter);
  bool hotkeys_idle() const;
  void enter_drawing_mode(int pointer);
  void show_overlay();
  void clear_drawings();
  void toggle_shown();
  void show_help();
  void ask_exit();
  void undo_last_figure();
  void next_pen_colour();
  void save_screen();
  // Around each press and release: what undo needs of the figure drawn.
  void begin_figure();
  void end_figure();

  common::ToolbarLink& toolbar_;
  AnnotationForms& forms_;
  bool shown_once_ = false;
  // Toggling, taking something away or stepping on must happen once per
  // press: a normal press outlasts a tick.  K, X, R and Q act on every
  // tick they see held.
  PressOnce hide_key_, undo_key_, colour_key_, save_key_;
  std::vector<DrawnFigure> drawn_;      // oldest first
  std::optional<DrawnFigure> drawing_;  // between a press and its release
  std::uint32_t figure_colour_ = kRed;  // of the figure being drawn
};

}  // namespace annotate
