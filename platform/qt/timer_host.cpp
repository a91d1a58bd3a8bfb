#include "platform/qt/timer_host.h"

#include <QTimerEvent>

#include <algorithm>
#include <chrono>

namespace platform_qt {

namespace {

constexpr std::int64_t kNsPerMs = 1000000;

std::int64_t now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

std::int64_t TimerHost::slack_ns(int interval_ms) {
  return std::min<std::int64_t>(std::int64_t{interval_ms} * kNsPerMs / 10, 10 * kNsPerMs);
}

TimerHost::TimerId TimerHost::start(int interval_ms, std::function<void()> on_tick) {
  const TimerId id = next_id_++;
  Timer t;
  t.interval_ms = interval_ms < 0 ? 0 : interval_ms;
  t.ticked_ns = now_ns();
  t.due_ns = t.ticked_ns + std::int64_t{t.interval_ms} * kNsPerMs;
  t.on_tick = std::make_shared<std::function<void()>>(std::move(on_tick));
  auto& stored = timers_[id] = std::move(t);
  place(id, stored);
  arm();
  return id;
}

void TimerHost::stop(TimerId id) {
  if (timers_.erase(id)) arm();
}

void TimerHost::reschedule(TimerId id, std::int64_t due_ms) {
  auto it = timers_.find(id);
  if (it == timers_.end()) return;
  Timer& t = it->second;
  t.due_ns = due_ms == kNever ? kNever
                              : std::max(due_ms * kNsPerMs, t.ticked_ns + std::int64_t{t.interval_ms} * kNsPerMs);
  place(id, t);
  arm();
}

// Moves a timer's next tick (already no earlier than allowed) onto another
// timer's wakeup when one comes within the slack.  A timer with the same
// interval as an older one moves towards the older one's ticks by up to the
// slack each time, so after a few ticks the two wake together for good.
void TimerHost::place(TimerId id, Timer& t) {
  const std::int64_t slack = slack_ns(t.interval_ms);
  if (slack <= 0 || t.due_ns == kNever) return;
  std::int64_t share = -1;
  for (const auto& [other_id, o] : timers_) {
    if (other_id == id || o.due_ns == kNever || o.due_ns < t.due_ns || o.due_ns > t.due_ns + slack) continue;
    if (share < 0 || o.due_ns < share) share = o.due_ns;
  }
  if (share >= 0) {
    t.due_ns = share;
    return;
  }
  const std::int64_t period = std::int64_t{t.interval_ms} * kNsPerMs;
  for (const auto& [other_id, o] : timers_) {
    if (other_id >= id) break;  // only the older ones lead
    if (o.interval_ms != t.interval_ms || o.due_ns == kNever) continue;
    const std::int64_t ahead = ((o.due_ns - t.due_ns) % period + period) % period;
    // Just behind us, the older one waits for us once it is re-armed.
    if (ahead < period - slack) t.due_ns += std::min(ahead, slack);
    return;
  }
}

void TimerHost::arm() {
  std::int64_t next = -1;
  for (const auto& [id, t] : timers_)
    if (t.due_ns != kNever && (next < 0 || t.due_ns < next)) next = t.due_ns;
  if (next < 0) {
    if (qt_timer_) killTimer(qt_timer_);
    qt_timer_ = 0;
    return;
  }
  if (qt_timer_ && armed_for_ns_ == next) return;
  if (qt_timer_) killTimer(qt_timer_);
  const std::int64_t left_ns = next - now_ns();
  // Round up: Qt counts whole milliseconds from now, which is never early.
  const int wait_ms = left_ns <= 0 ? 0 : static_cast<int>((left_ns + kNsPerMs - 1) / kNsPerMs);
  qt_timer_ = startTimer(wait_ms, Qt::PreciseTimer);
  armed_for_ns_ = next;
}

void TimerHost::timerEvent(QTimerEvent* event) {
  if (event->timerId() != qt_timer_) return;
  killTimer(qt_timer_);
  qt_timer_ = 0;
  const std::int64_t woke = now_ns();
  const std::uint64_t pass = ++pass_;
  for (;;) {
    // The earliest tick due now that this pass has not run yet; a callback
    // that runs a modal loop lets the others run inside it, as before.
    auto next = timers_.end();
    for (auto it = timers_.begin(); it != timers_.end(); ++it) {
      const Timer& t = it->second;
      if (t.due_ns > woke || t.fired_in_pass == pass) continue;
      if (next == timers_.end() || t.due_ns < next->second.due_ns) next = it;
    }
    if (next == timers_.end()) break;
    Timer& t = next->second;
    t.fired_in_pass = pass;
    t.ticked_ns = now_ns();
    t.due_ns = t.ticked_ns + std::int64_t{t.interval_ms} * kNsPerMs;
    place(next->first, t);
    // Armed before the callback, so the timer keeps ticking in a modal loop
    // or a process-pending-events call made from inside its own callback.
    arm();
    auto callback = t.on_tick;  // survives a stop() from inside the callback
    (*callback)();
  }
  // Ticks of one wakeup were re-armed one callback apart: the earlier ones
  // may now wait for the later ones and share their wakeup again.
  for (auto& [id, t] : timers_)
    if (t.fired_in_pass == pass) place(id, t);
  arm();
}

}  // namespace platform_qt
