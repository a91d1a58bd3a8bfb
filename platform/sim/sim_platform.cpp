#include "platform/sim/sim_platform.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>

namespace platform_sim {

// This file implements the platform interface: its types read unqualified here.
using namespace platform;

namespace {

std::string rect_text(const RectPx& r) {
  char b[96];
  std::snprintf(b, sizeof b, "%d,%d %dx%d", r.x, r.y, r.width, r.height);
  return b;
}

std::string lower_no_exe(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (s.size() > 4 && s.compare(s.size() - 4, 4, ".exe") == 0) s.resize(s.size() - 4);
  return s;
}

std::string base_name(const std::string& path) {
  const auto p = path.find_last_of('/');
  return p == std::string::npos ? path : path.substr(p + 1);
}

RectPx bounds_of(const DisplayItem& item) {
  return std::visit(
      [](const auto& b) -> RectPx {
        using T = std::decay_t<decltype(b)>;
        if constexpr (std::is_same_v<T, LineItem>) {
          const int l = std::min(b.from.x, b.to.x), t = std::min(b.from.y, b.to.y);
          const int pad = b.width_px / 2 + 1;
          return RectPx{l - pad, t - pad, std::abs(b.to.x - b.from.x) + 2 * pad, std::abs(b.to.y - b.from.y) + 2 * pad};
        } else {
          return b.rect;
        }
      },
      item.body);
}

class SimSound : public Sound {
 public:
  SimSound(SimPlatform& sim, std::string name) : sim_(sim), name_(std::move(name)) {}
  void play() override { sim_.sound_log.push_back("play " + name_); }
  void stop() override { sim_.sound_log.push_back("stop " + name_); }

 private:
  SimPlatform& sim_;
  std::string name_;
};

}  // namespace

// ------------------------------------------------------------------ SimView

SimView::SimView(SimPlatform& sim, ViewSpec view_spec, ViewEvents& events, std::uintptr_t id)
    : sim_(sim), spec_(std::move(view_spec)), events_(events), id_(id), caption_(spec_.caption) {
  if (spec_.border != Border::None && spec_.management == WindowManagement::Managed) frame_ = sim.frame_for_framed_views();
  log("create");
}

SimView::~SimView() {
  log("destroy");
  sim_.forget_view(this);
}

void SimView::log(const std::string& op, const std::string& detail) { sim_.log_call(caption_, op, detail); }

void SimView::set_geometry(const RectPx& outer_px) {
  if (outer_px == geometry_) return;
  geometry_ = outer_px;
  log("geometry", rect_text(outer_px));
}

void SimView::set_visible(bool visible) {
  if (visible == visible_) return;
  visible_ = visible;
  transient_.clear();  // hiding and showing repaints everything
  log(visible ? "show" : "hide");
}

void SimView::set_caption(const std::string& caption_utf8) { caption_ = caption_utf8; }

void SimView::set_content(const DisplayList& content, const std::vector<RectPx>& damage) {
  content_ = content;
  ++content_updates_;
  if (damage.empty()) return;
  std::erase_if(transient_, [&](const DisplayItem& item) {
    const RectPx b = bounds_of(item);
    for (const auto& d : damage) {
      if (!b.intersected(d).empty()) return true;
    }
    return false;
  });
}

void SimView::draw_transient(const DisplayList& items) {
  if (!visible_) return;
  transient_.insert(transient_.end(), items.begin(), items.end());
}

void SimView::set_top_band(TopBand band) {
  top_band_ = band;
  log(band == TopBand::Topmost ? "topmost" : "not-topmost");
}

void SimView::set_layered(const Layered& params) {
  layered_ = params;
  layered_set_ = true;
  char b[96];
  std::snprintf(b, sizeof b, "key=%06X alpha=%d flags=%u", params.key_colour, params.alpha, params.flags);
  log("layered", b);
}

void SimView::set_cursor(Cursor cursor, const std::string& custom_icon_path) {
  if (cursor == cursor_ && custom_icon_path == cursor_icon_) return;
  cursor_ = cursor;
  cursor_icon_ = custom_icon_path;
  log("cursor", std::to_string(static_cast<int>(cursor)));
}

void SimView::activate() { log("activate"); }

std::uintptr_t SimView::create_child_window(const RectPx& client_rect, const RectPx& clip_rect) {
  const std::uintptr_t id = (id_ << 8) + next_child_++;
  children_[id] = Child{client_rect, clip_rect, true};
  log("child", rect_text(client_rect));
  return id;
}

void SimView::set_child_geometry(std::uintptr_t child, const RectPx& client_rect, const RectPx& clip_rect) {
  auto it = children_.find(child);
  if (it == children_.end()) return;
  it->second.rect = client_rect;
  it->second.clip = clip_rect;
}

void SimView::set_child_visible(std::uintptr_t child, bool visible) {
  auto it = children_.find(child);
  if (it != children_.end()) it->second.visible = visible;
}

void SimView::destroy_child_window(std::uintptr_t child) { children_.erase(child); }

void SimView::user_sets_geometry(const RectPx& outer_px) {
  geometry_ = outer_px;
  events_.on_geometry_changed(outer_px);
}

std::vector<std::string> SimView::texts() const {
  std::vector<std::string> out;
  for (const auto& item : content_) {
    if (const auto* t = std::get_if<TextItem>(&item.body)) out.push_back(t->text);
    if (const auto* b = std::get_if<ButtonItem>(&item.body)) out.push_back(b->caption);
  }
  return out;
}

// ------------------------------------------------------------------ screen pictures

namespace {

// A plain raster of the screen that the views paint into, client
// coordinates offset by the view's origin.
class Raster {
 public:
  Raster(ScreenPixels& out, int ox, int oy, const Layered& layered, bool layered_set)
      : out_(out), ox_(ox), oy_(oy), layered_(layered), layered_set_(layered_set) {}

  // Everything is clipped, to `clip` (the item's clip within the client area).
  void fill(RectPx r, const RectPx& clip, Colour c) {
    r = r.intersected(clip);
    for (int y = r.y; y < r.y + r.height; ++y)
      for (int x = r.x; x < r.x + r.width; ++x) put(x, y, c);
  }
  void item(const DisplayItem& item) {
    if (const auto* f = std::get_if<FillRectItem>(&item.body)) fill(f->rect, item.clip, f->colour);
    if (const auto* sh = std::get_if<ShapeItem>(&item.body)) {
      const RectPx& r = sh->rect;
      if (sh->filled) fill(r, item.clip, sh->fill_colour);
      if (sh->border_style == LineStyle::Transparent) return;
      const int w = std::max(1, sh->border_width_px);
      fill(RectPx{r.x, r.y, r.width, w}, item.clip, sh->border_colour);
      fill(RectPx{r.x, r.y + r.height - w, r.width, w}, item.clip, sh->border_colour);
      fill(RectPx{r.x, r.y, w, r.height}, item.clip, sh->border_colour);
      fill(RectPx{r.x + r.width - w, r.y, w, r.height}, item.clip, sh->border_colour);
    }
    if (const auto* l = std::get_if<LineItem>(&item.body)) {
      const int steps = std::max(std::abs(l->to.x - l->from.x), std::abs(l->to.y - l->from.y));
      const int w = std::max(1, l->width_px);
      for (int i = 0; i <= steps; ++i) {
        const double t = steps == 0 ? 0 : static_cast<double>(i) / steps;
        const int x = static_cast<int>(std::lround(l->from.x + t * (l->to.x - l->from.x)));
        const int y = static_cast<int>(std::lround(l->from.y + t * (l->to.y - l->from.y)));
        fill(RectPx{x - w / 2, y - w / 2, w, w}, item.clip, l->colour);
      }
    }
  }

 private:
  void put(int cx, int cy, Colour c) {
    const int x = cx + ox_, y = cy + oy_;
    if (x < 0 || y < 0 || x >= out_.width_px || y >= out_.height_px) return;
    Colour& dst = out_.pixels[static_cast<std::size_t>(y) * out_.width_px + x];
    if (!layered_set_) {
      dst = c;
    } else if (layered_.flags & kColourKey) {
      if (c != layered_.key_colour) dst = c;
    } else if (layered_.flags & kAlpha) {
      const int a = layered_.alpha;
      auto mix = [a](int s, int d) { return (s * a + d * (255 - a) + 127) / 255; };
      dst = static_cast<Colour>(mix(red_of(c), red_of(dst)) | (mix(green_of(c), green_of(dst)) << 8) |
                                (mix(blue_of(c), blue_of(dst)) << 16));
    } else {
      dst = c;
    }
  }
  ScreenPixels& out_;
  int ox_, oy_;
  const Layered& layered_;
  bool layered_set_;
};

}  // namespace

std::optional<ScreenPixels> SimPlatform::capture_screen_px() {
  ++screen_captures;
  if (screen_capture_refused) return std::nullopt;
  ScreenPixels out;
  out.width_px = screen_.width;
  out.height_px = screen_.height;
  out.pixels.assign(static_cast<std::size_t>(screen_.width) * screen_.height, desktop_colour);
  std::vector<const SimView*> order(views_.begin(), views_.end());
  std::stable_partition(order.begin(), order.end(),
                        [](const SimView* v) { return v->top_band() != TopBand::Topmost; });
  for (const SimView* v : order) {
    if (!v->visible()) continue;
    const RectPx g = v->geometry();
    const FrameExtentsPx f = v->frame_extents();
    Raster raster(out, g.x + f.left, g.y + f.top, v->layered(), v->layered_set());
    const RectPx client{0, 0, g.width - f.left - f.right, g.height - f.top - f.bottom};
    for (const DisplayItem& item : v->content()) {
      DisplayItem clipped = item;
      clipped.clip = item.clip.empty() ? client : item.clip.intersected(client);
      raster.item(clipped);
    }
    for (DisplayItem item : v->transient()) {
      item.clip = client;
      raster.item(item);
    }
  }
  return out;
}

// ------------------------------------------------------------------ SimPlatform

SimPlatform::SimPlatform() = default;

SimPlatform::~SimPlatform() {
  for (SimView* v : views_) (void)v;  // views are owned by their forms
}

std::unique_ptr<View> SimPlatform::create_view(const ViewSpec& view_spec, ViewEvents& events) {
  auto v = std::make_unique<SimView>(*this, view_spec, events, next_view_id_++);
  views_.push_back(v.get());
  return v;
}

void SimPlatform::forget_view(SimView* v) { views_.erase(std::remove(views_.begin(), views_.end(), v), views_.end()); }

SimView* SimPlatform::find_view(const std::string& caption) const {
  for (SimView* v : views_) {
    if (v->caption() == caption) return v;
  }
  return nullptr;
}

void SimPlatform::log_call(const std::string& view, const std::string& op, const std::string& detail) {
  calls.push_back(NativeCall{view, op, detail});
}

std::vector<NativeCall> SimPlatform::calls_of(const std::string& op) const {
  std::vector<NativeCall> out;
  for (const auto& c : calls) {
    if (c.op == op) out.push_back(c);
  }
  return out;
}

Platform::TimerId SimPlatform::start_timer(int interval_ms, std::function<void()> on_tick) {
  const TimerId id = next_timer_++;
  timers_[id] = TimerEntry{std::max(1, interval_ms), now_ms_ + std::max(1, interval_ms), std::move(on_tick)};
  return id;
}

void SimPlatform::stop_timer(TimerId id) { timers_.erase(id); }

void SimPlatform::reschedule_timer(TimerId id, std::int64_t due_ms) {
  auto it = timers_.find(id);
  if (it != timers_.end()) it->second.due_ms = due_ms;
}

int SimPlatform::active_timers() const { return static_cast<int>(timers_.size()); }

std::vector<int> SimPlatform::running_intervals() const {
  std::vector<int> out;
  for (const auto& [id, t] : timers_) out.push_back(t.interval_ms);
  return out;
}

void SimPlatform::run_posted() {
  while (!posted_.empty()) {
    auto action = std::move(posted_.front());
    posted_.pop_front();
    action();
  }
}

void SimPlatform::process_pending_events() {
  run_posted();
  // Timers that are due now (time does not move here).
  for (;;) {
    auto it = std::min_element(timers_.begin(), timers_.end(),
                               [](const auto& a, const auto& b) { return a.second.due_ms < b.second.due_ms; });
    if (it == timers_.end() || it->second.due_ms > now_ms_) break;
    it->second.due_ms = now_ms_ + it->second.interval_ms;
    auto tick = it->second.tick;
    ++ticks_fired_;
    tick();
  }
}

void SimPlatform::advance(std::int64_t ms) {
  const std::int64_t target = now_ms_ + ms;
  run_posted();
  for (;;) {
    if (quit_called_) break;
    auto it = timers_.end();
    for (auto j = timers_.begin(); j != timers_.end(); ++j) {
      if (j->second.due_ms <= target && (it == timers_.end() || j->second.due_ms < it->second.due_ms)) it = j;
    }
    if (it == timers_.end()) break;
    now_ms_ = std::max(now_ms_, it->second.due_ms);
    it->second.due_ms = now_ms_ + it->second.interval_ms;
    auto tick = it->second.tick;  // the callback may stop (erase) its own timer
    ++ticks_fired_;
    tick();
    run_posted();
  }
  if (now_ms_ < target) now_ms_ = target;
}

bool SimPlatform::advance_until(const std::function<bool()>& done, std::int64_t limit_ms, std::int64_t step_ms) {
  for (std::int64_t t = 0; t <= limit_ms; t += step_ms) {
    if (done()) return true;
    advance(step_ms);
  }
  return done();
}

void SimPlatform::set_wall_clock(int hour, int minute, int second, int millisecond) {
  wall_base_ms_ = ((hour * 60LL + minute) * 60 + second) * 1000 + millisecond - now_ms_;
}

void SimPlatform::set_date(int year, int month, int day) {
  year_ = year;
  month_ = month;
  day_ = day;
}

LocalTime SimPlatform::now() const {
  std::int64_t ms = wall_base_ms_ + now_ms_;
  const std::int64_t day_ms = 24LL * 3600 * 1000;
  ms = ((ms % day_ms) + day_ms) % day_ms;
  LocalTime t;
  t.year = year_;
  t.month = month_;
  t.day = day_;
  t.hour = static_cast<int>(ms / 3600000);
  t.minute = static_cast<int>(ms / 60000 % 60);
  t.second = static_cast<int>(ms / 1000 % 60);
  t.millisecond = static_cast<int>(ms % 1000);
  return t;
}

void SimPlatform::quit(int exit_code) {
  quit_called_ = true;
  exit_code_ = exit_code;
}

MessageResult SimPlatform::message_box(const MessageBoxRequest& request) {
  message_boxes.push_back(request);
  const std::vector<MessageResult> possible = answers_of(request.buttons);
  if (std::find(possible.begin(), possible.end(), request.default_answer) == possible.end()) {
    std::fprintf(stderr, "simulated platform: a default answer %d that no button of this box gives\n",
                 static_cast<int>(request.default_answer));
    std::abort();
  }
  if (!on_message_box) return request.default_answer;
  const MessageResult answer = on_message_box(request);
  // A script may only press a button the box has: a real box gives no other
  // answer, so logic tested on anything else would be tested on fiction.
  if (std::find(possible.begin(), possible.end(), answer) == possible.end()) {
    std::fprintf(stderr, "simulated platform: answer %d to a box without that button (\"%s\")\n",
                 static_cast<int>(answer), request.title.c_str());
    std::abort();
  }
  return answer;
}

void SimPlatform::report_unhandled_error(const std::string& what_utf8) {
  unhandled_errors_.push_back(what_utf8);
  if (!unhandled_errors_expected_) ADD_FAILURE() << "unhandled error in an event procedure: " << what_utf8;
}

std::optional<std::string> SimPlatform::open_file_dialog(const OpenFileRequest& request) {
  file_dialogs.push_back(request);
  if (file_dialog_answers.empty()) return std::nullopt;
  auto a = file_dialog_answers.front();
  file_dialog_answers.pop_front();
  return a;
}

bool SimPlatform::start_program(const std::string& path, const std::vector<std::string>& args) {
  auto it = files_.find(path);
  if (it == files_.end() || !it->second) return false;
  started.push_back(Started{path, args});
  return true;
}

bool SimPlatform::show_help(const std::string& path) {
  if (files_.count(path) == 0) return false;
  (document_viewer_available ? opened_documents : help_windows).push_back(path);
  return true;
}

bool SimPlatform::process_running(const std::string& executable_name) const {
  const std::string want = lower_no_exe(executable_name);
  for (const auto& p : processes_) {
    if (lower_no_exe(p) == want) return true;
  }
  return false;
}

bool SimPlatform::file_exists(const std::string& path, FileKinds kinds) const {
  if (files_.count(path) == 0) return false;
  const std::string name = base_name(path);
  if (kinds == FileKinds::NormalOnly && ((!name.empty() && name[0] == '.') || hidden_files_.count(path) != 0))
    return false;
  return true;
}

void SimPlatform::add_file(const std::string& path, bool executable) {
  files_[path] = executable;
  hidden_files_.erase(path);
}

void SimPlatform::add_hidden_file(const std::string& path) {
  files_[path] = false;
  hidden_files_.insert(path);
}

void SimPlatform::remove_file(const std::string& path) {
  files_.erase(path);
  hidden_files_.erase(path);
  pictures_.erase(path);
}

void SimPlatform::add_picture(const std::string& path, int width_px, int height_px) {
  add_file(path);
  pictures_[path] = SizePx{width_px, height_px};
}

std::shared_ptr<Picture> SimPlatform::load_picture(const std::string& path) {
  auto it = pictures_.find(path);
  if (it == pictures_.end()) return nullptr;
  return std::make_shared<SimPicture>(path, it->second.width, it->second.height);
}

std::unique_ptr<Sound> SimPlatform::open_sound(const std::string& path) {
  if (!audio_available || files_.count(path) == 0) return nullptr;
  sound_log.push_back("open " + base_name(path));
  return std::make_unique<SimSound>(*this, base_name(path));
}

bool SimPlatform::key_down(int virtual_key) const {
  return virtual_key >= 0 && keys_.ask(static_cast<std::size_t>(virtual_key), now_ms_);
}

std::uint64_t SimPlatform::key_presses(int virtual_key) const {
  return virtual_key >= 0 ? keys_.presses(static_cast<std::size_t>(virtual_key)) : 0;
}

void SimPlatform::set_key(int virtual_key, bool down) {
  if (virtual_key < 0) return;
  if (down) {
    keys_.press(static_cast<std::size_t>(virtual_key), now_ms_);
  } else {
    keys_.release(static_cast<std::size_t>(virtual_key));
  }
  tell(Activity::Keys);
}

void SimPlatform::set_cursor_px(int x, int y) {
  const PointPx p{x, y};
  if (p.x == cursor_.x && p.y == cursor_.y) return;
  cursor_ = p;
  tell(Activity::Pointer);
}

void SimPlatform::tell(Activity a) {
  if (tells_activity_ && activity_listener_) activity_listener_(a);
}

void SimPlatform::set_covered(const SimView& v, bool covered) {
  if (covered) {
    uncovered_.erase(v.native_handle());
  } else {
    uncovered_.insert(v.native_handle());
  }
  tell(Activity::Stacking);
}

bool SimPlatform::covered(const SimView& v) const { return uncovered_.count(v.native_handle()) == 0; }

bool SimView::may_be_covered() const { return sim_.covered(*this); }

void SimPlatform::send_mouse(SimView& v, MouseKind kind, int button, double x, double y, int shift) {
  MouseEvent e;
  e.kind = kind;
  e.button = button;
  if (kind == MouseKind::Down || kind == MouseKind::DoubleClick) buttons_ |= button;
  if (kind == MouseKind::Up) buttons_ &= ~button;
  e.buttons_held = buttons_;
  e.shift = shift;
  e.x_px = x;
  e.y_px = y;
  const RectPx g = v.geometry();
  const FrameExtentsPx f = v.frame_extents();
  cursor_ = PointPx{g.x + f.left + static_cast<int>(x), g.y + f.top + static_cast<int>(y)};
  v.events().on_mouse(e);
}

void SimPlatform::mouse_down(SimView& v, int button, double x_px, double y_px, int shift) {
  send_mouse(v, MouseKind::Down, button, x_px, y_px, shift);
}
void SimPlatform::mouse_move(SimView& v, double x_px, double y_px, int shift) {
  send_mouse(v, MouseKind::Move, 0, x_px, y_px, shift);
}
void SimPlatform::mouse_up(SimView& v, int button, double x_px, double y_px, int shift) {
  send_mouse(v, MouseKind::Up, button, x_px, y_px, shift);
}
void SimPlatform::click(SimView& v, double x_px, double y_px, int button) {
  mouse_down(v, button, x_px, y_px);
  mouse_up(v, button, x_px, y_px);
}
void SimPlatform::key_down(SimView& v, int virtual_key) {
  platform::KeyEvent e;
  e.kind = platform::KeyKind::Down;
  e.virtual_key = virtual_key;
  v.events().on_key(e);
}
void SimPlatform::key_up(SimView& v, int virtual_key) {
  platform::KeyEvent e;
  e.kind = platform::KeyKind::Up;
  e.virtual_key = virtual_key;
  v.events().on_key(e);
}
void SimPlatform::double_click(SimView& v, double x_px, double y_px) {
  // A handler may close the window half-way (a double-click that closes it);
  // the rest of the gesture then reaches nothing, as on a real desktop.
  auto alive = [&] { return std::find(views_.begin(), views_.end(), &v) != views_.end(); };
  mouse_down(v, kLeftButton, x_px, y_px);
  if (alive()) mouse_up(v, kLeftButton, x_px, y_px);
  if (alive()) send_mouse(v, MouseKind::DoubleClick, kLeftButton, x_px, y_px, 0);
  if (alive()) {
    mouse_up(v, kLeftButton, x_px, y_px);
  } else {
    buttons_ &= ~kLeftButton;
  }
}

}  // namespace platform_sim
