#pragma once
// The native window of one form: a top-level QWidget that paints the form's
// display list.  An ordinary window paints it straight into the window's
// backing store; one with a key-colour shape or transient drawing keeps a
// canvas of its own, so the same pixels give the picture, the shape and the
// drawing that stays until the content is painted over it.  The jobs with
// logic of their own live apart and the view wires them to Qt and X: where the
// window is meant to be and whose doing a move was (GeometryTracker), what
// of the shape to send (ShapeTracker), which presses pair into double
// clicks (the platform's ClickPairer), the stroke in progress (StrokeWindow).
#include <QImage>
#include <QRegion>
#include <QTimer>
#include <QWidget>
#include <map>

#include <cstdint>
#include <memory>

#include "platform/platform.h"
#include "platform/qt/display_painter.h"
#include "platform/qt/geometry_tracker.h"
#include "platform/qt/shape_tracker.h"
#include "platform/qt/stroke_window.h"
#include "platform/qt/x11/x11_bridge.h"

class QStyle;

namespace platform_qt {

class QtPlatform;

class QtView : public QWidget, public platform::View {
 public:
  QtView(QtPlatform& platform, const platform::ViewSpec& view_spec, platform::ViewEvents& events, double twips_per_pixel,
         QStyle* control_style);
  ~QtView() override;

  // platform::View
  void set_geometry(const platform::RectPx& outer_px) override;
  platform::RectPx geometry() const override { return geometry_.where(); }
  platform::FrameExtentsPx frame_extents() const override;
  void set_visible(bool visible) override;
  void set_caption(const std::string& caption_utf8) override;
  void set_content(const platform::DisplayList& content, const std::vector<platform::RectPx>& damage) override;
  void draw_transient(const platform::DisplayList& items) override;
  void set_top_band(platform::TopBand band) override;
  void set_layered(const platform::Layered& params) override;
  void set_cursor(platform::Cursor cursor, const std::string& custom_icon_path) override;
  void activate() override;
  std::uintptr_t native_handle() const override;
  bool may_be_covered() const override;
  std::uintptr_t create_child_window(const platform::RectPx& client_rect, const platform::RectPx& clip_rect) override;
  void set_child_geometry(std::uintptr_t child, const platform::RectPx& client_rect,
                          const platform::RectPx& clip_rect) override;
  void set_child_visible(std::uintptr_t child, bool visible) override;
  void destroy_child_window(std::uintptr_t child) override;

  bool bypasses_wm() const { return bypass(); }
  x11::WindowId window_id() const { return xid(); }
  // The runtime last asked for the top band.
  bool topmost() const { return topmost_; }

  x11::WindowId stroke_window_id() const { return stroke_window_ ? stroke_window_->window_id() : 0; }
  // The stroke in progress joins the window's shape: a mouse button went
  // up or down, or something else is about to change the picture or the
  // stacking.
  void end_stroke();
  // What the window was last given goes to the X server now (the frame
  // waiting for the display tick, the shape waiting to be sent), before
  // someone reads the screen.
  void show_pending_now();

  // From the platform's native event filter, about the window itself: it
  // was mapped or unmapped; the window system told where it is (synthetic:
  // the window manager told).  note_configure is true when Qt must not see
  // that report.
  void note_mapped(bool mapped);
  bool note_configure(bool synthetic);
  // ... and about the capture window.
  x11::WindowId capture_window() const { return capture_mapped_ ? capture_window_ : 0; }
  void handle_capture_event(const x11::Event& event);
  void raise_capture_window();
  // While a modal box is open the capture window steps aside so the box can
  // be clicked.
  void suspend_capture(bool suspend);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  enum class Mode { Opaque, ColourKey, Capture };
  bool framed() const;
  bool bypass() const { return spec_.management == platform::WindowManagement::Bypass; }
  x11::WindowId xid() const;
  void ensure_extents() const;
  void place_client();
  void resize_canvas(const QSize& size);
  void render(const QRegion& area);  // content into the canvas (wipes transient drawing there)
  // From now on the pixels live in a canvas of our own (see above).
  void keep_canvas();
  void paint_content(QPainter& painter, const QRegion& area);
  QRgb base_rgb() const { return key_known_ ? key_rgb_ : qRgb(255, 255, 255); }
  QRect surface_rect() const { return QRect(QPoint(0, 0), surface_size_); }
  void note_shape_change(const QRegion& area, ShapeTracker::Change change);
  void show_transient_frame();
  bool may_draw_stroke_apart() const;
  void apply_shapes();
  void schedule_shapes();
  void enter_mode(Mode mode);
  void check_reported_geometry();
  void rise_above_suite();
  platform::RectPx actual_outer() const;
  void press(int bit, QMouseEvent* event);
  bool pairs(int bit, std::uint32_t server_ms, const QPoint& at);
  QPointF client_point(const QMouseEvent* event) const;
  void deliver(platform::MouseKind kind, int button, int held, int shift, double x, double y);
  std::uint32_t x_cursor_for_capture();

  QtPlatform& platform_;
  platform::ViewSpec spec_;
  platform::ViewEvents& events_;
  PaintContext paint_context_;

  platform::DisplayList content_;
  QSize surface_size_;  // the client area's pixels
  // Kept only by a window that needs its own pixels (see above); a picture
  // painted into the backing store alone costs one full-size copy less.
  bool canvas_kept_ = false;
  QImage canvas_;
  bool rendered_once_ = false;
  bool fonts_prepared_ = false;  // before the first frame (see set_visible)
  QRegion requested_updates_;
  bool notify_repainted_ = false;

  GeometryTracker geometry_;
  // Whether other windows lie over this one, as of a count of the root's
  // changes (QtPlatform::stacking_changes); 0: not known yet.
  mutable std::uint64_t covered_as_of_ = 0;
  mutable bool covered_ = true;
  mutable platform::FrameExtentsPx extents_{};
  mutable bool extents_known_ = false;
  bool mapped_ = false;

  Mode mode_ = Mode::Opaque;
  platform::Layered layered_{};
  bool key_known_ = false;
  QRgb key_rgb_ = 0;
  // A native child window inside a native clipping window of its own (the
  // part of it its containers let through), by the child's id.
  struct Child {
    QWidget* clip = nullptr;
    QWidget* window = nullptr;
    bool visible = true;
    bool clipped_away = false;  // nothing of it lies within its containers
  };
  void place_child(Child& c, const platform::RectPx& rect, const platform::RectPx& clip);
  std::map<std::uintptr_t, Child> children_;
  ShapeTracker shapes_;
  QTimer shape_timer_;
  static constexpr int kFrameMs = 16;
  QRegion frame_damage_;  // transient drawing not yet shown
  QTimer frame_timer_;
  // Lines that only add ink go to the stroke window first; the surface's own
  // shape takes them once, when the stroke ends.
  std::unique_ptr<StrokeWindow> stroke_window_;
  QRegion stroke_area_;      // the stroke in progress: drawn, not yet in the shape
  QRegion stroke_unshown_;   // of it, what the stroke window does not show yet

  x11::WindowId capture_window_ = 0;
  bool capture_mapped_ = false;
  bool capture_suspended_ = false;
  platform::Cursor cursor_ = platform::Cursor::Default;
  x11::CursorId custom_x_cursor_ = 0;
  QImage custom_cursor_image_;
  QPoint custom_hotspot_;

  bool top_hint_ = false;
  bool topmost_ = false;
};

}  // namespace platform_qt
