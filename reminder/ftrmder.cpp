#include "reminder/ftrmder.h"

#include <algorithm>

#include "base/error.h"
#include "common/conversions.h"
#include "runtime/datetime.h"

namespace reminder {

namespace {

std::string last_two(const std::string& s) { return s.size() >= 2 ? s.substr(s.size() - 2) : s; }

}  // namespace

FTrmder::FTrmder(runtime::Session& session) : Form(session, "FTrmder") {
  BorderStyle(0);
  Caption("时间提醒");
  ClientSize(2460, 1005);
  BackColor(kKeyRed);
  // Start where the load puts it anyway, so the first mapped frame is not
  // seen anywhere else.
  Move(session.ScreenWidth() / 2, session.ScreenHeight() / 2);

  Label1.Move(30, 270, 1335, 495);
  Label1.Font(platform::FontSpec{"楷体", 24, true});
  Label1.ForeColor(kDigitsMagenta);
  Label1.BackColor(kKeyRed);
  Label1.BackStyle(1);
  Label1.Caption("22:22");

  Image1.Move(1440, 0, 1020, 1005);
  try {
    Image1.Picture(LoadPicture(session.AppPath() + "/alarm.png"));
  } catch (const base::Error&) {
    // Without its picture the clock still tells the time.
  }

  Timer1.Interval(206);
  Timer1.Enabled(true);
  Timer1.OnTimer = [this] { Timer1_Timer(); };
  Timer1.PassOverIdleTicks([this] { return idle_ticks(); }, [this](int n) { pass_over(n); });
  Timer2.Interval(10);
  Timer2.Enabled(true);
  Timer2.OnTimer = [this] { Timer2_Timer(); };

  common::make_grip(Label1, drag, *this);
  Label1.OnDblClick = [this] { Label1_DblClick(); };
}

void FTrmder::Form_Load() {
  Visible(true);
  TopmostTicks = 1;
  drag.Dragging = 0;
  NowHM = "00:00";
  NowHMS = "00:00:00";
  common::make_see_through(*this, kKeyRed, 0, platform::kColourKey);
  Label1.Caption(runtime::Format(Now(), "hh:mm"));
  common::keep_on_top(*this);

  MMControl1.DeviceType("waveaudio");
  MMControl1.FileName("ringbegin.wav");
  MMControl1.Command("Close");

  const double sw = session().ScreenWidth();
  const double sh = session().ScreenHeight();
  Left(sw / 2);
  Top(sh / 2);
  FlyTicks = 0;
  FlyStepX = static_cast<float>((sw - Width() - 150 - sw / 2) / 100);
  FlyStepY = static_cast<float>((sh / 2 - 150) / 100);
}

void FTrmder::Timer2_Timer() {
  FlyTicks = common::add16(FlyTicks, 1);
  if (FlyTicks >= 100) {
    Top(150);
    Left(session().ScreenWidth() - Width() - 150);
    Image1.Visible(false);
    FlyTicks = 0;
    Timer2.Enabled(false);
    return;
  }
  Left(static_cast<float>(Left()) + FlyStepX);
  Top(static_cast<float>(Top()) - FlyStepY);
}

void FTrmder::Timer1_Timer() {
  TopmostTicks = common::add16(TopmostTicks, 1);
  if (TopmostTicks > 100) {
    common::keep_on_top(*this);
    TopmostTicks = 1;
  }

  Label1.Caption(runtime::Format(Now(), "hh:mm"));
  NowHM = runtime::Format(Now(), "hh:mm");
  NowHMS = runtime::Format(Now(), "hh:mm:ss");

  if (last_two(NowHM) == "00") {
    const std::string seconds = last_two(NowHMS);
    if (common::Val(seconds) <= 20) {
      Image1.Visible(!Image1.Visible());
      Label1.Visible(Image1.Visible());
      if (!chime_started_) {
        chime_started_ = true;
        MMControl1.Command("Open");
        MMControl1.Command("Play");
      }
    } else if (seconds == "21") {
      MMControl1.Command("Close");
      chime_started_ = false;
      Image1.Visible(false);
      Label1.Visible(true);
    }
  } else {
    // Past minute 0 (a missed second 21): ring again at the next hour.
    chime_started_ = false;
  }

  const double sw = session().ScreenWidth();
  const double sh = session().ScreenHeight();
  if (Top() < -150) Top(-150);
  if (Left() < 30) Left(30);
  if (Top() > sh - 510) Top(sh - 510);
  if (Left() > sw - Width() + 900) Left(sw - Width() + 900);
}

// Between two minutes a tick changes nothing that is seen: the digits stay,
// nothing flashes (outside seconds 0 to 21 of minute 0), the window is
// within its limits and the 100th tick's keep-on-top changes nothing while
// nothing covers the clock.  What such ticks leave is the count and the
// clock's readings (see pass_over).
int FTrmder::idle_ticks() {
  const runtime::DateTime now = Now();
  if (Label1.Caption() != runtime::Format(now, "hh:mm")) return 0;
  if (now.minute == 0 && now.second <= 21) return 0;
  if (now.minute != 0 && chime_started_) return 0;
  const double sw = session().ScreenWidth();
  const double sh = session().ScreenHeight();
  if (Top() < -150 || Left() < 30 || Top() > sh - 510 || Left() > sw - Width() + 900) return 0;
  const std::int64_t to_next_minute = 60000 - (now.second * 1000 + now.millisecond);
  int idle = Timer1.TicksBefore(to_next_minute);
  if (!common::nothing_covers(*this)) idle = std::min(idle, std::max(0, 100 - TopmostTicks));
  return idle;
}

void FTrmder::pass_over(int ticks) {
  TopmostTicks = static_cast<std::int16_t>((TopmostTicks - 1 + ticks) % 100 + 1);
  NowHM = runtime::Format(Now(), "hh:mm");
  NowHMS = runtime::Format(Now(), "hh:mm:ss");
}

void FTrmder::Label1_DblClick() {
  Visible(false);
  Unload();
}

}  // namespace reminder
