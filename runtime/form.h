#pragma once
// A form: one window with its controls, event procedures and state.  Derived
// classes declare their controls as members, set the design values in their
// constructor and override the Form_ procedures they handle.
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "runtime/control.h"
#include "runtime/datetime.h"
#include "runtime/msgbox.h"
#include "runtime/pass_key.h"
#include "runtime/picture.h"

namespace runtime {

class Session;
struct RenderContext;

// Scale codes of ScaleX / ScaleY.
enum ScaleUnit : int { kScaleUser = 0, kScaleTwips = 1, kScalePoints = 2, kScalePixels = 3, kScaleHimetric = 8 };

class Form : private platform::ViewEvents {
 public:
  Form(Session& session, std::string name);
  ~Form() override;
  Form(const Form&) = delete;
  Form& operator=(const Form&) = delete;

  const std::string& Name() const { return name_; }
  Session& session() const { return session_; }
  platform::Platform& platform() const;

  // ---- geometry: the outer window, twips, kept exactly as written; the
  // native window goes to the nearest whole pixels.
  double Left() const { return left_; }
  void Left(double v);
  double Top() const { return top_; }
  void Top(double v);
  double Width() const { return width_; }
  void Width(double v);   // runs Form_Resize before returning when the size changes
  double Height() const { return height_; }
  void Height(double v);  // likewise
  void Move(double left, double top);
  void Move(double left, double top, double width, double height);
  // The client area in twips.
  double ScaleWidth() const;
  double ScaleHeight() const;
  double ScaleX(double value, int from = kScaleTwips, int to = kScalePixels) const;
  double ScaleY(double value, int from = kScaleTwips, int to = kScalePixels) const;
  // Design only: the client size, from which Width and Height follow once the
  // frame is known.
  void ClientSize(double width_twips, double height_twips);

  // ---- look
  const std::string& Caption() const { return caption_; }
  void Caption(const std::string& v);
  std::uint32_t BackColor() const { return back_; }
  void BackColor(std::uint32_t c);
  std::uint32_t ForeColor() const { return fore_; }
  void ForeColor(std::uint32_t c) { fore_ = c; }
  const StdPicture& Picture() const { return picture_; }
  void Picture(const StdPicture& p);
  // 0 none, 1 fixed single, 2 sizable, 3 fixed dialog (design only).
  int BorderStyle() const { return border_style_; }
  void BorderStyle(int v) { border_style_ = v; }
  // Design only: placed exactly where asked, outside the window manager's rules.
  void BypassWindowManager(bool v) { bypass_wm_ = v; }
  bool BypassWindowManager() const { return bypass_wm_; }
  void ShowInTaskbar(bool v) { show_in_taskbar_ = v; }
  // Whether a click on the window takes the keyboard to it (before it loads).
  void TakesKeyboard(bool v) { takes_keyboard_ = v; }
  void Icon(const std::string& path) { icon_path_ = path; }
  int MousePointer() const { return mouse_pointer_; }
  void MousePointer(int v);
  const std::string& MouseIcon() const { return mouse_icon_; }
  void MouseIcon(const std::string& path) { mouse_icon_ = path; }

  bool Visible() const { return visible_; }
  void Visible(bool v);
  void Show() { Visible(true); }
  void Hide() { Visible(false); }
  bool Enabled() const { return enabled_; }
  void Enabled(bool v) { enabled_ = v; }
  void SetFocus();
  std::uintptr_t hWnd() const;

  // ---- drawing that is not retained (wiped by the next repaint under it)
  double CurrentX() const { return current_x_; }
  void CurrentX(double v) { current_x_ = v; }
  double CurrentY() const { return current_y_; }
  void CurrentY(double v) { current_y_ = v; }
  int DrawWidth() const { return draw_width_; }
  void DrawWidth(int px) { draw_width_ = px; }
  // Line -(x, y): from the current position to (x, y) in ForeColor.
  void LineTo(double x, double y);
  void Line(double x1, double y1, double x2, double y2, std::uint32_t colour);
  void Cls();
  void Refresh();

  // ---- taking back drawing that is not retained
  // The form keeps a record of its transient drawing since the client area
  // was last repainted whole or hidden: every line drawn, and every repaint
  // of changed content that wiped some of it, in order.  A mark is a place
  // in that record (taking one first pushes pending changes, so it stands
  // after everything done so far); marks only grow.
  std::uint64_t transient_mark();
  // Whether a line drawn between the two marks is still in the record.
  bool transient_drawn_between(std::uint64_t from, std::uint64_t to) const;
  // Takes back what was drawn and what was wiped between the two marks:
  // where that stretch reached, the client area is repainted and the rest
  // of the record drawn again in order, so every pixel is as if the stretch
  // had never happened.  Retained changes not yet shown (a control put
  // back) show with it.
  void take_back_transient(std::uint64_t from, std::uint64_t to);
  // The whole client area repainted and the record drawn again, taking
  // nothing back: after something that the runtime does not hear of (a box
  // over the window) may have wiped some of it.
  void redraw_transient();

  // ---- the window's place among others, see-through
  void SetTopBand(platform::TopBand band);
  void SetLayered(const platform::Layered& params);
  const platform::Layered& layered() const { return layered_; }

  // ---- runtime services, as a form's code uses them
  // `buttons` is a sum of MsgBoxStyle names; the box belongs to this form.
  int MsgBox(const std::string& prompt, int buttons = kMsgOkOnly, const std::string& title = "");
  // The file-open dialog, owned by this form: the chosen path, or "" when
  // cancelled.
  std::string ShowOpen(const std::string& title, const std::string& filter, const std::string& init_dir);
  void DoEvents();
  void End();
  DateTime Now() const;
  float Rnd();
  void Randomize();
  StdPicture LoadPicture(const std::string& path);
  // Unload this form (deferred freeing: the object stays valid until the
  // current event returns).
  void Unload();

  // ---- event procedures
  virtual void Form_Load() {}
  virtual void Form_Resize() {}
  virtual void Form_QueryUnload(int& Cancel, int UnloadMode) {}
  virtual void Form_Unload(int& Cancel) {}
  virtual void Form_Click() {}
  virtual void Form_DblClick() {}
  // A form whose Form_DblClick does something says so: only then does a
  // quick second press on the form itself make a double click.
  virtual bool Form_HasDblClick() const { return false; }
  virtual void Form_MouseDown(int Button, int Shift, float X, float Y) {}
  virtual void Form_MouseMove(int Button, int Shift, float X, float Y) {}
  virtual void Form_MouseUp(int Button, int Shift, float X, float Y) {}
  virtual void Form_Paint() {}

  // ---- state
  bool loaded() const { return loaded_; }
  // The native window, read-only (nullptr while not loaded).
  const platform::View* view() const { return view_.get(); }

  // ---- for the controls of this form (keys: controls hand theirs to their
  // subclasses), its timers, the session and the render context
  void register_control(PassKey<Control>, Control& c);
  void unregister_control(PassKey<Control>, Control& c);
  void bring_to_front(PassKey<Control>, Control& c);
  void send_to_back(PassKey<Control>, Control& c);
  // Marks a rectangle of the client area (twips, grown by extra_px on every
  // side) for repainting at the next push.
  void invalidate_twips(PassKey<Control>, double l, double t, double w, double h, int extra_px);
  void set_focus_control(PassKey<Control>, Control* c);
  Control* focus_control(PassKey<Control>) const { return focus_; }
  // The focused control `from` is being disabled or hidden: the focus goes
  // to the next control in design order that can take it (wrapping round),
  // or nowhere, as the classic runtime moves it.
  void move_focus_on(PassKey<Control>, Control& from);
  platform::RectPx to_px(PassKey<Control>, double l, double t, double w, double h) const { return to_px(l, t, w, h); }
  platform::RectPx to_px(PassKey<RenderContext>, double l, double t, double w, double h) const {
    return to_px(l, t, w, h);
  }
  platform::View* native_view(PassKey<Control>) const { return view_.get(); }
  const std::vector<Control*>& controls(PassKey<Control>) const { return controls_; }
  platform::View* native_view(PassKey<Session>) const { return view_.get(); }
  // Pushes pending changes to the view.
  void flush(PassKey<Control>) { flush(); }
  void flush(PassKey<Session>) { flush(); }
  void register_timer(PassKey<Timer>, Timer& t);
  void unregister_timer(PassKey<Timer>, Timer& t);

 private:
  template <class T>
  friend class FormRef;  // loads the form and hears of its unload

  void load_now();
  bool unload_now(int mode);
  void set_on_unload(std::function<void()> f) { on_unload_ = std::move(f); }
  void flush();
  void invalidate_twips(double l, double t, double w, double h, int extra_px);
  void invalidate_all();
  // Repaints `touched` (or all of the client area when it is to be
  // repainted whole anyway) and draws the record's part of it again.
  void replay_transient(platform::RectPx touched);
  enum class Activate { View, No };
  void set_focus_control(Control* c, Activate activate = Activate::View);
  platform::RectPx to_px(double l, double t, double w, double h) const;
  double tppx() const;
  double tppy() const;
  // Builds the retained look of the client area.
  platform::DisplayList build_display_list() const;
  Control* hit_test(double x_twips, double y_twips) const;
  void on_mouse(const platform::MouseEvent& e) override;
  void on_key(const platform::KeyEvent& e) override;
  void on_geometry_changed(const platform::RectPx& outer_px) override;
  void on_close_requested() override;
  void on_repainted() override;
  void apply_geometry();
  void size_changed(double old_w, double old_h);
  void update_cursor(Control* over);
  void render_children(const Control* container, RenderContext& ctx) const;
  Control* hit_children(const Control* container, double x, double y) const;
  platform::ViewSpec view_spec() const;

  Session& session_;
  std::string name_;
  // Twips exactly as written, never rounded to pixels (a toolbar that moves
  // 20 twips a step arrives where the arithmetic says); only the native
  // window is placed on whole pixels.
  double left_ = 0, top_ = 0, width_ = 4800, height_ = 3600;
  double client_w_design_ = -1, client_h_design_ = -1;
  platform::FrameExtentsPx frame_{};
  std::string caption_;
  std::uint32_t back_ = 0x8000000F;
  std::uint32_t fore_ = 0x80000012;
  StdPicture picture_;
  int border_style_ = 2;
  bool bypass_wm_ = false;
  bool show_in_taskbar_ = true;
  bool takes_keyboard_ = true;
  std::string icon_path_;
  int mouse_pointer_ = 0;
  std::string mouse_icon_;
  bool visible_ = false;
  bool enabled_ = true;
  double current_x_ = 0, current_y_ = 0;
  int draw_width_ = 1;
  platform::Layered layered_{};
  bool layered_set_ = false;

  bool loaded_ = false;
  std::unique_ptr<platform::View> view_;
  std::vector<Control*> controls_;
  std::vector<Timer*> timers_;
  std::uint64_t next_order_ = 1;
  Control* focus_ = nullptr;
  Control* capture_ = nullptr;
  bool capture_form_ = false;
  int buttons_held_ = 0;
  Control* pressed_button_ = nullptr;
  bool suppress_click_ = false;
  int cursor_shown_ = -1;
  std::string cursor_icon_shown_;
  bool dirty_ = true;
  bool geometry_dirty_ = false;
  std::vector<platform::RectPx> damage_;
  bool full_damage_ = true;
  std::function<void()> on_unload_;

  // The record of transient drawing (see transient_mark): a line, or the
  // rectangles a repaint wiped.
  struct TransientStep {
    std::uint64_t mark = 0;
    platform::LineItem line;
    std::vector<platform::RectPx> wiped;  // empty for a line
  };
  std::vector<TransientStep> transient_log_;
  std::uint64_t next_transient_mark_ = 0;
  bool replaying_transient_ = false;
};

// Hands an unloaded form to the session, which frees it once no event
// procedure of it can still be running.
void bury_form(Session& session, std::unique_ptr<Form> form);

// A form variable: referring to an unloaded form loads it, as the classic
// runtime does; Unload frees it once the current event has returned.
template <class T>
class FormRef {
 public:
  using Factory = std::function<std::unique_ptr<T>()>;
  explicit FormRef(Factory factory) : factory_(std::move(factory)) {}

  T& operator*() { return get(); }
  T* operator->() { return &get(); }
  T& get() {
    if (!form_) Load();
    return *form_;
  }
  bool Loaded() const { return form_ != nullptr && form_->loaded(); }
  T* if_loaded() const { return Loaded() ? form_.get() : nullptr; }
  // Loading a loaded form does nothing.
  void Load() {
    if (form_) return;
    form_ = factory_();
    T* f = form_.get();
    f->set_on_unload([this, f] { release(f); });
    f->load_now();
  }
  // Unloading a form that is not loaded does nothing.
  void Unload() {
    if (form_) form_->Unload();
  }

 private:
  void release(T* f) {
    if (form_.get() == f) {
      Session& s = f->session();
      bury_form(s, std::unique_ptr<Form>(form_.release()));
    }
  }
  Factory factory_;
  std::unique_ptr<T> form_;
};

}  // namespace runtime
