#pragma once
// Where a top-level window is meant to be, and whose doing a change of its
// geometry was.  The window system answers our requests late and one by
// one, and the window manager may answer a request (the first map most of
// all) with a place of its own choosing; neither is the user's doing.  A
// change is the user's (a drag by the title bar, a maximise) only when no
// request of ours is waiting for its answer.  Pure logic, no window system.
#include <cstdint>
#include <deque>
#include <functional>

#include "platform/display_list.h"

namespace platform_qt {

class GeometryTracker {
 public:
  using Clock = std::function<std::int64_t()>;  // milliseconds, never going back

  // A request the window system never answers (a window manager that keeps
  // quiet) is given up after this long, so it cannot hide a later move of
  // the user's.  Answers that come sooner are told apart by what was asked,
  // however late they come.
  static constexpr std::int64_t kUnansweredMs = 5000;

  explicit GeometryTracker(Clock now_ms) : now_ms_(std::move(now_ms)) {}

  enum class Verdict {
    Ours,      // the latest request, reached
    OnTheWay,  // an earlier request of ours; later ones are still coming
    Placed,    // the window manager's answer to a request of ours, at a place of its own
    Late,      // requests of ours already met, told again late: the window stays where it is
    Foreign,   // nobody here asked: the user's (or the window manager's) own move
  };

  // The platform sent this geometry (outer frame, screen pixels) to the
  // window system; showing a window counts too, its placement is the answer.
  void asked(const platform::RectPx& outer);
  // The window now has this geometry, other than we last believed.
  Verdict reported(const platform::RectPx& actual);
  // The window system has answered, and the window has this geometry: a
  // request that was met exactly makes no report of its own.
  void answered(const platform::RectPx& actual);

  // Where the window is, or will be once what was asked arrives.
  const platform::RectPx& where() const { return where_; }
  // Requests still waiting for their answer.
  std::size_t waiting() const { return pending_.size(); }

 private:
  struct Request {
    platform::RectPx outer;
    std::int64_t at_ms;
  };
  void drop_unanswered();
  bool asked_lately(const platform::RectPx& outer) const;

  Clock now_ms_;
  platform::RectPx where_{0, 0, 0, 0};
  std::deque<Request> pending_;
  // Every request of the last kUnansweredMs, met or not.  The server tells
  // of a new size and Qt reads the place from the server when it reads
  // that news, and the window manager tells of a place in a report of its
  // own: read after later requests have been met, either makes a geometry
  // of an earlier request, or the place of one with the size of another.
  // The window seems to go back for a moment, and no one moved it.
  std::deque<Request> recent_;
  static constexpr std::size_t kMaxPending = 256;
};

}  // namespace platform_qt
