#pragma once
// Which button presses make a double click: two presses of one button on
// one window, within the double-click time and a few pixels of each other,
// the second not already the end of a pair.  Qt's own pairing is not used:
// it pairs across windows and, after a drag or a click elsewhere, now and
// then not at all.
//
// A press anywhere else on the desktop in between (another program's
// window included) parts the two, as it does on Windows.  Both clocks must
// agree: the server's time of each press (a busy program
// reads two presses together that came far apart) and the time this
// process took it in (an X server that stamps synthetic input with a clock
// that hardly moves, as Xvfb does between XTest presses, would otherwise
// pair presses seconds apart).  Pure logic, no window system.
#include <cstdint>

namespace platform_qt {

class ClickPairer {
 public:
  struct Limits {
    int interval_ms = 500;    // the desktop's double-click time
    int distance_px = 8;      // along x plus along y
    // How much later than the server's stamps say a press may be taken in
    // and still pair (the program was busy with the first click).
    int intake_lag_ms = 250;
  };
  struct Press {
    const void* window = nullptr;  // whichever way the press came to it
    int button = 0;
    std::uint32_t server_ms = 0;   // the X server's time stamp (wraps)
    std::int64_t taken_ms = 0;     // this process's monotonic clock
    int x = 0, y = 0;              // screen pixels
    // Presses seen anywhere on the desktop so far, this one included; 0
    // when unknown (then none counts as in between).
    std::uint64_t desktop_presses = 0;
  };

  explicit ClickPairer(Limits limits) : limits_(limits) {}

  // True when `press` ends a double click begun by the press before it.
  // Every press is remembered for the next, a pair's second press as one
  // that begins nothing.
  bool pairs(const Press& press);
  // The window is going: nothing of it pairs any more.
  void forget(const void* window);

 private:
  Limits limits_;
  Press last_{};
  bool last_begins_pair_ = false;
};

}  // namespace platform_qt
