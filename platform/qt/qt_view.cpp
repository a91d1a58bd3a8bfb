#include "platform/qt/qt_view.h"

#include "platform/qt/qt_picture.h"

#include <QBitmap>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QFile>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QWindow>

#include <cmath>

#include "platform/qt/key_shape.h"
#include "platform/qt/qt_platform.h"

namespace platform_qt {

using platform::RectPx;

namespace {

Qt::WindowFlags flags_for(const platform::ViewSpec& view_spec) {
  Qt::WindowFlags f = Qt::Window;
  if (!view_spec.takes_keyboard) f |= Qt::WindowDoesNotAcceptFocus;
  if (view_spec.management == platform::WindowManagement::Bypass)
    return f | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint;
  switch (view_spec.border) {
    case platform::Border::None:
      f |= Qt::FramelessWindowHint;
      break;
    case platform::Border::Fixed:
      // A fixed single border has a title and a close box and nothing to
      // minimise or maximise: a minimised topmost window could not be
      // brought back by the button that opened it.
      f |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
      break;
    case platform::Border::Sizable:
      break;
  }
  return f;
}

int button_bit(Qt::MouseButton b) {
  switch (b) {
    case Qt::LeftButton: return platform::kLeftButton;
    case Qt::RightButton: return platform::kRightButton;
    case Qt::MiddleButton: return platform::kMiddleButton;
    default: return 0;
  }
}

// The virtual-key code of the keys a form is told of, 0 for the others.
int virtual_key_of(int qt_key) {
  switch (qt_key) {
    case Qt::Key_Space: return 0x20;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 0x0D;  // keypad Enter is Return, as on Windows
    case Qt::Key_Escape: return 0x1B;
    case Qt::Key_Tab: return 0x09;
    default: return 0;
  }
}

int buttons_bits(Qt::MouseButtons b) {
  int out = 0;
  if (b & Qt::LeftButton) out |= platform::kLeftButton;
  if (b & Qt::RightButton) out |= platform::kRightButton;
  if (b & Qt::MiddleButton) out |= platform::kMiddleButton;
  return out;
}

int shift_bits(Qt::KeyboardModifiers m) {
  int out = 0;
  if (m & Qt::ShiftModifier) out |= platform::kShift;
  if (m & Qt::ControlModifier) out |= platform::kCtrl;
  if (m & Qt::AltModifier) out |= platform::kAlt;
  return out;
}

std::vector<x11::Rect> to_x_rects(const QRegion& region) {
  std::vector<x11::Rect> out;
  out.reserve(static_cast<std::size_t>(region.rectCount()));
  for (const QRect& r : region) out.push_back(x11::Rect{r.x(), r.y(), r.width(), r.height()});
  return out;
}

// "<path without extension>.hotspot" holds "x y"; the image's centre otherwise.
QPoint hotspot_for(const QString& path, const QSize& size) {
  const QFileInfo info(path);
  QFile file(info.path() + QLatin1Char('/') + info.completeBaseName() + QLatin1String(".hotspot"));
  if (file.open(QIODevice::ReadOnly)) {
    const QList<QByteArray> parts = file.readAll().simplified().split(' ');
    bool ok_x = false, ok_y = false;
    if (parts.size() >= 2) {
      const int x = parts[0].toInt(&ok_x), y = parts[1].toInt(&ok_y);
      if (ok_x && ok_y) return QPoint(x, y);
    }
  }
  return QPoint(size.width() / 2, size.height() / 2);
}

}  // namespace

QtView::QtView(QtPlatform& platform, const platform::ViewSpec& view_spec, platform::ViewEvents& events,
               double twips_per_pixel, QStyle* control_style)
    : QWidget(nullptr, flags_for(view_spec)),
      platform_(platform),
      spec_(view_spec),
      events_(events),
      geometry_([&platform] { return platform.monotonic_ms(); }) {
  paint_context_.twips_per_pixel = twips_per_pixel;
  paint_context_.style = control_style;
  paint_context_.widget = this;
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);  // keys reach the form's focused control through the view
  setWindowTitle(QString::fromStdString(view_spec.caption));
  // A window that bypasses the window manager has nobody to show its icon.
  if (!view_spec.icon_path.empty() && view_spec.management != platform::WindowManagement::Bypass)
    setWindowIcon(QIcon(QPixmap::fromImage(read_image_file(QString::fromStdString(view_spec.icon_path)))));
  winId();  // the native window exists from now on: shapes and frame queries need it
  x11::mark_suite_window(xid());
  shape_timer_.setSingleShot(true);
  connect(&shape_timer_, &QTimer::timeout, this, [this] { apply_shapes(); });
  frame_timer_.setSingleShot(true);
  connect(&frame_timer_, &QTimer::timeout, this, [this] { show_transient_frame(); });
  platform_.register_view(this);
}

QtView::~QtView() {
  platform_.click_pairer().forget(this);
  platform_.unregister_view(this);
  if (capture_window_) x11::destroy_window(capture_window_);
  if (custom_x_cursor_) x11::free_cursor(custom_x_cursor_);
}

x11::WindowId QtView::xid() const { return static_cast<x11::WindowId>(winId()); }

std::uintptr_t QtView::native_handle() const { return static_cast<std::uintptr_t>(winId()); }

// ------------------------------------------------------------ child windows

std::uintptr_t QtView::create_child_window(const RectPx& r, const RectPx& clip) {
  // X11 clips a window by its parent only: the clipping window is the
  // parent, the child lies in it at its offset.
  Child c;
  c.clip = new QWidget(this);
  c.clip->setAttribute(Qt::WA_NativeWindow);
  c.clip->setAttribute(Qt::WA_DontCreateNativeAncestors);
  c.window = new QWidget(c.clip);
  c.window->setAttribute(Qt::WA_NativeWindow);
  place_child(c, r, clip);
  c.window->show();
  const auto id = static_cast<std::uintptr_t>(c.window->winId());
  children_[id] = c;
  return id;
}

void QtView::place_child(Child& c, const RectPx& r, const RectPx& clip) {
  // An empty clip hides the window; its own geometry is kept all the same.
  c.clipped_away = clip.empty();
  const bool shown = c.visible && !c.clipped_away;
  c.clip->setGeometry(clip.x, clip.y, std::max(1, clip.width), std::max(1, clip.height));
  c.window->setGeometry(r.x - clip.x, r.y - clip.y, std::max(1, r.width), std::max(1, r.height));
  c.clip->setVisible(shown);
}

void QtView::set_child_geometry(std::uintptr_t id, const RectPx& r, const RectPx& clip) {
  auto it = children_.find(id);
  if (it != children_.end()) place_child(it->second, r, clip);
}

void QtView::set_child_visible(std::uintptr_t id, bool visible) {
  auto it = children_.find(id);
  if (it == children_.end()) return;
  it->second.visible = visible;
  it->second.clip->setVisible(visible && !it->second.clipped_away);
}

void QtView::destroy_child_window(std::uintptr_t id) {
  auto it = children_.find(id);
  if (it == children_.end()) return;
  delete it->second.clip;
  children_.erase(it);
}

bool QtView::framed() const { return !bypass() && spec_.border != platform::Border::None; }

void QtView::ensure_extents() const {
  if (extents_known_ || !framed()) return;
  if (!x11::window_manager_running()) {
    extents_ = {};
    extents_known_ = true;
    return;
  }
  // Openbox answers within a millisecond; a loaded machine may take longer.
  if (auto e = x11::request_frame_extents(xid(), 2000)) {
    extents_ = platform::FrameExtentsPx{e->left, e->top, e->right, e->bottom};
    extents_known_ = true;
  }
}

platform::FrameExtentsPx QtView::frame_extents() const {
  if (!framed()) return {};
  ensure_extents();
  return extents_;
}

// ------------------------------------------------------------ geometry

void QtView::set_geometry(const RectPx& outer_px) {
  // Forms write the same place again and again (the docked toolbar's every
  // tick): nothing to do when the window is there already.
  if (outer_px == geometry_.where() && actual_outer() == outer_px) return;
  geometry_.asked(outer_px);
  ensure_extents();
  place_client();
}

void QtView::place_client() {
  const platform::FrameExtentsPx e = framed() ? extents_ : platform::FrameExtentsPx{};
  const RectPx& outer = geometry_.where();
  const int w = std::max(1, outer.width - e.left - e.right);
  const int h = std::max(1, outer.height - e.top - e.bottom);
  if (spec_.border == platform::Border::Fixed && !bypass()) setFixedSize(w, h);
  const QRect wanted(outer.x + e.left, outer.y + e.top, w, h);
  if (wanted != QWidget::geometry()) end_stroke();  // the stroke window stays where it was
  setGeometry(wanted);
  // A move that Qt takes for a move alone is sent with the size the server
  // last reported, and a report of an earlier request of ours (read while
  // the resize procedure processes events) makes that an older size: the
  // window would keep it.  Send the whole geometry again then.  A hidden
  // widget tells its native window nothing until it is shown, and the
  // window manager places a window by what the native one says when it is
  // first mapped (its size hints): so the native window always knows.
  if (QWindow* window = windowHandle(); window && window->geometry() != wanted) window->setGeometry(wanted);
  if (surface_size_ != QSize(w, h)) resize_canvas(QSize(w, h));
}

RectPx QtView::actual_outer() const {
  const QRect g = QWidget::geometry();
  const platform::FrameExtentsPx e = framed() ? extents_ : platform::FrameExtentsPx{};
  return RectPx{g.x() - e.left, g.y() - e.top, g.width() + e.left + e.right, g.height() + e.top + e.bottom};
}

void QtView::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  if (event->spontaneous()) check_reported_geometry();
}

void QtView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (surface_size_ != size()) resize_canvas(size());
  if (event->spontaneous()) check_reported_geometry();
}

// Our own requests (answered late, one after another, or by the window
// manager at a place of its choosing) are not the runtime's news; a change
// nobody here asked for is.
void QtView::check_reported_geometry() {
  const RectPx actual = actual_outer();
  if (geometry_.reported(actual) == GeometryTracker::Verdict::Foreign) events_.on_geometry_changed(actual);
}

void QtView::note_mapped(bool mapped) {
  mapped_ = mapped;
  // A topmost window that appears stands above every earlier window of the
  // suite, the bypassing ones of our other programs included.
  if (mapped && topmost_ && !bypass() && !platform_.modal_open()) rise_above_suite();
}

void QtView::rise_above_suite() {
  const x11::WindowId frame = x11::top_level_of(xid());
  std::vector<x11::WindowId> lower;
  for (x11::WindowId w : x11::suite_bypass_windows())
    if (w != frame) lower.push_back(w);
  x11::stack_directly_below(lower, frame);
}

bool QtView::note_configure(bool synthetic) {
  // Before the first map the window manager answers the frame-extents
  // question with a made-up place (openbox: the top-left corner and the
  // default size); the window is not there and never was.
  if (synthetic && !mapped_ && !bypass()) return true;
  // A request met exactly makes Qt report nothing: once Qt has read this
  // answer, the window's geometry tells.
  QTimer::singleShot(0, this, [this] { geometry_.answered(actual_outer()); });
  return false;
}

// ------------------------------------------------------------ visibility

void QtView::set_visible(bool visible) {
  if (visible == isVisible()) {
    if (!visible) return;
    // Shown again while shown: a minimised window comes back (the window
    // manager may offer to minimise what has no such button), and a topmost
    // one comes forward again, as it stands above the others on Windows
    // whatever the teacher clicked.
    if (windowState() & Qt::WindowMinimized) {
      setWindowState(windowState() & ~Qt::WindowMinimized);
      activateWindow();
    }
    if (topmost_) set_top_band(platform::TopBand::Topmost);
    return;
  }
  if (visible) {
    render(QRegion(surface_rect()));  // transient drawing does not survive hiding
    ensure_extents();
    shapes_.mark_dirty();
    apply_shapes();  // before mapping: no flash of the key colour
    // The window manager places the window by what its native window says
    // when it is mapped: a late answer to an earlier request may have made
    // that an older place.  It answers the map with the window's place.
    place_client();
    if (!bypass() && x11::window_manager_running()) geometry_.asked(geometry_.where());
      show();
      if (windowHandle()) windowHandle()->setFlag(Qt::WindowStaysOnTopHint, top_hint_);
    if (!spec_.show_in_taskbar && !bypass()) x11::change_net_wm_state(xid(), true, "_NET_WM_STATE_SKIP_TASKBAR");
    if (mode_ == Mode::Capture && !capture_suspended_) {
      x11::show_capture_window(capture_window_);
      capture_mapped_ = true;
    }
    platform_.raise_capture_windows();
    // Shown while a box is open: not over the box.
    if (bypass() && platform_.modal_open()) platform_.keep_modals_above();
    if (!fonts_prepared_) {
      // While the window system maps the window, the fonts of its first
      // frame are made ready (the map has been sent first).
      x11::flush();
      fonts_prepared_ = true;
      prepare_fonts(content_, paint_context_);
    }
  } else {
    end_stroke();
    if (stroke_window_) stroke_window_->hide();
    if (capture_mapped_) {
      x11::hide_capture_window(capture_window_);
      capture_mapped_ = false;
    }
    hide();
    render(QRegion(surface_rect()));
  }
  x11::flush();
}

void QtView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  notify_repainted_ = true;
  shapes_.mark_dirty();  // again once mapped: the window manager may have reset it
}

void QtView::closeEvent(QCloseEvent* event) {
  if (event->spontaneous()) {
    event->ignore();
    events_.on_close_requested();
    return;
  }
  QWidget::closeEvent(event);
}

void QtView::set_caption(const std::string& caption_utf8) { setWindowTitle(QString::fromStdString(caption_utf8)); }

void QtView::activate() {
  if (!bypass() && !platform_.modal_open()) raise();
  // A window that leaves the keyboard where it is is never activated.
  if (spec_.takes_keyboard) activateWindow();
}

// ------------------------------------------------------------ painting

void QtView::resize_canvas(const QSize& size) {
  surface_size_ = size.expandedTo(QSize(1, 1));
  if (canvas_kept_) {
    canvas_ = QImage(surface_size_, QImage::Format_RGB32);
    canvas_.fill(base_rgb());
  }
  shapes_.replace_whole();
  render(QRegion(surface_rect()));
  requested_updates_ += QRegion(surface_rect());
  update();
}

void QtView::keep_canvas() {
  if (canvas_kept_) return;
  // What the window shows is the content over the base colour: the canvas
  // starts as that, so nothing on the screen changes.
  canvas_kept_ = true;
  canvas_ = QImage(surface_size_, QImage::Format_RGB32);
  render(QRegion(surface_rect()));
}

void QtView::paint_content(QPainter& p, const QRegion& area) {
  p.setClipRegion(area);
  const QColor base = QColor::fromRgb(base_rgb());
  for (const QRect& r : area) p.fillRect(r, base);
  paint_display_list(p, content_, area, paint_context_);
}

void QtView::render(const QRegion& area_in) {
  const QRegion area = area_in.intersected(surface_rect());
  if (area.isEmpty()) return;
  end_stroke();
  if (canvas_kept_) {
    QPainter p(&canvas_);
    paint_content(p, area);
  }
  rendered_once_ = true;
  note_shape_change(area, ShapeTracker::Change::Any);
}

// Only notes where the picture changed; the shape is worked out from the
// canvas when it is sent, over those places alone, so a move's cost does
// not grow with what is drawn already.
void QtView::note_shape_change(const QRegion& area, ShapeTracker::Change change) {
  if (!key_known_) return;
  shapes_.changed(area, change, surface_rect());
  if (mode_ == Mode::ColourKey) schedule_shapes();
}

void QtView::schedule_shapes() {
  shapes_.mark_dirty();
  // Normally sent right after the paint that shows the same pixels; the timer
  // covers windows that get no paint (hidden, or off the screen).
  if (!shape_timer_.isActive()) shape_timer_.start(30);
}

void QtView::set_content(const platform::DisplayList& content, const std::vector<RectPx>& damage) {
  content_ = content;
  QRegion area;
  if (!rendered_once_) area = QRegion(surface_rect());
  for (const RectPx& d : damage) area += QRect(d.x, d.y, d.width, d.height);
  area = area.intersected(surface_rect());
  if (area.isEmpty()) return;
  render(area);
  requested_updates_ += area;
  update(area);
}

namespace {

// A stroke in any colour but the key adds pixels and takes none away.
bool only_adds(const platform::DisplayList& items, platform::Colour key) {
  for (const platform::DisplayItem& item : items) {
    const auto* line = std::get_if<platform::LineItem>(&item.body);
    if (!line || line->colour == key) return false;
  }
  return true;
}

}  // namespace

bool QtView::may_draw_stroke_apart() const {
  // Only drawing surfaces: their input shape is empty anyway, so ink that is
  // for a while in the stroke window alone takes no click away.
  return key_known_ && mode_ == Mode::ColourKey && bypass() && !shapes_.whole_pending() && isVisible();
}

void QtView::draw_transient(const platform::DisplayList& items) {
  QRegion area;
  for (const platform::DisplayItem& item : items) area += display_item_bounds(item);
  area = area.intersected(surface_rect());
  if (area.isEmpty()) return;
  keep_canvas();  // the drawing stays until the content is painted over it
  {
    QPainter p(&canvas_);
    paint_display_list(p, items, area, paint_context_);
  }
  const platform::Colour key = static_cast<platform::Colour>(qRed(key_rgb_) | (qGreen(key_rgb_) << 8) | (qBlue(key_rgb_) << 16));
  const bool adds = only_adds(items, key);
  if (adds && may_draw_stroke_apart()) {
    stroke_area_ += area;
    stroke_unshown_ += area;
  } else {
    end_stroke();
    note_shape_change(area, adds ? ShapeTracker::Change::OnlyAdds : ShapeTracker::Change::Any);
  }
  // A mouse sends far more moves than a screen shows frames: the strokes
  // of one frame reach the window (and its shape) together.
  frame_damage_ += area;
  if (!frame_timer_.isActive()) frame_timer_.start(kFrameMs);
}

void QtView::show_transient_frame() {
  if (frame_damage_.isEmpty()) return;
  if (!stroke_unshown_.isEmpty()) {
    if (!stroke_window_) stroke_window_ = std::make_unique<StrokeWindow>(canvas_);
    stroke_window_->open(xid(), QWidget::geometry());
    stroke_window_->add(stroke_unshown_, key_rgb_);
    stroke_unshown_ = QRegion();
  }
  // The window itself is painted too, though its shape does not take the
  // stroke yet: where the stroke crosses older ink, the window lies above
  // the stroke window and must show the new pixels.
  requested_updates_ += frame_damage_;
  update(frame_damage_);
  frame_damage_ = QRegion();
}

void QtView::end_stroke() {
  if (stroke_area_.isEmpty()) return;
  // The surface's shape first, then the stroke window empties: the ink is
  // on the screen all the time.  What the surface has not painted yet comes
  // with its next paint, as any shape addition.
  shapes_.changed(stroke_area_, ShapeTracker::Change::OnlyAdds, surface_rect());
  stroke_area_ = stroke_unshown_ = QRegion();
  shapes_.mark_dirty();
  apply_shapes();
  if (stroke_window_) stroke_window_->close_stroke();
  x11::flush();
}

void QtView::show_pending_now() {
  if (!isVisible()) return;
  end_stroke();
  frame_timer_.stop();
  show_transient_frame();
  // Painted now and in the updates' name, so not taken for an expose.
  if (!requested_updates_.isEmpty()) repaint(requested_updates_);
  apply_shapes();
}

void QtView::paintEvent(QPaintEvent* event) {
  const QRegion region = event->region();
  bool system_full = false;
  if (requested_updates_.isEmpty() && !notify_repainted_ && mode_ == Mode::Opaque) {
    // The system asked (an expose): as on the original platform, transient
    // drawing in the exposed part of an ordinary window is gone.  A
    // see-through window is a layered one there, whose pixels the system
    // keeps: what covered it takes none of its drawing away.
    render(region);
    system_full = region.contains(rect());
  }
  requested_updates_ = QRegion();
  {
    QPainter p(this);
    if (canvas_kept_) {
      for (const QRect& r : region) p.drawImage(r, canvas_, r);
    } else {
      paint_content(p, region);
    }
  }
  if (notify_repainted_ || system_full) {
    notify_repainted_ = false;
    if (framed() && !extents_known_) {
      if (auto e = x11::read_frame_extents(xid())) {
        extents_ = platform::FrameExtentsPx{e->left, e->top, e->right, e->bottom};
      } else {
        // No answer from the window manager: measure the frame it built.
        const QRect outer = frameGeometry(), inner = QWidget::geometry();
        extents_ = platform::FrameExtentsPx{inner.left() - outer.left(), inner.top() - outer.top(),
                                            outer.right() - inner.right(), outer.bottom() - inner.bottom()};
      }
      extents_known_ = true;
      QTimer::singleShot(0, this, [this] { place_client(); });
    }
    QTimer::singleShot(0, this, [this] { events_.on_repainted(); });
  }
  apply_shapes();
}

// ------------------------------------------------------------ layering

void QtView::set_layered(const platform::Layered& params) {
  layered_ = params;
  if (params.flags & platform::kColourKey) {
    const QRgb key = qRgb(platform::red_of(params.key_colour), platform::green_of(params.key_colour),
                          platform::blue_of(params.key_colour));
    if (!key_known_ || key != key_rgb_) {
      // The shape is made from the pixels (as they are before the key).
      keep_canvas();
      key_known_ = true;
      key_rgb_ = key;
      shapes_.replace_whole();
      note_shape_change(QRegion(surface_rect()), ShapeTracker::Change::Any);
    }
    enter_mode(Mode::ColourKey);
  } else if ((params.flags & platform::kAlpha) && params.alpha < 255) {
    enter_mode(Mode::Capture);
  } else {
    enter_mode(Mode::Opaque);
  }
}

void QtView::enter_mode(Mode mode) {
  end_stroke();
  mode_ = mode;
  shapes_.replace_whole();
  shapes_.mark_dirty();
  apply_shapes();
  if (mode == Mode::Capture) {
    if (!capture_window_) {
      capture_window_ = x11::create_capture_window();
      x11::set_window_cursor(capture_window_, x_cursor_for_capture());
      x11::watch_root_stacking();
    }
    if (isVisible() && !capture_mapped_ && !capture_suspended_) {
      x11::show_capture_window(capture_window_);
      capture_mapped_ = true;
    }
  } else if (capture_mapped_) {
    x11::hide_capture_window(capture_window_);
    capture_mapped_ = false;
  }
  x11::flush();
}

void QtView::apply_shapes() {
  if (!shapes_.dirty()) return;
  shape_timer_.stop();
  const x11::WindowId w = xid();
  switch (mode_) {
    case Mode::Opaque:
      shapes_.take();
      x11::clear_bounding_shape(w);
      x11::clear_input_shape(w);
      break;
    case Mode::ColourKey: {
      // A bypassing key-colour window is a drawing surface: its figures show
      // but the mouse reaches whatever lies below, everywhere.
      const bool input_follows = !bypass();
      const ShapeTracker::Plan plan = shapes_.take();
      switch (plan.kind) {
        case ShapeTracker::Plan::Kind::Nothing:
          break;
        case ShapeTracker::Plan::Kind::Update: {
          if (!plan.gone.isEmpty()) {
            const std::vector<x11::Rect> gone = to_x_rects(plan.gone);
            x11::remove_from_bounding_shape(w, gone);
            if (input_follows) x11::remove_from_input_shape(w, gone);
          }
          const std::vector<x11::Rect> added = opaque_rects(canvas_, key_rgb_, plan.recheck);
          x11::add_to_bounding_shape(w, added);
          if (input_follows) x11::add_to_input_shape(w, added);
          break;
        }
        case ShapeTracker::Plan::Kind::Whole: {
          const std::vector<x11::Rect> rects = opaque_rects(canvas_, key_rgb_, QRegion(surface_rect()));
          x11::set_bounding_shape(w, rects);
          x11::set_input_shape(w, input_follows ? rects : std::vector<x11::Rect>{});
          break;
        }
      }
      break;
    }
    case Mode::Capture:
      shapes_.take();
      x11::set_bounding_shape(w, {});
      x11::set_input_shape(w, {});
      break;
  }
  x11::flush();
}

void QtView::suspend_capture(bool suspend) {
  capture_suspended_ = suspend;
  if (suspend && capture_mapped_) {
    x11::hide_capture_window(capture_window_);
    capture_mapped_ = false;
  } else if (!suspend && mode_ == Mode::Capture && isVisible() && !capture_mapped_) {
    x11::show_capture_window(capture_window_);
    capture_mapped_ = true;
  }
}

void QtView::raise_capture_window() {
  if (capture_mapped_) x11::raise_window(capture_window_);
}

// ------------------------------------------------------------ top band

void QtView::set_top_band(platform::TopBand band) {
  end_stroke();  // a raise would leave the stroke window behind
  const bool top = band == platform::TopBand::Topmost;
  topmost_ = top;
  const bool wm = !bypass() && x11::window_manager_running();
  // While a box or dialog is open our re-raising must not cover it: the
  // window keeps its band but is not raised over the box.
  const bool may_raise = top && isVisible() && !platform_.modal_open();
  if (wm) {
    // The window manager's "above" state: keeps position, size and window
    // id.  A hidden window gets it once shown: set on a hidden window, Qt
    // makes a new native window when it is shown (shapes, marks and ids of
    // the old one lost).
    if (top != top_hint_ && windowHandle() && isVisible()) windowHandle()->setFlag(Qt::WindowStaysOnTopHint, top);
    top_hint_ = top;
    if (may_raise) {
      raise();
      rise_above_suite();
      // Another program's full-screen window that has the focus stands above
      // every "above" window (openbox's full-screen layer) until it loses the
      // focus: only taking the focus puts a topmost window above it again.
      if (x11::covered_by_foreign_full_screen(xid())) x11::request_activation(xid());
    }
  } else if (may_raise) {
    raise();
  } else if (top && isVisible() && bypass()) {
    platform_.keep_modals_above();
  }
  if (top) platform_.raise_capture_windows();
  x11::flush();
}

// Asked before a keep-on-top tick: one look at the root's stacking after
// each change of it (a tick that raises the window changes it too).
bool QtView::may_be_covered() const {
  if (!platform_.tells_activity() || !isVisible()) return true;
  const std::uint64_t as_of = platform_.stacking_changes() + 1;
  if (covered_as_of_ == as_of) return covered_;
  // The window's own id as its QWindow has it now: a managed window given
  // the top hint before it was first shown may have a new native window.
  const auto window = static_cast<x11::WindowId>(windowHandle() ? windowHandle()->winId() : winId());
  const x11::WindowId own = bypass() ? window : x11::top_level_of(window);
  std::vector<x11::WindowId> ignored;
  if (capture_window_) ignored.push_back(capture_window_);
  if (stroke_window_ && stroke_window_->window_id()) ignored.push_back(stroke_window_->window_id());
  covered_ = x11::others_above(own, ignored);
  covered_as_of_ = as_of;
  return covered_;
}

// ------------------------------------------------------------ cursor

std::uint32_t QtView::x_cursor_for_capture() {
  switch (cursor_) {
    case platform::Cursor::Default:
    case platform::Cursor::Arrow: return x11::standard_cursor(x11::StandardCursor::Arrow);
    case platform::Cursor::Cross: return x11::standard_cursor(x11::StandardCursor::Cross);
    case platform::Cursor::IBeam: return x11::standard_cursor(x11::StandardCursor::IBeam);
    case platform::Cursor::SizeAll: return x11::standard_cursor(x11::StandardCursor::SizeAll);
    case platform::Cursor::ArrowQuestion: return x11::standard_cursor(x11::StandardCursor::Question);
    case platform::Cursor::Wait: return x11::standard_cursor(x11::StandardCursor::Wait);
    case platform::Cursor::Custom:
      if (!custom_x_cursor_ && !custom_cursor_image_.isNull()) {
        const QImage argb = custom_cursor_image_.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(argb.width()) * argb.height());
        for (int y = 0; y < argb.height(); ++y) {
          const auto* line = reinterpret_cast<const std::uint32_t*>(argb.constScanLine(y));
          std::copy(line, line + argb.width(), pixels.begin() + static_cast<std::ptrdiff_t>(y) * argb.width());
        }
        custom_x_cursor_ =
            x11::argb_cursor(pixels.data(), argb.width(), argb.height(), custom_hotspot_.x(), custom_hotspot_.y());
      }
      return custom_x_cursor_ ? custom_x_cursor_ : x11::standard_cursor(x11::StandardCursor::Arrow);
  }
  return 0;
}

void QtView::set_cursor(platform::Cursor cursor, const std::string& custom_icon_path) {
  cursor_ = cursor;
  if (custom_x_cursor_) {
    x11::free_cursor(custom_x_cursor_);
    custom_x_cursor_ = 0;
  }
  custom_cursor_image_ = QImage();
  switch (cursor) {
    case platform::Cursor::Default: unsetCursor(); break;
    case platform::Cursor::Arrow: setCursor(Qt::ArrowCursor); break;
    case platform::Cursor::Cross: setCursor(Qt::CrossCursor); break;
    case platform::Cursor::IBeam: setCursor(Qt::IBeamCursor); break;
    case platform::Cursor::SizeAll: setCursor(Qt::SizeAllCursor); break;
    case platform::Cursor::ArrowQuestion: setCursor(Qt::WhatsThisCursor); break;
    case platform::Cursor::Wait: setCursor(Qt::WaitCursor); break;
    case platform::Cursor::Custom: {
      const QString path = QString::fromStdString(custom_icon_path);
      custom_cursor_image_ = read_image_file(path);
      if (custom_cursor_image_.isNull()) {
        setCursor(Qt::ArrowCursor);
      } else {
        custom_hotspot_ = hotspot_for(path, custom_cursor_image_.size());
        setCursor(QCursor(QPixmap::fromImage(custom_cursor_image_), custom_hotspot_.x(), custom_hotspot_.y()));
      }
      break;
    }
  }
  if (capture_window_) x11::set_window_cursor(capture_window_, x_cursor_for_capture());
}

// ------------------------------------------------------------ mouse

void QtView::deliver(platform::MouseKind kind, int button, int held, int shift, double x, double y) {
  platform::MouseEvent e;
  e.kind = kind;
  e.button = button;
  e.buttons_held = held;
  e.shift = shift;
  e.x_px = x;
  e.y_px = y;
  events_.on_mouse(e);
}

void QtView::mousePressEvent(QMouseEvent* event) {
  const int bit = button_bit(event->button());
  if (!bit) return;
  press(bit, event);
}

// Window and capture presses alike, by the platform's one pairer.
bool QtView::pairs(int bit, std::uint32_t server_ms, const QPoint& at) {
  ClickPairer::Press p;
  p.window = this;
  p.button = bit;
  p.server_ms = server_ms;
  p.taken_ms = platform_.monotonic_ms();
  p.x = at.x();
  p.y = at.y();
  p.desktop_presses = platform_.button_presses_through(server_ms);
  return platform_.click_pairer().pairs(p);
}

// Pointer position in client pixels, from the pointer's screen position and
// where the window is meant to be.  Qt's own event position is relative to
// where the window was when the pointer moved, so while a drag moves the
// window queued moves would count the same travel twice.
QPointF QtView::client_point(const QMouseEvent* event) const {
  const platform::FrameExtentsPx e = framed() ? extents_ : platform::FrameExtentsPx{};
  const RectPx& outer = geometry_.where();
  return event->globalPosition() - QPointF(outer.x + e.left, outer.y + e.top);
}

void QtView::press(int bit, QMouseEvent* event) {
  const QPoint at = event->globalPosition().toPoint();
  const bool dbl = pairs(bit, static_cast<std::uint32_t>(event->timestamp()), at);
  const QPointF p = client_point(event);
  deliver(dbl ? platform::MouseKind::DoubleClick : platform::MouseKind::Down, bit, buttons_bits(event->buttons()),
          shift_bits(event->modifiers()), p.x(), p.y());
}

void QtView::mouseReleaseEvent(QMouseEvent* event) {
  const int bit = button_bit(event->button());
  if (!bit) return;
  const QPointF p = client_point(event);
  deliver(platform::MouseKind::Up, bit, buttons_bits(event->buttons()), shift_bits(event->modifiers()), p.x(), p.y());
}

void QtView::mouseMoveEvent(QMouseEvent* event) {
  const QPointF p = client_point(event);
  deliver(platform::MouseKind::Move, 0, buttons_bits(event->buttons()), shift_bits(event->modifiers()), p.x(), p.y());
}

void QtView::mouseDoubleClickEvent(QMouseEvent* event) {
  // Qt's own pairing is not used: this is a press like any other.
  const int bit = button_bit(event->button());
  if (!bit) return;
  press(bit, event);
}

void QtView::keyPressEvent(QKeyEvent* event) {
  const int vk = virtual_key_of(event->key());
  if (!vk) return QWidget::keyPressEvent(event);
  platform::KeyEvent e;
  e.kind = platform::KeyKind::Down;
  e.virtual_key = vk;
  e.repeat = event->isAutoRepeat();
  events_.on_key(e);
}

void QtView::keyReleaseEvent(QKeyEvent* event) {
  const int vk = virtual_key_of(event->key());
  // A held key repeats as release and press pairs: only the last release counts.
  if (!vk || event->isAutoRepeat()) return QWidget::keyReleaseEvent(event);
  platform::KeyEvent e;
  e.kind = platform::KeyKind::Up;
  e.virtual_key = vk;
  events_.on_key(e);
}

void QtView::handle_capture_event(const x11::Event& ev) {
  const QPoint origin = QWidget::geometry().topLeft();
  const double x = ev.root_x - origin.x(), y = ev.root_y - origin.y();
  const int shift = x11::shift_from_state(ev.state);
  switch (ev.kind) {
    case x11::EventKind::Press: {
      const int bit = x11::button_bit(ev.detail);
      if (!bit) return;
      const bool dbl = pairs(bit, ev.time_ms, QPoint(ev.root_x, ev.root_y));
      deliver(dbl ? platform::MouseKind::DoubleClick : platform::MouseKind::Down, bit,
              x11::buttons_from_state(ev.state) | bit, shift, x, y);
      break;
    }
    case x11::EventKind::Release: {
      const int bit = x11::button_bit(ev.detail);
      if (!bit) return;
      deliver(platform::MouseKind::Up, bit, x11::buttons_from_state(ev.state) & ~bit, shift, x, y);
      break;
    }
    case x11::EventKind::Motion:
      deliver(platform::MouseKind::Move, 0, x11::buttons_from_state(ev.state), shift, x, y);
      break;
    default:
      break;
  }
}

}  // namespace platform_qt
