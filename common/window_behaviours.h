#pragma once
// Window behaviours every program of the suite shares: drag to move, keep on
// top, see-through background, comparing a window with the cursor, notice
// boxes and hover feedback.
#include <cstdint>
#include <string>

#include "runtime/control.h"
#include "runtime/form.h"

namespace common {

// ---- drag to move.  One state per window, shared by all its grips.
struct DragState {
  std::int32_t Dragging = 0;
  float GrabX = 0;  // press position relative to the grip, twips
  float GrabY = 0;
};

// Any button starts a drag; button and shift are not looked at.
void drag_mouse_down(DragState& s, float X, float Y);
// Only while dragging: Left is written before Top is read, in single precision.
void drag_mouse_move(DragState& s, runtime::Form& window, float X, float Y);
void drag_mouse_up(DragState& s);
// Wires the three mouse events of a control to the drag of its window.
void make_grip(runtime::Control& grip, DragState& s, runtime::Form& window);

// ---- keep on top (position and size unchanged), or leave the top band.
void keep_on_top(runtime::Form& window);
void not_topmost(runtime::Form& window);
// Nothing lies over the shown window, as far as the platform can tell:
// keeping it on top would change nothing.
bool nothing_covers(const runtime::Form& window);

// ---- see-through background.  `flags` is platform::kColourKey or
// platform::kAlpha.
void make_see_through(runtime::Form& window, std::uint32_t key_colour, std::uint8_t alpha, std::uint32_t flags);

// ---- comparing with the cursor: all four bounds inclusive, pixels.
bool point_in_inclusive(float x, float y, float left, float top, float width, float height);

// ---- notice boxes.
inline constexpr const char* kToolbarTitle = "Chalkwise提示：";
inline constexpr const char* kAnnotateTitle = "屏幕标注程序";
inline constexpr const char* kRollCallTitle = "随机点名程序提示：";
constexpr int kNoticeButtons = runtime::kMsgOkOnly | runtime::kMsgSystemModal;
// A system-modal OK box with the tool's title; returns the answer.
int notice(runtime::Form& window, const std::string& text, const std::string& title, int buttons = kNoticeButtons);

// ---- hover feedback.
// The pointing-hand cursor beside the program (made for the suite).
std::string pointing_hand_path(runtime::Session& session);
void use_pointing_hand(runtime::Control& control, runtime::Session& session);
// Moving the mouse over the button gives it the focus.
void hover_focus(runtime::CommandButton& button);

}  // namespace common
