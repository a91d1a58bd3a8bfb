#pragma once
// The time reminder: a small always-on-top desktop clock whose background is
// see-through.  It flies in from the screen centre to the top-right corner,
// shows "hh:mm", and during the first 21 seconds of every full hour flashes an
// alarm-clock picture together with the digits (and rings once).  Dragging
// the digits moves it; double-clicking them closes it.
#include <cstdint>
#include <string>

#include "common/window_behaviours.h"
#include "reminder/chime.h"
#include "runtime/control.h"
#include "runtime/form.h"
#include "runtime/session.h"

namespace reminder {

class FTrmder : public runtime::Form {
 public:
  explicit FTrmder(runtime::Session& session);

  void Form_Load() override;

  // ---- controls
  runtime::Label Label1{*this, "Label1"};
  runtime::Image Image1{*this, "Image1"};
  Chime MMControl1{session()};
  runtime::Timer Timer1{*this, "Timer1"};
  runtime::Timer Timer2{*this, "Timer2"};

  // ---- window state
  std::int16_t TopmostTicks = 0;  // Timer1 ticks since the last keep-on-top call
  std::int16_t FlyTicks = 0;      // fly-in steps done
  float FlyStepX = 0;             // twips added to Left per fly-in step
  float FlyStepY = 0;             // twips taken from Top per fly-in step
  std::string NowHM;              // "hh:mm" of the last Timer1 tick
  std::string NowHMS;             // "hh:mm:ss" of the last Timer1 tick
  common::DragState drag;         // Dragging, GrabX, GrabY

  // The key colour of the see-through background and the digits' colour.
  static constexpr std::uint32_t kKeyRed = 0x0000FF;
  static constexpr std::uint32_t kDigitsMagenta = 0xFF00FF;

  void Timer1_Timer();
  void Timer2_Timer();
  void Label1_DblClick();

 private:
  // Idle ticks of Timer1: how many from the coming one on would change
  // nothing, and what those leave behind.
  int idle_ticks();
  void pass_over(int ticks);
  // The chime has been started for the current hour's flash.
  bool chime_started_ = false;
};

}  // namespace reminder
