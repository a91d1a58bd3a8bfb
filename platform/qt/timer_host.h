#pragma once
// Form timers on Qt's event loop, all behind one precise Qt timer armed for
// the next tick that is due.  A tick is never early: each comes at least
// its interval after the start of the previous one (Qt's repeating timers
// catch up after a late tick, which would make the next interval short).
// It may come a little late, so that timers share wakeups: an idle program
// with several timers then wakes once for all of them where it can.
#include <QObject>

#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>

namespace platform_qt {

class TimerHost : public QObject {
 public:
  using TimerId = std::uint64_t;
  TimerId start(int interval_ms, std::function<void()> on_tick);
  void stop(TimerId id);
  // The timer's next tick at `due_ms` on the steady clock (never before its
  // interval after the previous tick), or none until moved again (kNever).
  static constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::max();
  void reschedule(TimerId id, std::int64_t due_ms);

  // How late a tick may come to share a wakeup: a tenth of the interval, at
  // most 10 ms (the original platform's timers are 15.6 ms coarse).
  static std::int64_t slack_ns(int interval_ms);

 protected:
  void timerEvent(QTimerEvent* event) override;

 private:
  struct Timer {
    int interval_ms = 0;
    std::int64_t due_ns = 0;  // steady clock; never before the interval is over
    std::int64_t ticked_ns = 0;  // when it was started or last fired
    std::uint64_t fired_in_pass = 0;
    std::shared_ptr<std::function<void()>> on_tick;
  };
  void place(TimerId id, Timer& timer);
  void arm();

  TimerId next_id_ = 1;
  std::map<TimerId, Timer> timers_;
  int qt_timer_ = 0;
  std::int64_t armed_for_ns_ = 0;
  std::uint64_t pass_ = 0;
};

}  // namespace platform_qt
