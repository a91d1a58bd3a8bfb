#pragma once
// Form timers on Qt's event loop.  Each tick re-arms a single precise Qt
// timer for what is left of the interval measured from the start of the
// previous tick, so no tick ever comes early (Qt's repeating timers catch up
// after a late tick, which would make the next interval short).
#include <QObject>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

namespace platform_qt {

class TimerHost : public QObject {
 public:
  using TimerId = std::uint64_t;
  TimerId start(int interval_ms, std::function<void()> on_tick);
  void stop(TimerId id);

 protected:
  void timerEvent(QTimerEvent* event) override;

 private:
  struct Timer {
    int interval_ms = 0;
    std::int64_t due_ns = 0;  // steady clock
    int qt_id = 0;
    std::shared_ptr<std::function<void()>> on_tick;
  };
  void arm(TimerId id, Timer& timer);

  TimerId next_id_ = 1;
  std::map<TimerId, Timer> timers_;
  std::map<int, TimerId> by_qt_id_;
};

}  // namespace platform_qt
