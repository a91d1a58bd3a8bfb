#include "platform/qt/timer_host.h"

#include <QTimerEvent>

#include <chrono>

namespace platform_qt {

namespace {
std::int64_t now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
}  // namespace

TimerHost::TimerId TimerHost::start(int interval_ms, std::function<void()> on_tick) {
  const TimerId id = next_id_++;
  Timer t;
  t.interval_ms = interval_ms < 0 ? 0 : interval_ms;
  t.due_ns = now_ns() + std::int64_t{t.interval_ms} * 1000000;
  t.on_tick = std::make_shared<std::function<void()>>(std::move(on_tick));
  auto& stored = timers_[id] = std::move(t);
  arm(id, stored);
  return id;
}

void TimerHost::arm(TimerId id, Timer& timer) {
  const std::int64_t left_ns = timer.due_ns - now_ns();
  // Round up: Qt counts whole milliseconds from now, which is never early.
  const int wait_ms = left_ns <= 0 ? 0 : static_cast<int>((left_ns + 999999) / 1000000);
  timer.qt_id = startTimer(wait_ms, Qt::PreciseTimer);
  by_qt_id_[timer.qt_id] = id;
}

void TimerHost::stop(TimerId id) {
  auto it = timers_.find(id);
  if (it == timers_.end()) return;
  if (it->second.qt_id) {
    killTimer(it->second.qt_id);
    by_qt_id_.erase(it->second.qt_id);
  }
  timers_.erase(it);
}

void TimerHost::timerEvent(QTimerEvent* event) {
  const int qt_id = event->timerId();
  killTimer(qt_id);
  auto found = by_qt_id_.find(qt_id);
  if (found == by_qt_id_.end()) return;
  const TimerId id = found->second;
  by_qt_id_.erase(found);
  auto it = timers_.find(id);
  if (it == timers_.end()) return;
  Timer& t = it->second;
  t.qt_id = 0;
  const std::int64_t start = now_ns();
  if (start < t.due_ns) {  // cannot happen with a precise timer, but never tick early
    arm(id, t);
    return;
  }
  t.due_ns = start + std::int64_t{t.interval_ms} * 1000000;
  // Armed before the callback, so the timer keeps ticking in a modal loop or
  // a process-pending-events call made from inside its own callback.
  arm(id, t);
  auto callback = t.on_tick;  // survives a stop() from inside the callback
  (*callback)();
}

}  // namespace platform_qt
