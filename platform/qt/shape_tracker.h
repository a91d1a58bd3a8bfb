#pragma once
// What of a key-colour window's shape must be sent again.  Only where the
// picture changed is noted; the shape itself is worked out from the
// canvas when it is sent, over those places alone, so a change costs what
// it touches, not what is drawn already.  Pure bookkeeping: the view reads
// the canvas and talks to the X server.
#include <QRect>
#include <QRegion>

namespace platform_qt {

class ShapeTracker {
 public:
  enum class Change {
    OnlyAdds,  // ink in a colour other than the key: pixels only join the shape
    Any,       // pixels may also have left it
  };

  // What to send.
  struct Plan {
    enum class Kind {
      Nothing,  // the sent shape is still right
      Whole,    // replace the whole shape by the canvas's opaque pixels
      Update,   // take `gone` out, then add the opaque pixels within `recheck`
    };
    Kind kind = Kind::Nothing;
    QRegion gone;
    QRegion recheck;
  };

  // `area` of a canvas of `whole` changed (the view marks the shape dirty
  // when it wants it sent).
  void changed(const QRegion& area, Change change, const QRect& whole);
  // The sent shape no longer counts (a new canvas, a new key colour, another
  // mode): the next plan is Whole.
  void replace_whole();
  // Something must be sent at the next chance (a shape the window manager
  // may have reset, a stroke that ends).
  void mark_dirty() { dirty_ = true; }
  bool dirty() const { return dirty_; }
  bool whole_pending() const { return whole_; }
  // Takes the plan and starts afresh: after it the shape counts as sent.
  Plan take();

 private:
  QRegion adds_;        // where pixels were only added since the last send
  QRegion changes_;     // where pixels may also have gone
  bool whole_ = true;   // the sent shape must be replaced whole
  bool dirty_ = false;  // something is to be sent
};

}  // namespace platform_qt
