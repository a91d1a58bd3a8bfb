#pragma once
// Drives the real roll-call window in real-window tests and the benchmark:
// finds it, presses its buttons, reads their state and its display boxes
// from the screen, and chooses a roster in the real file dialog by typing
// its path, as a teacher does.
#include <sys/types.h>
#include <unistd.h>

#include <cstdio>

#include <algorithm>
#include <optional>
#include <string>

#include "platform/qt/testing/x11_testkit.h"

namespace rollcall_driver {

using namespace x11_testkit;

inline constexpr const char* kCaption = "随机点名程序";
inline constexpr const char* kNoticeTitle = "随机点名程序提示：";
inline constexpr const char* kDialogTitle = "打开";

// The buttons, by their place in the window's client area (twips).
enum class Button { Roster = 360, Play = 1990, Draw = 3620, Leave = 5250 };
// The display boxes (Text1 .. Text3), by their top in the client area.
enum class Box { Number = 285, Name = 1160, Class = 2025 };

// The viewable window of `owner` (or of anyone when owner < 0) with this title.
inline std::optional<Window> window_titled(const std::string& title, pid_t owner = -1) {
  for (Window w : find_windows_by_title(title)) {
    if (!window_viewable(w)) continue;
    if (owner < 0) return w;
    for (Window o : find_windows_by_pid(owner))
      if (o == w) return w;
  }
  return std::nullopt;
}

// Writes the screen as a PPM file in the temporary folder; its path.
inline std::string save_screen(const Image& img) {
  const std::string path = "/tmp/rollcall-screen-" + std::to_string(::getpid()) + ".ppm";
  FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) return "(not saved)";
  std::fprintf(out, "P6\n%d %d\n255\n", img.width, img.height);
  for (std::uint32_t p : img.pixels) {
    const unsigned char rgb[3] = {static_cast<unsigned char>(p >> 16), static_cast<unsigned char>(p >> 8),
                                  static_cast<unsigned char>(p)};
    std::fwrite(rgb, 1, 3, out);
  }
  std::fclose(out);
  return path;
}

class RollCall {
 public:
  explicit RollCall(pid_t toolbar) : toolbar_(toolbar) {}

  std::optional<Window> window() const { return window_titled(kCaption, toolbar_); }
  bool shown(int deadline_ms = 10000) const {
    return wait_until([&] { return window().has_value(); }, deadline_ms);
  }
  bool gone(int deadline_ms = 10000) const {
    return wait_until([&] { return !window().has_value(); }, deadline_ms);
  }
  // The client area on the screen.
  std::optional<Rect> client() const {
    auto w = window();
    return w ? window_geometry(*w) : std::nullopt;
  }
  Rect button_rect(Button b) const {
    const Rect c = client().value_or(Rect{});
    return Rect{c.x + static_cast<int>(b) / 15, c.y + 3030 / 15, 1155 / 15, 360 / 15};
  }
  // The inside of a display box, within its sunken edge.
  Rect box_rect(Box b) const {
    const Rect c = client().value_or(Rect{});
    return Rect{c.x + (90 + 1440) / 15 + 4, c.y + (static_cast<int>(b) - 30) / 15 + 4, 4890 / 15 - 8, 720 / 15 - 8};
  }
  void press(Button b) const {
    const Rect r = button_rect(b);
    click(r.x + r.width / 2, r.y + r.height / 2);
  }
  // An enabled button has black caption text; a disabled one grey.
  bool enabled(Button b) const {
    Rect r = button_rect(b);
    r = Rect{r.x + 6, r.y + 6, r.width - 12, r.height - 12};  // inside the focus frame
    const Image img = grab_rect(r);
    int dark = 0;
    for (std::uint32_t p : img.pixels)
      if (((p >> 16) & 0xFF) < 60 && ((p >> 8) & 0xFF) < 60 && (p & 0xFF) < 60) ++dark;
    return dark > 10;
  }
  // "E" or "-" for 学生名单, 动态播放, 随机点名, 退出点名, read from the screen.
  std::string buttons() const {
    std::string s;
    for (Button b : {Button::Roster, Button::Play, Button::Draw, Button::Leave}) s += enabled(b) ? "E" : "-";
    return s;
  }
  bool buttons_become(const std::string& want, int deadline_ms = 10000) const {
    return wait_until([&] { return buttons() == want; }, deadline_ms);
  }
  Image box(Box b) const { return grab_rect(box_rect(b)); }

  // 学生名单, then the path typed into the real dialog's file name field and
  // Return.
  bool choose(const std::string& path) const {
    // Bound before the click that opens the dialog, so the toolkit knows
    // every key of the path when the field takes the first one.
    TextTyping typing(file_dialog_text(path));
    if (!typing.ok()) {
      failure_ = "too few spare keycodes for the path";
      return false;
    }
    // One press, one typing, one Return, each awaited; none is repeated,
    // so a lost click or key fails the test.
    press(Button::Roster);
    if (!wait_until([&] { return window_titled(kDialogTitle, toolbar_).has_value(); }, 10000)) {
      failure_ = "the file dialog did not open";
      return false;
    }
    dialog_above_ = false;
    if (auto dialog = window_titled(kDialogTitle, toolbar_); dialog && window()) {
      const auto order = stacking_order();
      const auto at = [&](Window w) { return std::find(order.begin(), order.end(), top_level_of(w)) - order.begin(); };
      dialog_above_ = at(*dialog) > at(*window());
    }
    if (!focus_window(*window_titled(kDialogTitle, toolbar_))) {
      failure_ = "the file dialog did not get the focus";
      return false;
    }
    typing.type();
    key_tap("Return");
    if (wait_until([&] { return !window_titled(kDialogTitle, toolbar_).has_value(); }, 10000)) return true;
    failure_ = "the file dialog stayed open, " + std::to_string(count_titled(kDialogTitle)) +
               " window(s) titled " + kDialogTitle + " (screen saved as " + save_screen(grab_screen()) + ")";
    return false;
  }

  // Why the last choose() failed.
  const std::string& failure() const { return failure_; }
  // Whether the dialog of the last choose() opened above the window.
  bool dialog_was_above() const { return dialog_above_; }
  // The texts of the notices answered so far, in order.
  const std::vector<std::string>& notices() const { return notices_; }
  bool notice_up() const { return window_titled(kNoticeTitle, toolbar_).has_value(); }

  // Answers the open notice of the roll call with OK (Return, once it has
  // the focus); that box only, so a notice that follows at once stays for
  // the next call.
  bool answer_notice(int deadline_ms = 10000) const {
    if (!wait_until([&] { return window_titled(kNoticeTitle, toolbar_).has_value(); }, deadline_ms)) return false;
    const Window box = *window_titled(kNoticeTitle, toolbar_);
    notices_.push_back(window_text_property(box, kMessageTextProperty).value_or("(no text)"));
    if (!focus_window(box, deadline_ms)) return false;
    key_tap("Return");
    return wait_until([&] { return !window_viewable(box); }, deadline_ms);
  }
  // Presses a button once it shows enabled, and waits for the buttons to
  // become `after`; the press is never repeated.
  bool press_when_enabled(Button b, const std::string& after, int deadline_ms = 10000) const {
    if (!wait_until([&] { return enabled(b); }, deadline_ms)) return false;
    press(b);
    return buttons_become(after, deadline_ms);
  }

 private:
  int count_titled(const std::string& title) const {
    int n = 0;
    for (Window w : find_windows_by_title(title))
      if (window_viewable(w)) ++n;
    return n;
  }

  pid_t toolbar_;
  mutable bool dialog_above_ = false;
  mutable std::vector<std::string> notices_;
  mutable std::string failure_;
};

}  // namespace rollcall_driver
