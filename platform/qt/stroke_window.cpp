#include "platform/qt/stroke_window.h"

#include <QPaintEvent>
#include <QPainter>

#include "platform/qt/key_shape.h"

namespace platform_qt {

StrokeWindow::StrokeWindow(const QImage& canvas)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint |
                           Qt::WindowDoesNotAcceptFocus),
      canvas_(canvas) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
  setAttribute(Qt::WA_ShowWithoutActivating);
  setAttribute(Qt::WA_QuitOnClose, false);
  winId();
  // Never in the mouse's way, and nothing shows until a stroke adds to it.
  x11::set_bounding_shape(window_id(), {});
  x11::set_input_shape(window_id(), {});
}

void StrokeWindow::open(x11::WindowId surface, const QRect& surface_geometry) {
  if (open_) return;
  open_ = true;
  if (geometry() != surface_geometry) setGeometry(surface_geometry);
  // Stacked before it is mapped, so it never stands above the surface's
  // neighbours, not even for a moment.
  x11::stack_below(window_id(), surface);
  if (!isVisible()) show();
}

void StrokeWindow::add(const QRegion& area, QRgb key) {
  if (!open_ || area.isEmpty()) return;
  const std::vector<x11::Rect> rects = opaque_rects(canvas_, key, area);
  if (!rects.empty()) {
    x11::add_to_bounding_shape(window_id(), rects);
    has_ink_ = true;
  }
  update(area);
}

void StrokeWindow::close_stroke() {
  if (!open_) return;
  open_ = false;
  if (has_ink_) x11::set_bounding_shape(window_id(), {});
  has_ink_ = false;
}

void StrokeWindow::paintEvent(QPaintEvent* event) {
  QPainter p(this);
  for (const QRect& r : event->region()) p.drawImage(r, canvas_, r);
}

}  // namespace platform_qt
