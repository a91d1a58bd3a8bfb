#include "platform/qt/qt_platform.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QDateTime>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QSpacerItem>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPainter>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleHints>
#include <QTranslator>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QProxyStyle>
#include <QUrl>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "base/process/process.h"
#include "platform/qt/font_aliases.h"
#include "platform/qt/help_window.h"
#include "platform/qt/display_painter.h"
#include "platform/qt/qt_picture.h"
#include "platform/qt/x11/alsa_sound.h"
#include "platform/qt/qt_view.h"
#include "platform/qt/x11/linux_system.h"
#include "platform/qt/timer_host.h"
#include "platform/qt/unhandled_error_exit.h"
#include "platform/qt/x11/x11_bridge.h"
#include "platform/qt/x11/x11_instance.h"

namespace platform_qt {

// Capture-window input, keyboard mapping changes and restacking, straight
// from the X connection.
class X11EventFilter : public QAbstractNativeEventFilter {
 public:
  explicit X11EventFilter(QtPlatform& platform) : platform_(platform) {}
  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    const x11::Event ev = x11::decode_event(message);
    switch (ev.kind) {
      case x11::EventKind::Press:
      case x11::EventKind::Release:
      case x11::EventKind::Motion:
        // Also told by raw events, which come first; not every server has them.
        if (ev.kind != x11::EventKind::Motion) platform_.end_strokes();
        if (ev.kind == x11::EventKind::Motion) platform_.on_pointer_over_us();
        for (QtView* view : platform_.views_) {
          if (ev.window && view->capture_window() == ev.window) {
            view->handle_capture_event(ev);
            return true;
          }
        }
        return false;
      case x11::EventKind::Mapped:
      case x11::EventKind::Unmapped:
      case x11::EventKind::Configured:
        for (QtView* view : platform_.views_) {
          if (view->window_id() != ev.window) continue;
          if (ev.kind == x11::EventKind::Configured) return view->note_configure(ev.synthetic);
          view->note_mapped(ev.kind == x11::EventKind::Mapped);
          return false;
        }
        return false;
      case x11::EventKind::KeyboardMapping:
        platform_.on_keyboard_mapping_changed();
        return false;
      case x11::EventKind::RawKeyPress:
      case x11::EventKind::RawKeyRelease:
      case x11::EventKind::RawButtonPress:
      case x11::EventKind::RawButtonRelease:
      case x11::EventKind::RawMotion:
      case x11::EventKind::RawTouchBegin:
      case x11::EventKind::RawTouchUpdate:
      case x11::EventKind::RawTouchEnd:
        platform_.on_raw_input(static_cast<int>(ev.kind), ev.detail, ev.time_ms);
        return ev.swallow;
      case x11::EventKind::PointerOverUs:
        platform_.on_pointer_over_us();
        return false;
      case x11::EventKind::RootUnmapped:
        platform_.on_root_changed();
        return ev.swallow;
      case x11::EventKind::RootStacking: {
        platform_.on_root_changed();
        bool ours = false;
        for (QtView* view : platform_.views_)
          ours = ours || view->capture_window() == ev.window || (view->bypasses_wm() && view->window_id() == ev.window) ||
                 (view->stroke_window_id() != 0 && view->stroke_window_id() == ev.window);
        if (!ours) {
          platform_.raise_capture_windows();
          platform_.keep_modals_above();
        }
        return ev.swallow;
      }
      case x11::EventKind::Other:
        return ev.swallow;
    }
    return false;
  }

 private:
  QtPlatform& platform_;
};

// Around a modal box or dialog: capture windows step aside (they lie above
// every managed window, the box included) and come back afterwards; our
// bypassing windows stand below the box while it is open (see
// keep_modals_above) and return to the top afterwards.
class ModalScope {
 public:
  ModalScope(QtPlatform& platform, QWidget* window) : platform_(platform) {
    if (platform_.modals_.empty())
      for (QtView* view : platform_.views_) view->suspend_capture(true);
    platform_.modals_.emplace_back(window);
    // The box's frame appearing (or anything restacking) tells us to put
    // our bypassing windows below it again.
    x11::watch_root_stacking();
    x11::flush();
  }
  ~ModalScope() {
    platform_.modals_.pop_back();
    if (platform_.modals_.empty()) {
      platform_.restore_lowered_views();
      for (QtView* view : platform_.views_) view->suspend_capture(false);
    }
    x11::flush();
  }

 private:
  QtPlatform& platform_;
};

namespace {

// What a title bar needs beside its text: the window icon, the close box and
// margins, as openbox's default theme draws them.
constexpr int kTitleBarChromePx = 64;

// The environment the user started this program with: what the programs
// it starts get.  What prepare_environment sets is for Qt in this process,
// and the office's bootstrap variable for its own calls; a browser or a
// viewer started with QT_QPA_PLATFORM=xcb or without a session bus
// ("disabled:") would not work as the user's own.
const QProcessEnvironment& user_environment() {
  static const QProcessEnvironment env = [] {
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    // The notice of this program's own start, which Qt answers.
    e.remove(QStringLiteral("DESKTOP_STARTUP_ID"));
    e.remove(QStringLiteral("XDG_ACTIVATION_TOKEN"));
    return e;
  }();
  return env;
}

// How long xdg-open takes at most to find that nothing can show the help
// (0.12 s here): a failure after that is the end of a browser it started,
// which showed the help, not a failure to show it.
constexpr int kBrowserStartMs = 5000;

// The environment Qt has to see before the application object exists.
void prepare_environment() {
  (void)user_environment();  // as it is before anything here changes it
  if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "xcb", 1);
  // Everything is in device pixels, as the forms are: no Qt scaling.
  if (!std::getenv("QT_ENABLE_HIGHDPI_SCALING")) ::setenv("QT_ENABLE_HIGHDPI_SCALING", "0", 1);
  // Without a session bus (no desktop session) Qt's accessibility bridge
  // would fork the whole program to try to start one at every start-up;
  // there is nobody for it to talk to then.
  if (!std::getenv("DBUS_SESSION_BUS_ADDRESS")) ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
  // The font aliases beside the program, unless the caller chose a
  // configuration itself; loaded directly, so no variable reaches the
  // programs this one starts, and on a thread while Qt starts (it is made
  // current before the first text: see font_aliases.h).
  if (!std::getenv("FONTCONFIG_FILE")) {
    const std::string conf = base::process::program_folder() + "/fonts.conf";
    if (::access(conf.c_str(), R_OK) == 0) load_font_aliases_ahead(conf);
  }
}

// Ending in capture mode must give the desktop its mouse back at once: drop
// the X connection (the server frees our windows), then die as asked.
void release_x() { x11::shutdown_connection_now(); }

// Virtual-key code → the keysyms that count as that key.
std::vector<unsigned long> keysyms_for(int vk) {
  constexpr unsigned long kShiftL = 0xffe1, kShiftR = 0xffe2, kControlL = 0xffe3, kControlR = 0xffe4,
                          kAltL = 0xffe9, kAltR = 0xffea;
  if (vk >= 'A' && vk <= 'Z') return {static_cast<unsigned long>('a' + (vk - 'A'))};
  if (vk >= '0' && vk <= '9') return {static_cast<unsigned long>(vk)};
  if (vk >= 0x70 && vk <= 0x7B) return {0xffbeul + static_cast<unsigned long>(vk - 0x70)};  // F1..F12
  switch (vk) {
    case 0x10: return {kShiftL, kShiftR};
    case 0x11: return {kControlL, kControlR};
    case 0x12: return {kAltL, kAltR};
    case 0xA0: return {kShiftL};
    case 0xA1: return {kShiftR};
    case 0xA2: return {kControlL};
    case 0xA3: return {kControlR};
    case 0xA4: return {kAltL};
    case 0xA5: return {kAltR};
    case 0x1B: return {0xff1b};  // Escape
    case 0x0D: return {0xff0d};  // Return
    case 0x20: return {0x20};    // space
    case 0x08: return {0xff08};  // BackSpace
    case 0x09: return {0xff09};  // Tab
    case 0x25: return {0xff51};  // Left
    case 0x26: return {0xff52};  // Up
    case 0x27: return {0xff53};  // Right
    case 0x28: return {0xff54};  // Down
    case 0x2E: return {0xffff};  // Delete
    case 0x5B: return {0xffeb};  // Super_L
    case 0x5C: return {0xffec};  // Super_R
    default: return {};
  }
}

// The application style with one change: no icons on dialog buttons (the
// desktop theme gives OK a green arrow).
class PlainButtonsStyle : public QProxyStyle {
 public:
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* answer) const override {
    if (hint == QStyle::SH_DialogButtonBox_ButtonsHaveIcons) return 0;
    return QProxyStyle::styleHint(hint, option, widget, answer);
  }
};

QString button_text(platform::MessageResult answer) {
  switch (answer) {
    case platform::MessageResult::Ok: return QStringLiteral("确定");
    case platform::MessageResult::Cancel: return QStringLiteral("取消");
    case platform::MessageResult::Abort: return QStringLiteral("中止(&A)");
    case platform::MessageResult::Retry: return QStringLiteral("重试(&R)");
    case platform::MessageResult::Ignore: return QStringLiteral("忽略(&I)");
    case platform::MessageResult::Yes: return QStringLiteral("是(&Y)");
    case platform::MessageResult::No: return QStringLiteral("否(&N)");
  }
  return {};
}

QMessageBox::ButtonRole button_role(platform::MessageResult answer) {
  switch (answer) {
    case platform::MessageResult::Ok:
    case platform::MessageResult::Yes:
    case platform::MessageResult::Retry:
    case platform::MessageResult::Ignore: return QMessageBox::AcceptRole;
    case platform::MessageResult::No: return QMessageBox::NoRole;
    case platform::MessageResult::Cancel:
    case platform::MessageResult::Abort: return QMessageBox::RejectRole;
  }
  return QMessageBox::AcceptRole;
}

}  // namespace

QtPlatform::QtPlatform(int& argc, char** argv) {
  prepare_environment();
  if (const char* v = std::getenv(kEndOnUnhandledErrorVariable)) end_on_unhandled_error_ = std::string(v) == "1";
  // The command line is the program's own text: Qt sees the program's name
  // only, so a picture called "-reverse" (or "-display x", "-platform y")
  // is a path and never an option that Qt would act on and swallow.
  for (int i = 1; i < argc; ++i) arguments_.emplace_back(argv[i]);
  // Qt names the windows' class (WM_CLASS) after the name the program was
  // started by: "tutorbar" through the launcher on the PATH, "Tutorbar"
  // from its folder.  A desktop finds a launcher's windows by that class
  // (the desktop entry's StartupWMClass): Qt is told the program file's
  // own path, so the class is the program's name however it is started.
  qt_program_ = base::process::program_path();
  if (qt_program_.empty()) qt_program_ = argc > 0 ? argv[0] : "chalkwise";
  qt_argv_ = {qt_program_.data(), nullptr};
  app_ = std::make_unique<QApplication>(qt_argc_, qt_argv_.data());
  app_->setQuitOnLastWindowClosed(false);
  if (auto* x = app_->nativeInterface<QNativeInterface::QX11Application>()) x11::attach(x->display(), x->connection());
  control_style_.reset(QStyleFactory::create(QStringLiteral("Windows")));
  // Boxes and dialogs: buttons carry their text only, as the forms' do.
  app_->setStyle(new PlainButtonsStyle);
  // Qt's own dialogs speak Chinese like the rest of the programs, whatever
  // the user's locale.
  QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
  qt_translator_ = std::make_unique<QTranslator>();
  if (qt_translator_->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    app_->installTranslator(qt_translator_.get());
  timers_ = std::make_unique<TimerHost>();
  ClickPairer::Limits pairing;
  pairing.interval_ms = QGuiApplication::styleHints()->mouseDoubleClickInterval();
  click_pairer_ = std::make_unique<ClickPairer>(pairing);
  filter_ = std::make_unique<X11EventFilter>(*this);
  app_->installNativeEventFilter(filter_.get());
  raw_input_ = x11::select_raw_input();
  if (raw_input_) seed_input_state();
  on_terminating_signals(release_x);
  base::process::survive_broken_pipes();
  const double xft = x11::xft_dpi();
  if (xft > 0) {
    dpi_ = xft;
  } else if (QScreen* s = QGuiApplication::primaryScreen()) {
    dpi_ = s->logicalDotsPerInch() * s->devicePixelRatio();
  }
  if (dpi_ <= 0) dpi_ = 96;
}

QtPlatform::~QtPlatform() {
  for (QtView* view : views_) {
    if (x11::WindowId w = view->capture_window()) x11::destroy_window(w);
  }
  x11::flush();
  if (app_) app_->removeNativeEventFilter(filter_.get());
  timers_.reset();
  control_style_.reset();
  app_.reset();
}

// ------------------------------------------------------------ screen, input

platform::SizePx QtPlatform::screen_size_px() const {
  QScreen* s = QGuiApplication::primaryScreen();
  if (!s) return {};
  const QRect g = s->geometry();
  return {g.width(), g.height()};
}

double QtPlatform::twips_per_pixel_x() const { return 1440.0 / dpi_; }
double QtPlatform::twips_per_pixel_y() const { return 1440.0 / dpi_; }

platform::PointPx QtPlatform::cursor_pos_px() const {
  // Raw motion says that the pointer moved, not where to: ask once after a
  // move.  A warp (another program placing the pointer) makes no raw
  // motion; one onto, within or off our windows is told by their own
  // pointer events, one elsewhere is seen at the next movement.
  if (!raw_input_ || pointer_moved_) {
    const x11::Pointer p = x11::query_pointer();
    pointer_ = {p.root_x, p.root_y};
    pointer_moved_ = false;
  }
  return pointer_;
}

void QtPlatform::watch_activity(std::function<void(Activity)> listener) {
  activity_listener_ = std::move(listener);
  // Other windows appearing, moving and restacking come from the root.
  if (activity_listener_ && raw_input_) {
    x11::watch_root_stacking();
    x11::flush();
  }
}

void QtPlatform::tell(Activity activity) {
  if (activity_listener_) activity_listener_(activity);
}

void QtPlatform::on_pointer_over_us() {
  pointer_moved_ = true;
  tell(Activity::Pointer);
}

void QtPlatform::on_root_changed() {
  ++stacking_changes_;
  tell(Activity::Stacking);
}

// The keys and buttons held now and where the pointer is: once at start and
// after a keyboard mapping change; events keep them from then on.
void QtPlatform::seed_input_state() {
  const std::vector<unsigned char> keys = x11::query_keymap();
  for (std::size_t code = 0; code < kButtonCodes && code / 8 < keys.size(); ++code)
    keys_.set_down(code, (keys[code / 8] >> (code % 8)) & 1);
  const x11::Pointer p = x11::query_pointer();
  for (int button = 1; button <= 5; ++button) keys_.set_down(kButtonCodes + button, (p.mask >> (7 + button)) & 1);
  pointer_ = {p.root_x, p.root_y};
  pointer_moved_ = false;
}

void QtPlatform::on_raw_input(int kind, int detail, std::uint32_t time_ms) {
  const auto code = static_cast<std::size_t>(detail);
  if (static_cast<x11::EventKind>(kind) != x11::EventKind::RawMotion) ++input_events_seen_;
  switch (static_cast<x11::EventKind>(kind)) {
    case x11::EventKind::RawKeyPress: keys_.press(code, monotonic_ms()); break;
    case x11::EventKind::RawKeyRelease: keys_.release(code); break;
    case x11::EventKind::RawButtonPress:
      if (detail > 0 && detail < 8) keys_.press(kButtonCodes + code, monotonic_ms());
      if (detail >= 1 && detail <= 3) note_desktop_press(time_ms);
      end_strokes();
      break;
    case x11::EventKind::RawButtonRelease:
      if (detail > 0 && detail < 8) keys_.release(kButtonCodes + code);
      end_strokes();
      break;
    case x11::EventKind::RawMotion:
      pointer_moved_ = true;
      tell(Activity::Pointer);
      return;
    // A touch moves the pointer (the server's pointer emulation) without
    // raw motion, and presses no raw button: begin and end are the left
    // button, an update is motion.
    case x11::EventKind::RawTouchBegin:
      pointer_moved_ = true;
      if (touch_button_.begin(static_cast<std::uint32_t>(detail))) {
        keys_.press(kButtonCodes + 1, monotonic_ms());
        note_desktop_press(time_ms);
      }
      end_strokes();
      break;
    case x11::EventKind::RawTouchUpdate:
      pointer_moved_ = true;
      tell(Activity::Pointer);
      return;
    case x11::EventKind::RawTouchEnd:
      pointer_moved_ = true;
      if (touch_button_.end(static_cast<std::uint32_t>(detail))) keys_.release(kButtonCodes + 1);
      end_strokes();
      break;
    default: break;
  }
  tell(Activity::Keys);
}

void QtPlatform::note_desktop_press(std::uint32_t time_ms) {
  ++button_presses_seen_;
  press_times_.push_back(time_ms);
  if (press_times_.size() > 64) press_times_.pop_front();
}

std::uint64_t QtPlatform::button_presses_through(std::uint32_t server_ms) const {
  if (!raw_input_) return 0;
  // Raw events are taken in before Qt hands the window its press, maybe
  // together with later ones: those stamped after this press do not count.
  std::uint64_t later = 0;
  for (auto it = press_times_.rbegin(); it != press_times_.rend(); ++it) {
    if (static_cast<std::int32_t>(*it - server_ms) <= 0) break;
    ++later;
  }
  return button_presses_seen_ - later;
}

unsigned QtPlatform::keycode_for(unsigned long keysym) const {
  auto it = keycodes_.find(keysym);
  if (it != keycodes_.end()) return it->second;
  const unsigned code = x11::keycode_for_keysym(keysym);
  keycodes_[keysym] = code;
  return code;
}

void QtPlatform::on_keyboard_mapping_changed() {
  x11::invalidate_keyboard_mapping();
  keycodes_.clear();
  if (raw_input_) seed_input_state();
}

bool QtPlatform::key_down(int vk) const {
  const bool button = vk == 0x01 || vk == 0x02 || vk == 0x04;
  if (raw_input_) {
    const std::int64_t now = monotonic_ms();
    if (button) return keys_.ask(kButtonCodes + (vk == 0x01 ? 1 : vk == 0x02 ? 3 : 2), now);
    bool down = false;
    for (unsigned long sym : keysyms_for(vk)) {
      const unsigned code = keycode_for(sym);
      if (code > 0 && code < kButtonCodes) down = keys_.ask(code, now) || down;
    }
    return down;
  }
  if (button) {
    const unsigned mask = x11::query_pointer().mask;
    const unsigned bit = vk == 0x01 ? (1u << 8) : vk == 0x02 ? (1u << 10) : (1u << 9);
    return (mask & bit) != 0;
  }
  const std::vector<unsigned long> syms = keysyms_for(vk);
  if (syms.empty()) return false;
  // One hotkey tick asks for several keys in a row: one server query serves
  // them all for a millisecond.
  const std::int64_t now_us =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
  if (keymap_.empty() || now_us - keymap_at_us_ > 1000) {
    keymap_ = x11::query_keymap();
    keymap_at_us_ = now_us;
  }
  const std::vector<unsigned char>& keys = keymap_;
  for (unsigned long sym : syms) {
    const unsigned code = keycode_for(sym);
    if (code > 0 && code < 256 && (keys[code / 8] >> (code % 8)) & 1) return true;
  }
  return false;
}

std::uint64_t QtPlatform::key_presses(int vk) const {
  if (vk == 0x01 || vk == 0x02 || vk == 0x04) {
    if (raw_input_) return keys_.presses(kButtonCodes + (vk == 0x01 ? 1 : vk == 0x02 ? 3 : 2));
  } else if (raw_input_) {
    std::uint64_t n = 0;
    for (unsigned long sym : keysyms_for(vk)) {
      const unsigned code = keycode_for(sym);
      if (code > 0 && code < kButtonCodes) n += keys_.presses(code);
    }
    return n;
  }
  // No key events: a press is a poll that finds the key down after one
  // that found it up.
  PolledPresses& p = polled_presses_[vk];
  const bool down = key_down(vk);
  if (down && !p.down) ++p.presses;
  p.down = down;
  return p.presses;
}

// ------------------------------------------------------------ views

std::unique_ptr<platform::View> QtPlatform::create_view(const platform::ViewSpec& view_spec,
                                                        platform::ViewEvents& events) {
  return std::make_unique<QtView>(*this, view_spec, events, twips_per_pixel_x(), control_style_.get());
}

void QtPlatform::register_view(QtView* view) { views_.insert(view); }
void QtPlatform::unregister_view(QtView* view) {
  views_.erase(view);
  lowered_.erase(std::remove(lowered_.begin(), lowered_.end(), view), lowered_.end());
}

QWidget* QtPlatform::modal_parent(const platform::View* owner) const {
  for (QtView* view : views_)
    if (static_cast<const platform::View*>(view) == owner && view->isVisible()) return view;
  return nullptr;
}

bool QtPlatform::any_view_topmost() const {
  return std::any_of(views_.begin(), views_.end(), [](QtView* v) { return v->isVisible() && v->topmost(); });
}

// Bypassing windows lie above every managed window, an open box included:
// while one is open they stand directly below it instead, in their order.
void QtPlatform::keep_modals_above() {
  if (modals_.empty() || !modals_.back() || !modals_.back()->isVisible()) return;
  end_strokes();
  const x11::WindowId frame = x11::top_level_of(static_cast<x11::WindowId>(modals_.back()->winId()));
  // Every bypassing window of the suite, our other programs' too (the box
  // appeared after them); ours come back on top when the box closes.
  std::vector<x11::WindowId> below = x11::suite_bypass_windows();
  for (QtView* view : views_) {
    if (!view->bypasses_wm() || !view->isVisible()) continue;
    below.push_back(view->window_id());
    if (std::find(lowered_.begin(), lowered_.end(), view) == lowered_.end()) lowered_.push_back(view);
  }
  x11::stack_directly_below(below, frame);
}

void QtPlatform::restore_lowered_views() {
  std::vector<x11::WindowId> ids;
  for (QtView* view : lowered_)
    if (view->isVisible()) ids.push_back(view->window_id());
  lowered_.clear();
  x11::raise_in_order(ids);
}

// A button went up or down: a stroke drawn apart (see QtView::end_stroke)
// is over.
void QtPlatform::end_strokes() {
  for (QtView* view : views_) view->end_stroke();
}

void QtPlatform::raise_capture_windows() {
  for (QtView* view : views_) view->raise_capture_window();
}

void QtPlatform::sync_with_server() const { x11::sync(); }

std::optional<platform::ScreenPixels> QtPlatform::capture_screen_px() {
  for (QtView* view : views_) view->show_pending_now();
  // Our requests reach the server in order: the screen is read after them.
  x11::sync();
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return std::nullopt;
  const QImage shot = screen->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
  if (shot.isNull()) return std::nullopt;
  platform::ScreenPixels out;
  out.width_px = shot.width();
  out.height_px = shot.height();
  out.pixels.reserve(static_cast<std::size_t>(out.width_px) * out.height_px);
  for (int y = 0; y < shot.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(shot.constScanLine(y));
    for (int x = 0; x < shot.width(); ++x)
      out.pixels.push_back(static_cast<platform::Colour>(qRed(row[x]) | (qGreen(row[x]) << 8) | (qBlue(row[x]) << 16)));
  }
  return out;
}

// ------------------------------------------------------------ timers, loop

platform::Platform::TimerId QtPlatform::start_timer(int interval_ms, std::function<void()> on_tick) {
  return timers_->start(interval_ms, std::move(on_tick));
}

void QtPlatform::stop_timer(TimerId id) { timers_->stop(id); }

void QtPlatform::reschedule_timer(TimerId id, std::int64_t due_ms) {
  timers_->reschedule(id, due_ms == kNoTick ? TimerHost::kNever : due_ms);
}

void QtPlatform::process_pending_events() {
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  x11::flush();
}

int QtPlatform::run_event_loop() { return QApplication::exec(); }

void QtPlatform::quit(int exit_code) { QCoreApplication::exit(exit_code); }

// ------------------------------------------------------------ modal calls

platform::MessageResult QtPlatform::message_box(const platform::MessageBoxRequest& request) {
  use_font_aliases();
  // On the heap: should its owner go while it is open, the box goes with it.
  QPointer<QMessageBox> box = new QMessageBox(modal_parent(request.owner));
  box->setObjectName(QStringLiteral("chalkwise-msgbox"));
  // A dialog window: a title and a close box, nothing to minimise or
  // maximise.  Above our topmost windows (and, system-modal, above all).
  Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint;
  if (request.modality == platform::Modality::System || any_view_topmost()) flags |= Qt::WindowStaysOnTopHint;
  // Modality first: set afterwards, it takes the stay-on-top flag away
  // again (the box kept only _NET_WM_STATE_MODAL).
  box->setWindowModality(Qt::ApplicationModal);
  box->setWindowFlags(flags);
  box->setWindowTitle(QString::fromStdString(request.title));
  box->setTextFormat(Qt::PlainText);
  // Plain text keeps every blank; CR LF is one line break, as on Windows.
  QString text = QString::fromStdString(request.text);
  text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  box->setText(text);
  switch (request.icon) {
    case platform::MessageIcon::None: box->setIcon(QMessageBox::NoIcon); break;
    case platform::MessageIcon::Critical: box->setIcon(QMessageBox::Critical); break;
    case platform::MessageIcon::Question: box->setIcon(QMessageBox::Question); break;
    case platform::MessageIcon::Exclamation: box->setIcon(QMessageBox::Warning); break;
    case platform::MessageIcon::Information: box->setIcon(QMessageBox::Information); break;
  }
  std::map<QAbstractButton*, platform::MessageResult> answers;
  for (platform::MessageResult answer : platform::answers_of(request.buttons)) {
    QPushButton* button = box->addButton(button_text(answer), button_role(answer));
    answers[button] = answer;
    if (answer == request.default_answer) box->setDefaultButton(button);
    if (answer == platform::close_answer(request.buttons)) box->setEscapeButton(button);
  }
  // Wide enough for its title beside the close box: a narrow box cut the
  // program's name short.
  if (auto* grid = qobject_cast<QGridLayout*>(box->layout())) {
    QFont title_font = box->font();
    title_font.setBold(true);
    const int title_px = QFontMetrics(title_font).horizontalAdvance(box->windowTitle()) + kTitleBarChromePx;
    grid->addItem(new QSpacerItem(title_px, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                  grid->columnCount());
  }
  const auto box_window = static_cast<x11::WindowId>(box->winId());
  // Openbox gives every dialog minimise and maximise buttons whatever the
  // window asks for (it ignores those Motif hints on purpose); the one type
  // it frames with a title and a close box only is the toolbar's.
  if (x11::window_manager_name() == "Openbox")
    x11::set_window_types(box_window, {"_NET_WM_WINDOW_TYPE_TOOLBAR", "_NET_WM_WINDOW_TYPE_DIALOG"});
  // The exact text travels with the box's window, where anyone who can see
  // the box can read it (accessibility tools, the real-window tests).
  x11::set_text_property(box_window, kMessageTextProperty, request.text);
  {
    ModalScope modal(*this, box);
    box->exec();
  }
  if (!box) return platform::close_answer(request.buttons);
  const auto clicked = answers.find(box->clickedButton());
  // Closed by the window's close button: the escape answer.
  const platform::MessageResult result =
      clicked != answers.end() ? clicked->second : platform::close_answer(request.buttons);
  delete box;
  return result;
}

std::optional<std::string> QtPlatform::open_file_dialog(const platform::OpenFileRequest& request) {
  use_font_aliases();
  const QString title = request.title.empty() ? QStringLiteral("打开") : QString::fromStdString(request.title);
  QPointer<QFileDialog> dialog =
      new QFileDialog(modal_parent(request.owner), title, QString::fromStdString(request.init_dir),
                      QString::fromStdString(qt_filter_from(request.filter)));
  dialog->setOption(QFileDialog::DontUseNativeDialog);
  dialog->setFileMode(QFileDialog::ExistingFile);
  dialog->setAcceptMode(QFileDialog::AcceptOpen);
  dialog->setWindowModality(Qt::ApplicationModal);
  // The windows that ask are often topmost themselves (the roll call, the
  // picture viewer): the dialog must not open beneath them.
  if (any_view_topmost()) dialog->setWindowFlag(Qt::WindowStaysOnTopHint, true);
  int result = QDialog::Rejected;
  {
    ModalScope modal(*this, dialog);
    result = dialog->exec();
  }
  if (!dialog) return std::nullopt;
  const QStringList chosen = dialog->selectedFiles();
  delete dialog;
  if (result != QDialog::Accepted || chosen.isEmpty() || chosen.first().isEmpty()) return std::nullopt;
  return chosen.first().toStdString();
}

// ------------------------------------------------------------ processes, files

bool QtPlatform::start_program(const std::string& path, const std::vector<std::string>& args) {
  const QFileInfo info(QString::fromStdString(path));
  if (!info.isFile() || !info.isExecutable()) return false;
  QStringList list;
  for (const std::string& a : args) list << QString::fromStdString(a);
  QProcess process;
  process.setProgram(info.absoluteFilePath());
  process.setArguments(list);
  process.setProcessEnvironment(user_environment());
  return process.startDetached();
}

bool QtPlatform::show_help(const std::string& path) {
  const QFileInfo info(QString::fromStdString(path));
  if (!info.isFile() || !info.isReadable()) return false;
  const QString doc = info.absoluteFilePath();
  const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
  if (opener.isEmpty()) return show_help_window(doc);
  // xdg-open answers whether the desktop could open the document by its
  // exit status, possibly only after it has tried every browser it knows:
  // watch it instead of starting it detached, and show our own window when
  // it could not start one.  Without a desktop it runs the browser in the
  // foreground and ends with it, with the browser's status: a browser that
  // crashes, or that the teacher ends, minutes later has shown the help,
  // and our window popping up then would be a surprise.
  auto* process = new QProcess(app_.get());
  process->setProgram(opener);
  process->setArguments({doc});
  process->setProcessEnvironment(user_environment());
  process->setStandardOutputFile(QProcess::nullDevice());
  process->setStandardErrorFile(QProcess::nullDevice());
  QObject::connect(process, &QProcess::errorOccurred, process, [process, doc](QProcess::ProcessError error) {
    if (error != QProcess::FailedToStart) return;
    show_help_window(doc);
    process->deleteLater();
  });
  QElapsedTimer running;
  running.start();
  QObject::connect(process, &QProcess::finished, process,
                   [process, doc, running](int code, QProcess::ExitStatus status) {
                     const bool failed = status != QProcess::NormalExit || code != 0;
                     if (failed && running.elapsed() < kBrowserStartMs) show_help_window(doc);
                     process->deleteLater();
                   });
  process->start();
  return true;
}

std::string QtPlatform::program_folder() const { return QCoreApplication::applicationDirPath().toStdString(); }

std::string QtPlatform::command_line() const { return joined_arguments(arguments_); }

bool QtPlatform::previous_instance() {
  // Asked once: from then on this process holds the selection (or another does).
  if (!previous_instance_)
    previous_instance_ = !x11::claim_instance(QFileInfo(QCoreApplication::applicationFilePath()).fileName().toStdString());
  return *previous_instance_;
}

bool QtPlatform::process_running(const std::string& executable_name) const {
  // Every program of the suite holds its instance selection while it runs
  // on this display: asking the X server is one round trip, where reading
  // every process of the machine took milliseconds.
  return x11::instance_running(executable_name);
}

std::string QtPlatform::desktop_folder() const {
  const char* home = std::getenv("HOME");
  const char* config = std::getenv("XDG_CONFIG_HOME");
  return desktop_folder_of(home ? home : "", config ? config : "");
}

bool QtPlatform::file_exists(const std::string& path, platform::FileKinds kinds) const {
  return file_exists_of_kind(path, kinds);
}

platform::LocalTime QtPlatform::now() const { return local_time_now(); }

std::int64_t QtPlatform::monotonic_ms() const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// ------------------------------------------------------------ pictures, sound

std::shared_ptr<platform::Picture> QtPlatform::load_picture(const std::string& path) {
  if (!file_exists_of_kind(path, platform::FileKinds::IncludeHiddenAndSystem)) return nullptr;
  const QString file = QString::fromStdString(path);
  // While it still decodes, the text machinery gets ready for the window's
  // first frame (fonts are found and loaded at the first caption drawn).
  if (auto ahead = take_decoded_ahead(file, [this] { warm_up_text(); })) return *ahead;
  const platform::SizePx screen = screen_size_px();
  return QtPicture::load(file, QSize(screen.width, screen.height));
}

void QtPlatform::warm_up_text() const {
  QImage scratch(16, 16, QImage::Format_RGB32);
  QPainter painter(&scratch);
  painter.setFont(to_qfont(platform::FontSpec{}, twips_per_pixel_x()));
  painter.drawText(QPoint(0, 12), QStringLiteral("打开 Open"));
}

std::string command_line_of(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return joined_arguments(args);
}

void decode_picture_ahead(const std::string& path) {
  if (path.empty() || !file_exists_of_kind(path, platform::FileKinds::NormalOnly)) return;
  const std::optional<x11::Rect> screen = x11::screen_of_display();
  decode_ahead(QString::fromStdString(path), screen ? QSize(screen->width, screen->height) : QSize());
}

std::unique_ptr<platform::Sound> QtPlatform::open_sound(const std::string& path) {
  return QtSound::open(QString::fromStdString(path));
}

// ------------------------------------------------------------ errors

void QtPlatform::report_unhandled_error(const std::string& what_utf8) {
  std::fprintf(stderr, "运行时错误：%s\n", what_utf8.c_str());
  if (end_on_unhandled_error_) {
    std::fflush(stderr);
    std::_Exit(kUnhandledErrorExitCode);
  }
}

}  // namespace platform_qt
