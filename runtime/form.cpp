#include "runtime/form.h"

#include <algorithm>
#include <cmath>

#include "base/error.h"
#include "runtime/colours.h"
#include "runtime/render_context.h"
#include "runtime/session.h"

namespace runtime {

platform::RectPx RenderContext::rect(double l, double t, double w, double h) const {
  return form.to_px(PassKey<RenderContext>{}, origin_x_twips + l, origin_y_twips + t, w, h);
}

platform::PointPx RenderContext::point(double x, double y) const {
  const Session& s = form.session();
  return platform::PointPx{static_cast<int>(std::nearbyint((origin_x_twips + x) / s.TwipsPerPixelX())),
                           static_cast<int>(std::nearbyint((origin_y_twips + y) / s.TwipsPerPixelY()))};
}

Form::Form(Session& session, std::string name) : session_(session), name_(std::move(name)) {}

Form::~Form() {
  if (loaded_) {
    for (Timer* t : timers_) t->form_unloaded({});
    session_.form_unloaded(*this);
  }
}

platform::Platform& Form::platform() const { return session_.platform(); }

double Form::tppx() const { return session_.TwipsPerPixelX(); }
double Form::tppy() const { return session_.TwipsPerPixelY(); }

platform::RectPx Form::to_px(double l, double t, double w, double h) const {
  const double ax = tppx(), ay = tppy();
  const int x0 = static_cast<int>(std::nearbyint(l / ax));
  const int y0 = static_cast<int>(std::nearbyint(t / ay));
  const int x1 = static_cast<int>(std::nearbyint((l + w) / ax));
  const int y1 = static_cast<int>(std::nearbyint((t + h) / ay));
  return platform::RectPx{x0, y0, x1 - x0, y1 - y0};
}

// ------------------------------------------------------------------ geometry

namespace {
// The pixel a window edge at `twips` goes to: the nearest, halves upwards.
// Halves to even would move a window at 57.5 px by 4 when it is dragged by
// 5 and by 6 the next time, so the pressed point slid from under the
// pointer; rounding halves one way moves it by exactly what was asked.
int window_pixel(double twips, double twips_per_pixel) {
  return static_cast<int>(std::floor(twips / twips_per_pixel + 0.5));
}
}  // namespace

void Form::apply_geometry() {
  if (!view_) return;
  const int x = window_pixel(left_, tppx());
  const int y = window_pixel(top_, tppy());
  const int w = static_cast<int>(std::nearbyint(width_ / tppx()));
  const int h = static_cast<int>(std::nearbyint(height_ / tppy()));
  view_->set_geometry(platform::RectPx{x, y, std::max(w, 1), std::max(h, 1)});
}

void Form::Left(double v) {
  left_ = v;
  apply_geometry();
}

void Form::Top(double v) {
  top_ = v;
  apply_geometry();
}

void Form::size_changed(double old_w, double old_h) {
  if (old_w == width_ && old_h == height_) return;
  invalidate_all();
  apply_geometry();
  if (loaded_) Form_Resize();
}

void Form::Width(double v) {
  if (v < 0) throw base::Error(base::ErrorNumber::kInvalidPropertyValue, "属性值无效");
  const double ow = width_, oh = height_;
  width_ = v;
  size_changed(ow, oh);
}

void Form::Height(double v) {
  if (v < 0) throw base::Error(base::ErrorNumber::kInvalidPropertyValue, "属性值无效");
  const double ow = width_, oh = height_;
  height_ = v;
  size_changed(ow, oh);
}

void Form::Move(double left, double top) {
  left_ = left;
  top_ = top;
  apply_geometry();
}

void Form::Move(double left, double top, double width, double height) {
  if (width < 0 || height < 0) throw base::Error(base::ErrorNumber::kInvalidPropertyValue, "属性值无效");
  const double ow = width_, oh = height_;
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
  apply_geometry();
  size_changed(ow, oh);
}

double Form::ScaleWidth() const { return std::max(0.0, width_ - (frame_.left + frame_.right) * tppx()); }
double Form::ScaleHeight() const { return std::max(0.0, height_ - (frame_.top + frame_.bottom) * tppy()); }

namespace {

// One axis of ScaleX / ScaleY: through twips, with that axis's pixel size.
double scale_axis(double value, int from, int to, double twips_per_pixel) {
  auto to_twips = [&](double v, int unit) {
    switch (unit) {
      case kScalePixels: return v * twips_per_pixel;
      case kScalePoints: return v * 20.0;
      case kScaleHimetric: return v * 1440.0 / 2540.0;
      default: return v;
    }
  };
  const double tw = to_twips(value, from);
  switch (to) {
    case kScalePixels: return tw / twips_per_pixel;
    case kScalePoints: return tw / 20.0;
    case kScaleHimetric: return tw * 2540.0 / 1440.0;
    default: return tw;
  }
}

}  // namespace

double Form::ScaleX(double value, int from, int to) const { return scale_axis(value, from, to, tppx()); }
double Form::ScaleY(double value, int from, int to) const { return scale_axis(value, from, to, tppy()); }

void Form::ClientSize(double width_twips, double height_twips) {
  client_w_design_ = width_twips;
  client_h_design_ = height_twips;
  width_ = width_twips + (frame_.left + frame_.right) * tppx();
  height_ = height_twips + (frame_.top + frame_.bottom) * tppy();
}

// ------------------------------------------------------------------ look

void Form::Caption(const std::string& v) {
  caption_ = v;
  if (view_) view_->set_caption(v);
}

void Form::BackColor(std::uint32_t c) {
  back_ = c;
  invalidate_all();
}

void Form::Picture(const StdPicture& p) {
  picture_ = p;
  invalidate_all();
}

void Form::MousePointer(int v) {
  mouse_pointer_ = v;
  update_cursor(nullptr);
}

void Form::Visible(bool v) {
  if (v && !loaded_) load_now();
  if (v == visible_) {
    // Shown again: the view may bring a topmost window forward.
    if (v && view_) view_->set_visible(true);
    return;
  }
  visible_ = v;
  invalidate_all();
  transient_log_.clear();  // hidden or shown anew, the window is repainted whole
  if (view_) {
    if (v) flush();
    view_->set_visible(v);
  }
}

void Form::SetFocus() {
  if (!visible_ || !enabled_) throw base::Error(base::ErrorNumber::kInvalidProcedureCall, "无法将焦点移到不可见的窗体");
  if (view_) view_->activate();
}

std::uintptr_t Form::hWnd() const { return view_ ? view_->native_handle() : 0; }

void Form::SetTopBand(platform::TopBand band) {
  if (view_) view_->set_top_band(band);
}

void Form::SetLayered(const platform::Layered& params) {
  layered_ = params;
  layered_set_ = true;
  if (view_) {
    flush();
    view_->set_layered(params);
  }
}

// ------------------------------------------------------------------ drawing

void Form::Line(double x1, double y1, double x2, double y2, std::uint32_t colour) {
  current_x_ = x2;
  current_y_ = y2;
  if (!view_ || !visible_) return;
  platform::LineItem item;
  item.from = platform::PointPx{static_cast<int>(std::nearbyint(x1 / tppx())), static_cast<int>(std::nearbyint(y1 / tppy()))};
  item.to = platform::PointPx{static_cast<int>(std::nearbyint(x2 / tppx())), static_cast<int>(std::nearbyint(y2 / tppy()))};
  item.colour = resolve_colour(colour);
  item.width_px = std::max(1, draw_width_);
  flush();
  view_->draw_transient(platform::DisplayList{platform::DisplayItem{item, {}}});
  transient_log_.push_back(TransientStep{next_transient_mark_++, item, {}});
}

void Form::LineTo(double x, double y) { Line(current_x_, current_y_, x, y, fore_); }

void Form::Cls() {
  current_x_ = 0;
  current_y_ = 0;
  invalidate_all();
  flush();
}

void Form::Refresh() {
  invalidate_all();
  flush();
}

std::uint64_t Form::transient_mark() {
  flush();
  return next_transient_mark_;
}

bool Form::transient_drawn_between(std::uint64_t from, std::uint64_t to) const {
  return std::any_of(transient_log_.begin(), transient_log_.end(),
                     [&](const TransientStep& s) { return s.wiped.empty() && s.mark >= from && s.mark < to; });
}

namespace {

// Every pixel a line may paint, whatever its caps.
platform::RectPx reach_of(const platform::LineItem& l) {
  const int pad = std::max(1, l.width_px) + 2;
  const int x0 = std::min(l.from.x, l.to.x), y0 = std::min(l.from.y, l.to.y);
  const int x1 = std::max(l.from.x, l.to.x), y1 = std::max(l.from.y, l.to.y);
  return platform::RectPx{x0 - pad, y0 - pad, x1 - x0 + 2 * pad + 1, y1 - y0 + 2 * pad + 1};
}

// Lines go to the view a batch at a time: a view may work out the area of
// a batch item by item.
constexpr std::size_t kReplayBatch = 64;

}  // namespace

void Form::take_back_transient(std::uint64_t from, std::uint64_t to) {
  // What the stretch touched is all that can change: only there is the
  // client area repainted and the record drawn again.
  platform::RectPx touched{};
  std::erase_if(transient_log_, [&](const TransientStep& s) {
    if (s.mark < from || s.mark >= to) return false;
    if (s.wiped.empty()) touched = touched.united(reach_of(s.line));
    for (const platform::RectPx& r : s.wiped) touched = touched.united(r);
    return true;
  });
  replay_transient(touched);
}

void Form::redraw_transient() {
  invalidate_all();
  replay_transient({});
}

void Form::replay_transient(platform::RectPx touched) {
  if (!view_ || !visible_) return;
  if (!full_damage_) {
    // Retained changes waiting to be shown are repainted with it.
    for (const platform::RectPx& r : damage_) touched = touched.united(r);
    if (touched.empty()) return flush();
    damage_.assign(1, touched);
    dirty_ = true;
  }
  const bool whole = full_damage_;
  const platform::RectPx area = whole ? to_px(0, 0, ScaleWidth(), ScaleHeight()) : touched;
  struct Replaying {
    bool& flag;
    explicit Replaying(bool& f) : flag(f) { flag = true; }
    ~Replaying() { flag = false; }
  } replaying(replaying_transient_);
  flush();  // no transient line survives in `area`
  const platform::DisplayList content = build_display_list();
  platform::DisplayList lines;
  auto send_lines = [&] {
    if (!lines.empty()) view_->draw_transient(lines);
    lines.clear();
  };
  for (const TransientStep& step : transient_log_) {
    if (step.wiped.empty()) {
      if (reach_of(step.line).intersected(area).empty()) continue;
      lines.push_back(platform::DisplayItem{step.line, area});
      if (lines.size() >= kReplayBatch) send_lines();
      continue;
    }
    std::vector<platform::RectPx> inside;
    for (const platform::RectPx& r : step.wiped)
      if (const platform::RectPx i = r.intersected(area); !i.empty()) inside.push_back(i);
    if (inside.empty()) continue;
    send_lines();
    view_->set_content(content, inside);
  }
  send_lines();
}

// ------------------------------------------------------------------ services

int Form::MsgBox(const std::string& prompt, int buttons, const std::string& title) {
  return session_.MsgBox(prompt, buttons, title, this);
}
std::string Form::ShowOpen(const std::string& title, const std::string& filter, const std::string& init_dir) {
  return session_.ShowOpen(title, filter, init_dir, this);
}
void Form::DoEvents() { session_.DoEvents(); }
void Form::End() { session_.End(); }
DateTime Form::Now() const { return session_.Now(); }
float Form::Rnd() { return session_.Rnd(); }
void Form::Randomize() { session_.Randomize(); }
StdPicture Form::LoadPicture(const std::string& path) { return session_.LoadPicture(path); }

// ------------------------------------------------------------------ controls

void Form::register_control(PassKey<Control>, Control& c) {
  c.set_order({}, next_order_++);
  controls_.push_back(&c);
}

void Form::unregister_control(PassKey<Control>, Control& c) {
  controls_.erase(std::remove(controls_.begin(), controls_.end(), &c), controls_.end());
  if (focus_ == &c) focus_ = nullptr;
  if (capture_ == &c) capture_ = nullptr;
  if (pressed_button_ == &c) pressed_button_ = nullptr;
}

void Form::register_timer(PassKey<Timer>, Timer& t) { timers_.push_back(&t); }

void Form::unregister_timer(PassKey<Timer>, Timer& t) { timers_.erase(std::remove(timers_.begin(), timers_.end(), &t), timers_.end()); }

void Form::bring_to_front(PassKey<Control>, Control& c) {
  c.set_order({}, next_order_++);
  dirty_ = true;
}

void Form::send_to_back(PassKey<Control>, Control& c) {
  std::uint64_t lowest = c.order();
  for (Control* o : controls_) lowest = std::min(lowest, o->order());
  // Orders start at 1 and only grow, so shift everyone up by one.
  for (Control* o : controls_) o->set_order({}, o->order() + 1);
  c.set_order({}, lowest);
  ++next_order_;
  dirty_ = true;
}

void Form::invalidate_twips(PassKey<Control>, double l, double t, double w, double h, int extra_px) {
  invalidate_twips(l, t, w, h, extra_px);
}

void Form::invalidate_twips(double l, double t, double w, double h, int extra_px) {
  dirty_ = true;
  if (full_damage_) return;
  platform::RectPx r = to_px(l, t, w, h);
  r.x -= extra_px;
  r.y -= extra_px;
  r.width += 2 * extra_px;
  r.height += 2 * extra_px;
  damage_.push_back(r);
  if (damage_.size() > 64) full_damage_ = true;
}

void Form::invalidate_all() {
  dirty_ = true;
  full_damage_ = true;
  damage_.clear();
}

void Form::set_focus_control(PassKey<Control>, Control* c) { set_focus_control(c); }

void Form::move_focus_on(PassKey<Control>, Control& from) {
  if (focus_ != &from) return;
  const auto at = std::find(controls_.begin(), controls_.end(), &from);
  Control* next = nullptr;
  if (at != controls_.end()) {
    const std::size_t n = controls_.size(), start = static_cast<std::size_t>(at - controls_.begin());
    for (std::size_t k = 1; k < n && !next; ++k) {
      Control* c = controls_[(start + k) % n];
      if (c->takes_focus() && c->Enabled() && c->effectively_visible()) next = c;
    }
  }
  // Within the form: the window itself is not brought forward for this.
  set_focus_control(next, Activate::No);
}

void Form::set_focus_control(Control* c, Activate activate) {
  if (c == focus_) return;
  Control* old = focus_;
  focus_ = c;
  if (old) {
    double l, t, w, h;
    old->bounds_twips(l, t, w, h);
    const double ox = old->Container() ? old->Container()->abs_left() : 0;
    const double oy = old->Container() ? old->Container()->abs_top() : 0;
    invalidate_twips(ox + l, oy + t, w, h, 2);
  }
  if (c) {
    double l, t, w, h;
    c->bounds_twips(l, t, w, h);
    const double ox = c->Container() ? c->Container()->abs_left() : 0;
    const double oy = c->Container() ? c->Container()->abs_top() : 0;
    invalidate_twips(ox + l, oy + t, w, h, 2);
    if (view_ && visible_ && activate == Activate::View) view_->activate();
  }
}

// ------------------------------------------------------------------ rendering

void Form::render_children(const Control* container, RenderContext& ctx) const {
  std::vector<Control*> kids;
  for (Control* c : controls_) {
    if (c->Container() == container && c->Visible()) kids.push_back(c);
  }
  std::sort(kids.begin(), kids.end(), [](const Control* a, const Control* b) {
    if (a->is_windowed() != b->is_windowed()) return !a->is_windowed();
    return a->order() < b->order();
  });
  for (Control* c : kids) {
    c->render(ctx);
    if (c->is_container()) {
      RenderContext inner{*this, ctx.out, ctx.rect(c->Left(), c->Top(), c->Width(), c->Height()),
                          ctx.origin_x_twips + c->Left(), ctx.origin_y_twips + c->Top()};
      if (!ctx.clip.empty()) inner.clip = inner.clip.intersected(ctx.clip);
      render_children(c, inner);
    }
  }
}

platform::DisplayList Form::build_display_list() const {
  platform::DisplayList out;
  const platform::RectPx client = to_px(0, 0, ScaleWidth(), ScaleHeight());
  out.push_back(platform::DisplayItem{platform::FillRectItem{client, resolve_colour(back_)}, {}});
  if (!picture_.empty()) {
    platform::PictureItem pic;
    pic.rect = platform::RectPx{0, 0, picture_.width_px(), picture_.height_px()};
    pic.picture = picture_.get();
    out.push_back(platform::DisplayItem{pic, {}});
  }
  RenderContext ctx{*this, out, {}, 0, 0};
  render_children(nullptr, ctx);
  return out;
}

void Form::flush() {
  // A hidden form keeps its changes until it is shown (Visible(true) pushes
  // them before mapping): a window laid out while hidden, with a large
  // picture passing through its natural size, costs the view nothing.
  if (view_ && dirty_) {
    for (Control* c : controls_) c->before_form_pushes({});
  }
  if (!view_ || !dirty_ || !visible_) return;
  dirty_ = false;
  std::vector<platform::RectPx> damage;
  const bool whole = full_damage_;
  if (whole) {
    damage.push_back(to_px(0, 0, ScaleWidth(), ScaleHeight()));
  } else {
    damage.swap(damage_);
  }
  full_damage_ = false;
  damage_.clear();
  view_->set_content(build_display_list(), damage);
  if (replaying_transient_) return;
  // A wipe matters only to lines drawn before it.
  if (whole) {
    transient_log_.clear();
  } else if (!damage.empty() && !transient_log_.empty()) {
    transient_log_.push_back(TransientStep{next_transient_mark_++, {}, std::move(damage)});
  }
}

// ------------------------------------------------------------------ load / unload

platform::ViewSpec Form::view_spec() const {
  platform::ViewSpec wanted;
  wanted.border = border_style_ == 0 ? platform::Border::None
                : (border_style_ == 2 || border_style_ == 5) ? platform::Border::Sizable
                                                             : platform::Border::Fixed;
  wanted.management = bypass_wm_ ? platform::WindowManagement::Bypass : platform::WindowManagement::Managed;
  wanted.caption = caption_;
  wanted.icon_path = icon_path_;
  wanted.show_in_taskbar = show_in_taskbar_;
  wanted.takes_keyboard = takes_keyboard_;
  return wanted;
}

void Form::load_now() {
  if (loaded_) return;
  loaded_ = true;
  view_ = platform().create_view(view_spec(), *this);
  frame_ = view_->frame_extents();
  if (client_w_design_ >= 0) ClientSize(client_w_design_, client_h_design_);
  apply_geometry();
  if (layered_set_) view_->set_layered(layered_);
  full_damage_ = true;
  dirty_ = true;
  session_.form_loaded(*this);
  for (Timer* t : timers_) t->form_loaded({});
  Form_Load();
}

bool Form::unload_now(int mode) {
  if (!loaded_) return true;
  int cancel = 0;
  Form_QueryUnload(cancel, mode);
  if (cancel != 0) return false;
  Form_Unload(cancel);
  if (cancel != 0) return false;
  if (!loaded_) return true;  // unloaded again from inside its own Unload
  loaded_ = false;
  visible_ = false;
  for (Timer* t : timers_) t->form_unloaded({});
  if (view_) {
    view_->set_visible(false);
    view_.reset();
    transient_log_.clear();
    for (Control* c : controls_) c->form_view_gone({});
  }
  capture_ = nullptr;
  capture_form_ = false;
  buttons_held_ = 0;
  session_.form_unloaded(*this);
  if (on_unload_) {
    auto hook = std::move(on_unload_);
    on_unload_ = nullptr;
    hook();  // may hand this object to the session: touch nothing after it
  }
  return true;
}

void Form::Unload() { unload_now(1); }

// ------------------------------------------------------------------ input

Control* Form::hit_children(const Control* container, double x, double y) const {
  std::vector<Control*> kids;
  for (Control* c : controls_) {
    if (c->Container() == container && c->Visible()) kids.push_back(c);
  }
  std::sort(kids.begin(), kids.end(), [](const Control* a, const Control* b) {
    if (a->is_windowed() != b->is_windowed()) return a->is_windowed();
    return a->order() > b->order();
  });
  for (Control* c : kids) {
    double l, t, w, h;
    c->bounds_twips(l, t, w, h);
    const double ox = container ? container->abs_left() : 0, oy = container ? container->abs_top() : 0;
    const platform::RectPx r = to_px(ox + l, oy + t, w, h);
    const int px = static_cast<int>(std::floor(x / tppx())), py = static_cast<int>(std::floor(y / tppy()));
    if (!r.contains(px, py)) continue;
    if (c->is_container()) {
      if (Control* inner = hit_children(c, x, y)) return inner;
    }
    if (!c->takes_mouse()) continue;
    if (!c->Enabled()) return c->is_windowed() ? c : nullptr;
    return c;
  }
  return nullptr;
}

Control* Form::hit_test(double x_twips, double y_twips) const { return hit_children(nullptr, x_twips, y_twips); }

namespace {

platform::Cursor cursor_for(int pointer) {
  switch (pointer) {
    case kPointerArrow: return platform::Cursor::Arrow;
    case kPointerCross: return platform::Cursor::Cross;
    case kPointerIBeam: return platform::Cursor::IBeam;
    case kPointerSizeAll: return platform::Cursor::SizeAll;
    case kPointerHourglass: return platform::Cursor::Wait;
    case kPointerArrowQuestion: return platform::Cursor::ArrowQuestion;
    case kPointerCustom: return platform::Cursor::Custom;
    default: return platform::Cursor::Default;
  }
}

}  // namespace

void Form::update_cursor(Control* over) {
  if (!view_) return;
  int pointer = mouse_pointer_;
  std::string icon = mouse_icon_;
  if (over && over->MousePointer() != 0) {
    pointer = over->MousePointer();
    icon = over->MouseIcon();
  }
  if (pointer == cursor_shown_ && icon == cursor_icon_shown_) return;
  cursor_shown_ = pointer;
  cursor_icon_shown_ = icon;
  view_->set_cursor(cursor_for(pointer), pointer == kPointerCustom ? icon : std::string{});
}

void Form::on_mouse(const platform::MouseEvent& e) {
  session_.dispatch([this, e] {
    if (!loaded_ || !enabled_) return;
    const double x = e.x_px * tppx(), y = e.y_px * tppy();
    auto rel = [&](Control* c, float& rx, float& ry) {
      rx = static_cast<float>(c ? x - c->abs_left() : x);
      ry = static_cast<float>(c ? y - c->abs_top() : y);
    };
    auto fire_mouse = [&](Control* c, int which, int button) {
      float rx, ry;
      rel(c, rx, ry);
      if (c) {
        // A disabled control takes the mouse away from what lies beneath it
        // but runs none of its own handlers.
        if (!c->Enabled()) return;
        const MouseHandler& h = which == 0 ? c->OnMouseDown : which == 1 ? c->OnMouseMove : c->OnMouseUp;
        if (h) h(button, e.shift, rx, ry);
      } else {
        if (which == 0) Form_MouseDown(button, e.shift, rx, ry);
        if (which == 1) Form_MouseMove(button, e.shift, rx, ry);
        if (which == 2) Form_MouseUp(button, e.shift, rx, ry);
      }
    };
    switch (e.kind) {
      case platform::MouseKind::Down:
      case platform::MouseKind::DoubleClick: {
        bool paired = false;
        if (buttons_held_ == 0) {
          capture_ = hit_test(x, y);
          capture_form_ = capture_ == nullptr;
          pressed_button_ = capture_;
          // The backend pairs every quick second press; only what handles
          // a double click takes it as one (a button pressed twice quickly
          // is clicked twice).
          paired = e.kind == platform::MouseKind::DoubleClick &&
                   (capture_ ? capture_->pairs_presses() : Form_HasDblClick());
          suppress_click_ = paired;
        }
        buttons_held_ = e.buttons_held | e.button;
        Control* target = capture_;
        if (target && e.button == platform::kLeftButton) target->left_button({}, Press::Down);
        if (!paired) {
          fire_mouse(target, 0, e.button);
        } else if (target) {
          if (target->Enabled()) target->OnDblClick();
        } else {
          Form_DblClick();
        }
        break;
      }
      case platform::MouseKind::Move: {
        Control* target = buttons_held_ != 0 ? capture_ : hit_test(x, y);
        if (buttons_held_ == 0 || capture_form_ || capture_) fire_mouse(target, 1, buttons_held_);
        if (loaded_) update_cursor(buttons_held_ != 0 ? capture_ : target);
        break;
      }
      case platform::MouseKind::Up: {
        Control* target = buttons_held_ != 0 ? capture_ : hit_test(x, y);
        const bool was_held = buttons_held_ != 0;
        buttons_held_ = e.buttons_held & ~e.button;
        if (target && e.button == platform::kLeftButton) target->left_button({}, Press::Up);
        fire_mouse(target, 2, e.button);
        if (!loaded_) break;
        if (was_held && e.button == platform::kLeftButton && !suppress_click_ && target == pressed_button_) {
          const bool inside = target ? hit_test(x, y) == target : true;
          if (inside) {
            if (target) {
              if (target->Enabled() && target->OnClick) target->OnClick();
            } else {
              Form_Click();
            }
          }
        }
        if (buttons_held_ == 0) {
          capture_ = nullptr;
          capture_form_ = false;
          pressed_button_ = nullptr;
          suppress_click_ = false;
        }
        break;
      }
    }
  });
}

void Form::on_key(const platform::KeyEvent& e) {
  session_.dispatch([this, e] {
    if (!loaded_ || !enabled_) return;
    Control* c = focus_;
    if (c && c->Enabled() && c->effectively_visible()) c->key({}, e);
  });
}

void Form::on_geometry_changed(const platform::RectPx& outer_px) {
  session_.dispatch([this, outer_px] {
    if (!loaded_) return;
    left_ = outer_px.x * tppx();
    top_ = outer_px.y * tppy();
    const double ow = width_, oh = height_;
    width_ = outer_px.width * tppx();
    height_ = outer_px.height * tppy();
    if (ow != width_ || oh != height_) {
      invalidate_all();
      Form_Resize();
    }
  });
}

void Form::on_close_requested() {
  session_.dispatch([this] { unload_now(0); });
}

void Form::on_repainted() {
  session_.dispatch([this] { Form_Paint(); });
}

}  // namespace runtime
