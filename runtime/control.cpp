#include "runtime/control.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/error.h"
#include "runtime/colours.h"
#include "runtime/form.h"
#include "runtime/render_context.h"
#include "runtime/session.h"

namespace runtime {

void throw_subscript_out_of_range() { throw base::Error(base::ErrorNumber::kSubscriptOutOfRange, "下标越界"); }

// ------------------------------------------------------------------ Control

Control::Control(Form& owner, std::string name, int index) : owner_(owner), name_(std::move(name)), index_(index) {
  owner_.register_control(form_key(), *this);
}

Control::~Control() { owner_.unregister_control(form_key(), *this); }

void Control::changing() {
  if (!effectively_visible()) return;
  double l, t, w, h;
  bounds_twips(l, t, w, h);
  double ox = container_ ? container_->abs_left() : 0, oy = container_ ? container_->abs_top() : 0;
  // Borders and fat lines reach a little beyond the bounds.
  owner_.invalidate_twips(form_key(), ox + l, oy + t, w, h, 8);
}

void Control::Left(double v) {
  if (v == left_) return;
  changing();
  left_ = v;
  changing();
}
void Control::Top(double v) {
  if (v == top_) return;
  changing();
  top_ = v;
  changing();
}
void Control::Width(double v) {
  if (v < 0) throw base::Error(base::ErrorNumber::kInvalidPropertyValue, "属性值无效");
  if (v == width_) return;
  changing();
  width_ = v;
  changing();
}
void Control::Height(double v) {
  if (v < 0) throw base::Error(base::ErrorNumber::kInvalidPropertyValue, "属性值无效");
  if (v == height_) return;
  changing();
  height_ = v;
  changing();
}
void Control::Move(double left, double top) {
  changing();
  left_ = left;
  top_ = top;
  changing();
}
void Control::Move(double left, double top, double width, double height) {
  if (width < 0 || height < 0) throw base::Error(base::ErrorNumber::kInvalidPropertyValue, "属性值无效");
  changing();
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
  changing();
}

void Control::Visible(bool v) {
  if (v == visible_) return;
  if (visible_) changing();
  visible_ = v;
  if (visible_) changing();
  if (!v && owner_.focus_control(form_key()) == this) owner_.move_focus_on(form_key(), *this);
}

void Control::Enabled(bool v) {
  if (v == enabled_) return;
  enabled_ = v;
  changing();
  // A disabled control cannot keep the focus (nor show it).
  if (!v && owner_.focus_control(form_key()) == this) owner_.move_focus_on(form_key(), *this);
}

void Control::Container(Control& container) {
  if (!container.is_container()) throw base::Error(base::ErrorNumber::kInvalidPropertyValue, "不是容器控件");
  changing();
  container_ = &container;
  changing();
}

void Control::ZOrder(int position) {
  changing();
  if (position == 0) {
    owner_.bring_to_front(form_key(), *this);
  } else {
    owner_.send_to_back(form_key(), *this);
  }
}

void Control::Refresh() {
  double l, t, w, h;
  bounds_twips(l, t, w, h);
  const double ox = container_ ? container_->abs_left() : 0, oy = container_ ? container_->abs_top() : 0;
  owner_.invalidate_twips(form_key(), ox + l, oy + t, w, h, 0);
  owner_.flush(form_key());
}

void Control::bounds_twips(double& l, double& t, double& w, double& h) const {
  l = left_;
  t = top_;
  w = width_;
  h = height_;
}

bool Control::effectively_visible() const {
  for (const Control* c = this; c; c = c->container_) {
    if (!c->visible_) return false;
  }
  return true;
}

double Control::abs_left() const { return left_ + (container_ ? container_->abs_left() : 0.0); }
double Control::abs_top() const { return top_ + (container_ ? container_->abs_top() : 0.0); }

// ------------------------------------------------------------------ Label

void Label::Caption(const std::string& v) {
  if (v == caption_) return;
  caption_ = v;
  changing();
}
void Label::Font(const platform::FontSpec& f) {
  font_ = f;
  changing();
}
void Label::FontName(const std::string& n) {
  font_.name = n;
  changing();
}
void Label::FontSize(double pt) {
  font_.size_pt = pt;
  changing();
}
void Label::FontBold(bool b) {
  font_.bold = b;
  changing();
}
void Label::ForeColor(std::uint32_t c) {
  fore_ = c;
  changing();
}
void Label::BackColor(std::uint32_t c) {
  back_ = c;
  changing();
}
void Label::BackStyle(int v) {
  back_style_ = v;
  changing();
}
void Label::Alignment(int v) {
  alignment_ = v;
  changing();
}
void Label::WordWrap(bool v) {
  word_wrap_ = v;
  changing();
}

void Label::render(RenderContext& ctx) const {
  platform::TextItem item;
  item.rect = ctx.rect(Left(), Top(), Width(), Height());
  item.text = caption_;
  item.font = font_;
  item.colour = resolve_colour(fore_);
  item.align = alignment_ == 1 ? platform::Align::Right : alignment_ == 2 ? platform::Align::Center : platform::Align::Left;
  item.word_wrap = word_wrap_;
  item.opaque = back_style_ == 1;
  item.background = resolve_colour(back_);
  item.enabled = Enabled();
  ctx.add(std::move(item));
}

// ------------------------------------------------------------------ Image

void Image::Picture(const StdPicture& p) {
  changing();
  picture_ = p;
  if (!stretch_ && !picture_.empty()) {
    Width(picture_.width_px() * owner_.session().TwipsPerPixelX());
    Height(picture_.height_px() * owner_.session().TwipsPerPixelY());
  }
  changing();
}

void Image::Stretch(bool v) {
  if (v == stretch_) return;
  changing();
  stretch_ = v;
  if (!stretch_ && !picture_.empty()) {
    Width(picture_.width_px() * owner_.session().TwipsPerPixelX());
    Height(picture_.height_px() * owner_.session().TwipsPerPixelY());
  }
  changing();
}

void Image::render(RenderContext& ctx) const {
  if (picture_.empty()) return;
  platform::PictureItem item;
  item.rect = ctx.rect(Left(), Top(), Width(), Height());
  if (!stretch_) {
    item.rect.width = picture_.width_px();
    item.rect.height = picture_.height_px();
  }
  item.picture = picture_.get();
  item.stretch = stretch_;
  ctx.add(std::move(item));
}

// ------------------------------------------------------------------ Shape

void Shape::ShapeType(int v) {
  shape_ = v;
  changing();
}
void Shape::BorderColor(std::uint32_t c) {
  border_colour_ = c;
  changing();
}
void Shape::BorderWidth(int v) {
  if (v < 0) throw base::Error(base::ErrorNumber::kInvalidPropertyValue, "属性值无效");
  changing();
  border_width_ = v;
  changing();
}
void Shape::BorderStyle(int v) {
  border_style_ = v;
  changing();
}
void Shape::FillStyle(int v) {
  fill_style_ = v;
  changing();
}
void Shape::FillColor(std::uint32_t c) {
  fill_colour_ = c;
  changing();
}
void Shape::BackStyle(int v) {
  back_style_ = v;
  changing();
}
void Shape::BackColor(std::uint32_t c) {
  back_colour_ = c;
  changing();
}

namespace {
platform::LineStyle line_style(int style) {
  switch (style) {
    case 0: return platform::LineStyle::Transparent;
    case 2: return platform::LineStyle::Dash;
    case 3: return platform::LineStyle::Dot;
    case 4: return platform::LineStyle::DashDot;
    case 5: return platform::LineStyle::DashDotDot;
    case 6: return platform::LineStyle::InsideSolid;
    default: return platform::LineStyle::Solid;
  }
}
}  // namespace

void Shape::render(RenderContext& ctx) const {
  platform::RectPx r = ctx.rect(Left(), Top(), Width(), Height());
  platform::ShapeItem item;
  switch (shape_) {
    case 1: item.kind = platform::ShapeKind::Square; break;
    case 2: item.kind = platform::ShapeKind::Oval; break;
    case 3: item.kind = platform::ShapeKind::Circle; break;
    case 4: item.kind = platform::ShapeKind::RoundedRectangle; break;
    case 5: item.kind = platform::ShapeKind::RoundedSquare; break;
    default: item.kind = platform::ShapeKind::Rectangle; break;
  }
  if (shape_ == 1 || shape_ == 3 || shape_ == 5) {
    const int side = std::min(r.width, r.height);
    r = platform::RectPx{r.x + (r.width - side) / 2, r.y + (r.height - side) / 2, side, side};
  }
  item.rect = r;
  item.border_colour = resolve_colour(border_colour_);
  item.border_width_px = border_width_;
  item.border_style = line_style(border_style_);
  if (fill_style_ == 0) {
    item.filled = true;
    item.fill_colour = resolve_colour(fill_colour_);
  } else if (back_style_ == 1) {
    item.filled = true;
    item.fill_colour = resolve_colour(back_colour_);
  }
  ctx.add(std::move(item));
}

// ------------------------------------------------------------------ Line

void Line::X1(double v) {
  changing();
  x1_ = v;
  changing();
}
void Line::Y1(double v) {
  changing();
  y1_ = v;
  changing();
}
void Line::X2(double v) {
  changing();
  x2_ = v;
  changing();
}
void Line::Y2(double v) {
  changing();
  y2_ = v;
  changing();
}
void Line::BorderColor(std::uint32_t c) {
  colour_ = c;
  changing();
}
void Line::BorderWidth(int v) {
  changing();
  width_px_ = v;
  changing();
}
void Line::BorderStyle(int v) {
  style_ = v;
  changing();
}

void Line::bounds_twips(double& l, double& t, double& w, double& h) const {
  l = std::min(x1_, x2_);
  t = std::min(y1_, y2_);
  w = std::abs(x2_ - x1_);
  h = std::abs(y2_ - y1_);
}

void Line::render(RenderContext& ctx) const {
  platform::LineItem item;
  item.from = ctx.point(x1_, y1_);
  item.to = ctx.point(x2_, y2_);
  item.colour = resolve_colour(colour_);
  item.width_px = width_px_;
  item.style = line_style(style_);
  ctx.add(std::move(item));
}

// ------------------------------------------------------------------ windowed

void WindowedControl::SetFocus() {
  if (!effectively_visible() || !Enabled() || !owner_.Visible()) {
    throw base::Error(base::ErrorNumber::kInvalidProcedureCall, "无法将焦点移到不可见或不可用的控件");
  }
  owner_.set_focus_control(form_key(), this);
}

bool WindowedControl::has_focus() const { return owner_.focus_control(form_key()) == this; }

void WindowedControl::Font(const platform::FontSpec& f) {
  font_ = f;
  changing();
}
void WindowedControl::FontName(const std::string& n) {
  font_.name = n;
  changing();
}
void WindowedControl::FontSize(double pt) {
  font_.size_pt = pt;
  changing();
}
void WindowedControl::FontBold(bool b) {
  font_.bold = b;
  changing();
}

void CommandButton::Caption(const std::string& v) {
  caption_ = v;
  changing();
}
void CommandButton::BackColor(std::uint32_t c) {
  back_ = c;
  changing();
}
void CommandButton::left_button(PassKey<Form>, Press press) {
  const bool p = press == Press::Down;
  if (p != pressed_) {
    pressed_ = p;
    changing();
  }
  if (p && Enabled() && effectively_visible()) owner_.set_focus_control(form_key(), this);
}
void CommandButton::key(PassKey<Form>, const platform::KeyEvent& event) {
  constexpr int kSpace = 0x20, kReturn = 0x0D;
  if (event.virtual_key == kSpace) {
    if (event.kind == platform::KeyKind::Down) {
      if (event.repeat || space_down_) return;
      space_down_ = true;
      pressed_ = true;
      changing();
      return;
    }
    if (!space_down_) return;
    space_down_ = false;
    pressed_ = false;
    changing();
    if (OnClick) OnClick();
  } else if (event.virtual_key == kReturn && event.kind == platform::KeyKind::Down && !event.repeat) {
    if (OnClick) OnClick();
  }
}

void CommandButton::render(RenderContext& ctx) const {
  platform::ButtonItem item;
  item.rect = ctx.rect(Left(), Top(), Width(), Height());
  item.caption = caption_;
  item.font = font_;
  item.enabled = Enabled();
  item.focused = has_focus();
  item.pressed = pressed_;
  item.face = resolve_colour(back_);
  ctx.add(std::move(item));
}

void TextBox::Text(const std::string& v) {
  text_ = v;
  changing();
}
void TextBox::ForeColor(std::uint32_t c) {
  fore_ = c;
  changing();
}
void TextBox::BackColor(std::uint32_t c) {
  back_ = c;
  changing();
}
void TextBox::BorderStyle(int v) {
  border_ = v;
  changing();
}
void TextBox::MultiLine(bool v) {
  multi_line_ = v;
  changing();
}
void TextBox::Alignment(int v) {
  alignment_ = v;
  changing();
}
void TextBox::render(RenderContext& ctx) const {
  platform::TextBoxItem item;
  item.rect = ctx.rect(Left(), Top(), Width(), Height());
  item.text = text_;
  item.font = font_;
  item.colour = resolve_colour(fore_);
  item.background = resolve_colour(back_);
  item.border = border_ != 0;
  item.multi_line = multi_line_;
  item.align = alignment_ == 1 ? platform::Align::Right : alignment_ == 2 ? platform::Align::Center : platform::Align::Left;
  ctx.add(std::move(item));
}

void Frame::Caption(const std::string& v) {
  caption_ = v;
  changing();
}
void Frame::BackColor(std::uint32_t c) {
  back_ = c;
  changing();
}
void Frame::ForeColor(std::uint32_t c) {
  fore_ = c;
  changing();
}
void Frame::BorderStyle(int v) {
  border_ = v;
  changing();
}
void Frame::render(RenderContext& ctx) const {
  platform::FrameItem item;
  item.rect = ctx.rect(Left(), Top(), Width(), Height());
  item.caption = caption_;
  item.font = font_;
  item.colour = resolve_colour(fore_);
  item.background = resolve_colour(back_);
  item.border = border_ != 0;
  ctx.add(std::move(item));
}

void PictureBox::Picture(const StdPicture& p) {
  picture_ = p;
  changing();
}
void PictureBox::BackColor(std::uint32_t c) {
  back_ = c;
  changing();
}
void PictureBox::BorderStyle(int v) {
  border_ = v;
  changing();
}
void PictureBox::render(RenderContext& ctx) const {
  const platform::RectPx r = ctx.rect(Left(), Top(), Width(), Height());
  ctx.add(platform::FillRectItem{r, resolve_colour(back_)});
  if (!picture_.empty()) {
    platform::PictureItem item;
    item.rect = platform::RectPx{r.x, r.y, picture_.width_px(), picture_.height_px()};
    item.picture = picture_.get();
    ctx.add(std::move(item));
  }
  if (border_ != 0) {
    platform::ShapeItem edge;
    edge.rect = r;
    edge.border_colour = 0xA0A0A0;
    ctx.add(std::move(edge));
  }
}

PictureBox::~PictureBox() {
  platform::View* view = owner_.native_view(form_key());
  if (child_ && view) view->destroy_child_window(child_);
}

std::uintptr_t PictureBox::hWnd() {
  platform::View* view = owner_.native_view(form_key());
  if (!child_ && view) {
    child_rect_ = owner_.to_px(form_key(), abs_left(), abs_top(), Width(), Height());
    child_clip_ = native_clip(child_rect_);
    child_ = view->create_child_window(child_rect_, child_clip_);
    child_visible_ = true;
    if (child_ && !effectively_visible()) {
      view->set_child_visible(child_, false);
      child_visible_ = false;
    }
  }
  return child_;
}

platform::RectPx PictureBox::native_clip(const platform::RectPx& own) const {
  platform::RectPx clip = own;
  const Control* outermost = this;
  for (const Control* c = Container(); c; c = c->Container()) {
    clip = clip.intersected(owner_.to_px(form_key(), c->abs_left(), c->abs_top(), c->Width(), c->Height()));
    outermost = c;
  }
  clip = clip.intersected(owner_.to_px(form_key(), 0, 0, owner_.ScaleWidth(), owner_.ScaleHeight()));
  // Windowed controls of the form stacked above the box's outermost
  // container cover it.  A window can only be clipped to a rectangle: a
  // cover that spans the clip's whole width (or height) takes its band off,
  // any other cover is left out.
  for (const Control* w : owner_.controls(form_key())) {
    if (w == outermost || w->Container() || !w->is_windowed() || !w->Visible() || w->order() < outermost->order())
      continue;
    const platform::RectPx r = owner_.to_px(form_key(), w->abs_left(), w->abs_top(), w->Width(), w->Height());
    const platform::RectPx overlap = clip.intersected(r);
    if (overlap.empty()) continue;
    if (overlap.width == clip.width && overlap.y == clip.y) {
      clip = platform::RectPx{clip.x, overlap.y + overlap.height, clip.width, clip.height - overlap.height};
    } else if (overlap.width == clip.width && overlap.y + overlap.height == clip.y + clip.height) {
      clip.height -= overlap.height;
    } else if (overlap.height == clip.height && overlap.x == clip.x) {
      clip = platform::RectPx{overlap.x + overlap.width, clip.y, clip.width - overlap.width, clip.height};
    } else if (overlap.height == clip.height && overlap.x + overlap.width == clip.x + clip.width) {
      clip.width -= overlap.width;
    }
  }
  return clip;
}

void PictureBox::before_form_pushes(PassKey<Form>) {
  if (!child_) return;
  platform::View* view = owner_.native_view(form_key());
  const platform::RectPx r = owner_.to_px(form_key(), abs_left(), abs_top(), Width(), Height());
  const platform::RectPx clip = native_clip(r);
  if (!(r == child_rect_) || !(clip == child_clip_)) {
    child_rect_ = r;
    child_clip_ = clip;
    view->set_child_geometry(child_, r, clip);
  }
  const bool vis = effectively_visible();
  if (vis != child_visible_) {
    child_visible_ = vis;
    view->set_child_visible(child_, vis);
  }
}

// ------------------------------------------------------------------ Timer

Timer::Timer(Form& owner, std::string name) : owner_(owner), name_(std::move(name)) { owner_.register_timer({}, *this); }

Timer::~Timer() {
  stop();
  owner_.unregister_timer({}, *this);
}

void Timer::Interval(int interval_ms) {
  if (interval_ms < 0 || interval_ms > 65535) throw base::Error(base::ErrorNumber::kInvalidPropertyValue, "属性值无效");
  interval_ms_ = interval_ms;
  if (running_ || (enabled_ && owner_.loaded())) restart();
}

void Timer::Enabled(bool v) {
  if (v == enabled_) return;
  enabled_ = v;
  if (!v) {
    stop();
  } else if (owner_.loaded()) {
    restart();
  }
}

void Timer::PassOverIdleTicks(std::function<int()> idle_ticks, std::function<void(int)> pass_over) {
  idle_ticks_ = std::move(idle_ticks);
  pass_over_ = std::move(pass_over);
}

int Timer::TicksBefore(std::int64_t ms) const {
  if (ms <= 0 || interval_ms_ <= 0) return 0;
  const std::int64_t n = (ms + interval_ms_ - 1) / interval_ms_;
  return n > kIdleUntilWoken - 1 ? kIdleUntilWoken - 1 : static_cast<int>(n);
}

void Timer::form_loaded(PassKey<Form>) {
  if (enabled_) restart();
}

void Timer::form_unloaded(PassKey<Form>) { stop(); }

void Timer::restart() {
  stop();
  if (!enabled_ || interval_ms_ <= 0) return;
  running_ = true;
  Session& s = owner_.session();
  tick_ms_ = s.platform().monotonic_ms();
  due_ms_ = tick_ms_ + interval_ms_;
  timer_id_ = s.platform().start_timer(interval_ms_, [this] { on_platform_tick(); });
}

void Timer::stop() {
  if (!running_) return;
  running_ = false;
  if (resting_) owner_.session().timer_rests(*this, false);
  resting_ = false;
  owner_.session().platform().stop_timer(timer_id_);
  timer_id_ = 0;
}

bool Timer::may_rest() const { return idle_ticks_ && owner_.session().timers_may_rest(); }

void Timer::schedule(std::int64_t due_ms) {
  if (due_ms == due_ms_) return;
  due_ms_ = due_ms;
  owner_.session().platform().reschedule_timer(timer_id_, due_ms);
}

void Timer::on_platform_tick() {
  Session& s = owner_.session();
  const std::int64_t now = s.platform().monotonic_ms();
  if (!may_rest()) {
    tick_ms_ = now;
    due_ms_ = now + interval_ms_;
    s.dispatch([this] {
      if (OnTimer) OnTimer();
    });
    return;
  }
  // The ticks between the previous one and this were passed over unseen:
  // as many as were put off, and no more than the time that went by holds
  // (a backend that cannot put ticks off brings each of them here).
  const std::int64_t put_off = due_ms_ == platform::Platform::kNoTick ? std::numeric_limits<std::int64_t>::max()
                                                                        : (due_ms_ - tick_ms_) / interval_ms_ - 1;
  const std::int64_t went_by = (now - tick_ms_ + interval_ms_ / 2) / interval_ms_ - 1;
  const std::int64_t unseen = std::max<std::int64_t>(0, std::min(put_off, went_by));
  tick_ms_ = now;
  due_ms_ = now + interval_ms_;  // where the platform puts it by itself
  if (resting_) s.timer_rests(*this, false);
  resting_ = false;
  int idle = 0;
  try {
    if (unseen > 0 && pass_over_) pass_over_(static_cast<int>(unseen));
    passed_over_ += static_cast<std::uint64_t>(unseen > 0 ? unseen : 0);
    idle = idle_ticks_();
  } catch (...) {
    idle = 0;  // a question that fails is no reason to leave a tick out
  }
  if (idle <= 0) {
    s.dispatch([this] {
      if (OnTimer) OnTimer();
    });
    return;
  }
  // This tick is idle: passed over now, and the next idle-1 unseen.
  try {
    if (pass_over_) pass_over_(1);
  } catch (...) {
  }
  ++passed_over_;
  if (!running_) return;  // the question stopped it
  resting_ = true;
  s.timer_rests(*this, true);
  schedule(idle == kIdleUntilWoken ? platform::Platform::kNoTick
                                   : tick_ms_ + static_cast<std::int64_t>(idle) * interval_ms_);
}

void Timer::wake(PassKey<Session>) {
  if (!running_ || !resting_) return;
  resting_ = false;
  owner_.session().timer_rests(*this, false);
  const std::int64_t now = owner_.session().platform().monotonic_ms();
  // The first tick after now on the timer's own beat.
  const std::int64_t passed = now > tick_ms_ ? (now - tick_ms_) / interval_ms_ : 0;
  const std::int64_t next = tick_ms_ + (passed + 1) * interval_ms_;
  if (next < due_ms_) schedule(next);
}

}  // namespace runtime
