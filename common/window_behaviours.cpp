#include "common/window_behaviours.h"

#include "runtime/session.h"

namespace common {

void drag_mouse_down(DragState& s, float X, float Y) {
  s.GrabX = X;
  s.GrabY = Y;
  s.Dragging = 1;
}

void drag_mouse_move(DragState& s, runtime::Form& window, float X, float Y) {
  if (s.Dragging != 1) return;
  window.Left(static_cast<float>(static_cast<float>(window.Left()) + X - s.GrabX));
  window.Top(static_cast<float>(static_cast<float>(window.Top()) + Y - s.GrabY));
}

void drag_mouse_up(DragState& s) { s.Dragging = 0; }

void make_grip(runtime::Control& grip, DragState& s, runtime::Form& window) {
  grip.OnMouseDown = [&s](int, int, float X, float Y) { drag_mouse_down(s, X, Y); };
  grip.OnMouseMove = [&s, &window](int, int, float X, float Y) { drag_mouse_move(s, window, X, Y); };
  grip.OnMouseUp = [&s](int, int, float, float) { drag_mouse_up(s); };
}

void keep_on_top(runtime::Form& window) { window.SetTopBand(platform::TopBand::Topmost); }

void not_topmost(runtime::Form& window) { window.SetTopBand(platform::TopBand::NotTopmost); }

bool nothing_covers(const runtime::Form& window) {
  const platform::View* view = window.view();
  return view && window.Visible() && !view->may_be_covered();
}

void make_see_through(runtime::Form& window, std::uint32_t key_colour, std::uint8_t alpha, std::uint32_t flags) {
  window.SetLayered(platform::Layered{key_colour, alpha, flags});
}

bool point_in_inclusive(float x, float y, float left, float top, float width, float height) {
  return x >= left && x <= left + width && y >= top && y <= top + height;
}

int notice(runtime::Form& window, const std::string& text, const std::string& title, int buttons) {
  return window.MsgBox(text, buttons, title);
}

std::string pointing_hand_path(runtime::Session& session) { return session.AppPath() + "/hand.png"; }

void use_pointing_hand(runtime::Control& control, runtime::Session& session) {
  control.MousePointer(runtime::kPointerCustom);
  control.MouseIcon(pointing_hand_path(session));
}

void hover_focus(runtime::CommandButton& button) {
  button.OnMouseMove = [&button](int, int, float, float) { button.SetFocus(); };
}

}  // namespace common
