#pragma once
// The intrinsic controls of the form runtime.  A control is a plain object
// owned by its form (a member of the form class); its properties are twips in
// the container's scale, colours 0x00BBGGRR or 0x8000000n system colours.
// Property accessors carry the classic names: `Left()` reads, `Left(v)` writes.
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/display_list.h"
#include "runtime/pass_key.h"
#include "runtime/picture.h"

namespace runtime {

class Form;
class Session;
struct RenderContext;

using MouseHandler = std::function<void(int Button, int Shift, float X, float Y)>;
using EventHandler = std::function<void()>;

enum class Press { Down, Up };

// Classic MousePointer values the suite uses.
enum MousePointerValue : int {
  kPointerDefault = 0,
  kPointerArrow = 1,
  kPointerCross = 2,
  kPointerIBeam = 3,
  kPointerSizeAll = 5,   // four-headed arrow
  kPointerHourglass = 11,
  kPointerArrowQuestion = 14,
  kPointerCustom = 99,
};

class Control {
 public:
  Control(Form& owner, std::string name, int index = -1);
  virtual ~Control();
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  const std::string& Name() const { return name_; }
  int Index() const { return index_; }  // -1 when not a member of an array
  Form& Parent() const { return owner_; }

  // Position and size in twips, relative to the container's client area.
  double Left() const { return left_; }
  void Left(double v);
  double Top() const { return top_; }
  void Top(double v);
  double Width() const { return width_; }
  void Width(double v);
  double Height() const { return height_; }
  void Height(double v);
  void Move(double left, double top);
  void Move(double left, double top, double width, double height);

  bool Visible() const { return visible_; }
  void Visible(bool v);
  bool Enabled() const { return enabled_; }
  void Enabled(bool v);
  int MousePointer() const { return mouse_pointer_; }
  void MousePointer(int v) { mouse_pointer_ = v; }
  const std::string& MouseIcon() const { return mouse_icon_; }
  void MouseIcon(std::string path) { mouse_icon_ = std::move(path); }

  // The container (a frame or picture box); nullptr means the form itself.
  Control* Container() const { return container_; }
  void Container(Control& container);
  // 0: to the front of its layer; 1: to the back.
  void ZOrder(int position = 0);
  // Repaints the control's area now (everything in it, at once).
  void Refresh();

  // Event procedures, assigned by the form.  Coordinates are twips relative
  // to this control.
  MouseHandler OnMouseDown, OnMouseMove, OnMouseUp;
  EventHandler OnClick, OnDblClick;

  // ---- used by the form and the backends
  virtual bool is_windowed() const { return false; }  // paints above graphical controls
  virtual bool is_container() const { return false; }
  virtual bool takes_mouse() const { return true; }
  virtual bool takes_focus() const { return false; }
  // A quick second press makes a double click (DblClick instead of
  // MouseDown, and no Click) only on a control that handles DblClick; on
  // any other it is a press and a click like the first.
  virtual bool pairs_presses() const { return static_cast<bool>(OnDblClick); }
  // Bounds in twips relative to the container (lines override this).
  virtual void bounds_twips(double& l, double& t, double& w, double& h) const;
  virtual void render(RenderContext& ctx) const = 0;
  // Visible itself and through every container up to the form.
  bool effectively_visible() const;
  double abs_left() const;  // in the form's client area, twips
  double abs_top() const;
  std::uint64_t order() const { return order_; }
  void set_order(PassKey<Form>, std::uint64_t o) { order_ = o; }

  // ---- what the form tells its controls (each overrides what concerns it)
  // The form, which has its view, is about to push a changed look to it.
  virtual void before_form_pushes(PassKey<Form>) {}
  // The form's view has gone (unloaded), and every native window in it.
  virtual void form_view_gone(PassKey<Form>) {}
  // The left button went down (also the press of a double click) or up on
  // this control as the mouse target, before its mouse procedures run.
  virtual void left_button(PassKey<Form>, Press press) {}
  // A key went down or up while this enabled, shown control had the focus.
  virtual void key(PassKey<Form>, const platform::KeyEvent& event) {}

 protected:
  // Call before a change to how the control looks or where it is, so the
  // pixels it covered and will cover are repainted.
  void changing();
  // Opens the form's members for controls (see Form) to every kind of control.
  static PassKey<Control> form_key() { return {}; }

  Form& owner_;

 private:
  std::string name_;
  int index_;
  double left_ = 0, top_ = 0, width_ = 0, height_ = 0;
  bool visible_ = true;
  bool enabled_ = true;
  int mouse_pointer_ = 0;
  std::string mouse_icon_;
  Control* container_ = nullptr;
  std::uint64_t order_ = 0;
};

// Label: a caption painted in the container, transparent or opaque.
class Label : public Control {
 public:
  using Control::Control;
  const std::string& Caption() const { return caption_; }
  void Caption(const std::string& v);
  const platform::FontSpec& Font() const { return font_; }
  void Font(const platform::FontSpec& f);
  void FontName(const std::string& n);
  void FontSize(double pt);
  void FontBold(bool b);
  std::uint32_t ForeColor() const { return fore_; }
  void ForeColor(std::uint32_t c);
  std::uint32_t BackColor() const { return back_; }
  void BackColor(std::uint32_t c);
  int BackStyle() const { return back_style_; }  // 0 transparent, 1 opaque
  void BackStyle(int v);
  int Alignment() const { return alignment_; }  // 0 left, 1 right, 2 centre
  void Alignment(int v);
  bool WordWrap() const { return word_wrap_; }
  void WordWrap(bool v);
  void render(RenderContext& ctx) const override;

 private:
  std::string caption_;
  platform::FontSpec font_;
  std::uint32_t fore_ = 0x80000012;
  std::uint32_t back_ = 0x8000000F;
  int back_style_ = 1;
  int alignment_ = 0;
  bool word_wrap_ = true;
};

// Image: a picture; without Stretch it takes the picture's natural size.
class Image : public Control {
 public:
  using Control::Control;
  const StdPicture& Picture() const { return picture_; }
  void Picture(const StdPicture& p);
  bool Stretch() const { return stretch_; }
  void Stretch(bool v);
  void render(RenderContext& ctx) const override;

 private:
  StdPicture picture_;
  bool stretch_ = false;
};

// Shape: rectangle, square, oval, circle, rounded variants.
class Shape : public Control {
 public:
  using Control::Control;
  int ShapeType() const { return shape_; }  // 0 rect, 1 square, 2 oval, 3 circle, 4/5 rounded
  void ShapeType(int v);
  std::uint32_t BorderColor() const { return border_colour_; }
  void BorderColor(std::uint32_t c);
  int BorderWidth() const { return border_width_; }  // pixels
  void BorderWidth(int v);
  int BorderStyle() const { return border_style_; }  // 0 transparent, 1 solid, 2 dash, 3 dot...
  void BorderStyle(int v);
  int FillStyle() const { return fill_style_; }  // 0 solid, 1 transparent
  void FillStyle(int v);
  std::uint32_t FillColor() const { return fill_colour_; }
  void FillColor(std::uint32_t c);
  int BackStyle() const { return back_style_; }  // 0 transparent, 1 opaque
  void BackStyle(int v);
  std::uint32_t BackColor() const { return back_colour_; }
  void BackColor(std::uint32_t c);
  bool takes_mouse() const override { return false; }
  void render(RenderContext& ctx) const override;

 private:
  int shape_ = 0;
  std::uint32_t border_colour_ = 0x80000008;
  int border_width_ = 1;
  int border_style_ = 1;
  int fill_style_ = 1;
  std::uint32_t fill_colour_ = 0;
  int back_style_ = 0;
  std::uint32_t back_colour_ = 0x80000005;
};

// Line: from (X1, Y1) to (X2, Y2) in the container's scale.
class Line : public Control {
 public:
  using Control::Control;
  double X1() const { return x1_; }
  void X1(double v);
  double Y1() const { return y1_; }
  void Y1(double v);
  double X2() const { return x2_; }
  void X2(double v);
  double Y2() const { return y2_; }
  void Y2(double v);
  std::uint32_t BorderColor() const { return colour_; }
  void BorderColor(std::uint32_t c);
  int BorderWidth() const { return width_px_; }
  void BorderWidth(int v);
  int BorderStyle() const { return style_; }
  void BorderStyle(int v);
  bool takes_mouse() const override { return false; }
  void bounds_twips(double& l, double& t, double& w, double& h) const override;
  void render(RenderContext& ctx) const override;

 private:
  double x1_ = 0, y1_ = 0, x2_ = 0, y2_ = 0;
  std::uint32_t colour_ = 0x80000008;
  int width_px_ = 1;
  int style_ = 1;
};

// A windowed control: paints above the graphical ones of its container.
class WindowedControl : public Control {
 public:
  using Control::Control;
  bool is_windowed() const override { return true; }
  // Give this control the keyboard focus (the form shows it).
  void SetFocus();
  bool has_focus() const;
  const platform::FontSpec& Font() const { return font_; }
  void Font(const platform::FontSpec& f);
  void FontName(const std::string& n);
  void FontSize(double pt);
  void FontBold(bool b);

 protected:
  platform::FontSpec font_;
};

class CommandButton : public WindowedControl {
 public:
  using WindowedControl::WindowedControl;
  const std::string& Caption() const { return caption_; }
  void Caption(const std::string& v);
  std::uint32_t BackColor() const { return back_; }
  void BackColor(std::uint32_t c);
  bool takes_focus() const override { return true; }
  // A button has no double click: every press is a click.
  bool pairs_presses() const override { return false; }
  void render(RenderContext& ctx) const override;
  // Looks pressed while the left button is down on it, and takes the focus.
  void left_button(PassKey<Form>, Press press) override;
  // Focused, it is pressed from the keyboard as users and presenter remotes
  // expect: Space clicks when it comes up (looking pressed while down),
  // Return and keypad Enter click at once.  A held key clicks once.
  void key(PassKey<Form>, const platform::KeyEvent& event) override;

 private:
  std::string caption_;
  std::uint32_t back_ = 0x8000000F;
  bool pressed_ = false;
  bool space_down_ = false;
};

class TextBox : public WindowedControl {
 public:
  using WindowedControl::WindowedControl;
  const std::string& Text() const { return text_; }
  void Text(const std::string& v);
  std::uint32_t ForeColor() const { return fore_; }
  void ForeColor(std::uint32_t c);
  std::uint32_t BackColor() const { return back_; }
  void BackColor(std::uint32_t c);
  int BorderStyle() const { return border_; }
  void BorderStyle(int v);
  bool MultiLine() const { return multi_line_; }
  void MultiLine(bool v);
  int Alignment() const { return alignment_; }  // 0 left, 1 right, 2 centre
  void Alignment(int v);
  bool takes_focus() const override { return true; }
  void render(RenderContext& ctx) const override;

 private:
  std::string text_;
  std::uint32_t fore_ = 0x80000008;
  std::uint32_t back_ = 0x80000005;
  int border_ = 1;
  bool multi_line_ = false;
  int alignment_ = 0;
};

// Frame: a container with an optional caption and border.
class Frame : public WindowedControl {
 public:
  using WindowedControl::WindowedControl;
  const std::string& Caption() const { return caption_; }
  void Caption(const std::string& v);
  std::uint32_t BackColor() const { return back_; }
  void BackColor(std::uint32_t c);
  std::uint32_t ForeColor() const { return fore_; }
  void ForeColor(std::uint32_t c);
  int BorderStyle() const { return border_; }  // 0 none, 1 single
  void BorderStyle(int v);
  bool is_container() const override { return true; }
  void render(RenderContext& ctx) const override;

 private:
  std::string caption_;
  std::uint32_t back_ = 0x8000000F;
  std::uint32_t fore_ = 0x80000012;
  int border_ = 1;
};

// PictureBox: a container with a background picture.
class PictureBox : public WindowedControl {
 public:
  using WindowedControl::WindowedControl;
  const StdPicture& Picture() const { return picture_; }
  void Picture(const StdPicture& p);
  std::uint32_t BackColor() const { return back_; }
  void BackColor(std::uint32_t c);
  int BorderStyle() const { return border_; }
  void BorderStyle(int v);
  bool is_container() const override { return true; }
  void render(RenderContext& ctx) const override;
  // The native window of the box (made on first use, once the form has its
  // window); another program's window can be put into it.  0 before that.
  std::uintptr_t hWnd();
  // The native window follows the box's place and visibility.
  void before_form_pushes(PassKey<Form>) override;
  void form_view_gone(PassKey<Form>) override { child_ = 0; }
  ~PictureBox() override;

 private:
  StdPicture picture_;
  std::uint32_t back_ = 0x8000000F;
  int border_ = 1;
  std::uintptr_t child_ = 0;
  // The part of the box its containers let through, client px.
  platform::RectPx native_clip(const platform::RectPx& own) const;
  platform::RectPx child_rect_{};
  platform::RectPx child_clip_{};
  bool child_visible_ = true;
};

// Timer: fires OnTimer every Interval ms while Enabled and its form is loaded.
class Timer {
 public:
  Timer(Form& owner, std::string name);
  ~Timer();
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  const std::string& Name() const { return name_; }
  int Interval() const { return interval_ms_; }
  void Interval(int interval_ms);  // restarts the count when running
  bool Enabled() const { return enabled_; }
  void Enabled(bool v);
  EventHandler OnTimer;

  // Idle ticks.  `idle_ticks` tells, just before a tick, how many ticks
  // from that one on would change nothing at all: neither what is shown
  // nor the form's state nor anything asked of the system, apart from what
  // `pass_over(n)` does for n of them (a tick counter, say).  Those ticks
  // are passed over without running OnTimer and, where the platform tells
  // what could end the idleness (Platform::watch_activity), without waking
  // the program; every other tick comes at its own time.  Any event the
  // program handles, and any activity the platform tells, ends a rest:
  // `idle_ticks` is asked again at the next tick.  kIdleUntilWoken: idle
  // until then.
  static constexpr int kIdleUntilWoken = std::numeric_limits<int>::max();
  void PassOverIdleTicks(std::function<int()> idle_ticks, std::function<void(int)> pass_over = {});
  // For idle_ticks: the ticks, from the coming one on, that come before
  // `ms` from now.
  int TicksBefore(std::int64_t ms) const;
  // What idle_ticks answers now (0 without it), and the ticks passed over
  // so far: for tests and benchmarks.
  int IdleTicks() const { return idle_ticks_ ? idle_ticks_() : 0; }
  std::uint64_t ticks_passed_over() const { return passed_over_; }

  // ---- what its form and session tell it
  void form_loaded(PassKey<Form>);
  void form_unloaded(PassKey<Form>);
  // Something happened that may end a rest: the tick after now is asked
  // again.
  void wake(PassKey<Session>);

 private:
  void restart();
  void stop();
  void on_platform_tick();
  bool may_rest() const;
  void schedule(std::int64_t due_ms);

  Form& owner_;
  std::string name_;
  int interval_ms_ = 0;
  bool enabled_ = true;
  bool running_ = false;
  std::uint64_t timer_id_ = 0;
  std::function<int()> idle_ticks_;
  std::function<void(int)> pass_over_;
  // Where ticks fall (monotonic ms): the latest tick that ran or was looked
  // at, and the next one the platform has been told of.
  std::int64_t tick_ms_ = 0;
  std::int64_t due_ms_ = 0;
  bool resting_ = false;
  std::uint64_t passed_over_ = 0;
};

// Control array: `Shape1(0)` ... `Shape1(16)` as `Shape1[i]`.
template <class T>
class ControlArray {
 public:
  ControlArray(Form& owner, const std::string& name, int lower, int upper) : lower_(lower) {
    for (int i = lower; i <= upper; ++i) items_.push_back(std::make_unique<T>(owner, name, i));
  }
  T& operator[](int index);
  T& operator()(int index) { return (*this)[index]; }
  int LBound() const { return lower_; }
  int UBound() const { return lower_ + static_cast<int>(items_.size()) - 1; }
  int Count() const { return static_cast<int>(items_.size()); }
  template <class F>
  void for_each(F&& f) {
    for (auto& p : items_) f(*p);
  }

 private:
  int lower_;
  std::vector<std::unique_ptr<T>> items_;
};

[[noreturn]] void throw_subscript_out_of_range();

template <class T>
T& ControlArray<T>::operator[](int index) {
  const int i = index - lower_;
  if (i < 0 || i >= static_cast<int>(items_.size())) throw_subscript_out_of_range();
  return *items_[static_cast<std::size_t>(i)];
}

}  // namespace runtime
