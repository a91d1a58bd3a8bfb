#pragma once
// The annotation's input overlay: a full-screen, see-through form on top of
// everything.  It polls the hotkeys and, while a drawing mode is on, catches
// every mouse event and draws on the surface form beneath it.
#include <cstdint>

#include "annotate/annotation_style.h"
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

inline constexpr const char* kExitQuestion = "   点击“确认”按钮后将退出屏幕标注功能，确认退出吗？     ";
inline constexpr int kExitButtons = runtime::kMsgYesNo | runtime::kMsgInformation | runtime::kMsgSystemModal;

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
  void enter_drawing_mode(int pointer);
  void show_overlay();
  void clear_drawings();
  void toggle_shown();
  void show_help();
  void ask_exit();

  common::ToolbarLink& toolbar_;
  AnnotationForms& forms_;
  bool shown_once_ = false;
  // Y toggles: a normal press outlasts a tick, and a second toggle would
  // undo the first.  The other keys act on every tick they see held.
  PressOnce hide_press_;
};

}  // namespace annotate
