#pragma once
// The stroke in progress of a key-colour drawing surface, shown in a window
// of its own directly below the surface.  Its shape is only that stroke's
// ink, so a shape change while the pen moves makes the X server check a few
// rectangles instead of the whole drawing; at the end of the stroke its ink
// joins the surface's shape once.  It paints from the surface's own canvas,
// so where both show, both show the same pixels.
#include <QImage>
#include <QRegion>
#include <QWidget>

#include "platform/qt/x11/x11_bridge.h"

namespace platform_qt {

class StrokeWindow : public QWidget {
 public:
  explicit StrokeWindow(const QImage& canvas);

  // Shows the window over `surface_geometry`, right below `surface`, with
  // nothing in its shape yet.  No-op when it shows already.
  void open(x11::WindowId surface, const QRect& surface_geometry);
  bool is_open() const { return open_; }
  // Adds these pixels of the canvas (not of the key colour) to the window's
  // shape and paints them.
  void add(const QRegion& area, QRgb key);
  // Nothing of it shows any more (it stays mapped, with an empty shape).
  void close_stroke();
  x11::WindowId window_id() const { return static_cast<x11::WindowId>(winId()); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  const QImage& canvas_;
  bool open_ = false;
  bool has_ink_ = false;
};

}  // namespace platform_qt
