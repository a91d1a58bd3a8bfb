#pragma once
// The native window of one form: a top-level window of the suite's class,
// painted from the retained display list with GDI, layered when the form
// asks for a key colour or an opacity.
#include <windows.h>

#include <string>
#include <vector>

#include "platform/platform.h"

namespace platform_win32 {

class Win32Platform;

// The window class every form's window has, registered once.
extern const wchar_t kFormWindowClass[];
void register_window_classes();

class Win32View : public platform::View {
 public:
  Win32View(Win32Platform& platform, const platform::ViewSpec& spec, platform::ViewEvents& events);
  ~Win32View() override;
  Win32View(const Win32View&) = delete;
  Win32View& operator=(const Win32View&) = delete;

  void set_geometry(const platform::RectPx& outer_px) override;
  platform::RectPx geometry() const override;
  platform::FrameExtentsPx frame_extents() const override;
  void set_visible(bool visible) override;
  void set_caption(const std::string& caption_utf8) override;
  void set_content(const platform::DisplayList& content, const std::vector<platform::RectPx>& damage) override;
  void draw_transient(const platform::DisplayList& items) override;
  void set_top_band(platform::TopBand band) override;
  void set_layered(const platform::Layered& params) override;
  void set_cursor(platform::Cursor cursor, const std::string& custom_icon_path) override;
  void activate() override;
  std::uintptr_t native_handle() const override { return reinterpret_cast<std::uintptr_t>(hwnd_); }
  std::uintptr_t create_child_window(const platform::RectPx& client_rect, const platform::RectPx& clip_rect) override;
  void set_child_geometry(std::uintptr_t child, const platform::RectPx& client_rect,
                          const platform::RectPx& clip_rect) override;
  void set_child_visible(std::uintptr_t child, bool visible) override;
  void destroy_child_window(std::uintptr_t child) override;

  // The window procedure's work for this view (from its first message on,
  // while the window is still being made).
  LRESULT handle(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

 private:
  void paint();
  void deliver_mouse(platform::MouseKind kind, int button, WPARAM wparam, LPARAM lparam);
  void deliver_geometry();
  HCURSOR cursor_handle() const;

  struct Child {
    HWND clip = nullptr;   // the part the containers let through
    HWND inner = nullptr;  // what is handed out; another program's window goes into it
  };

  Win32Platform& platform_;
  platform::ViewEvents& events_;
  platform::ViewSpec spec_;
  HWND hwnd_ = nullptr;
  DWORD style_ = 0, ex_style_ = 0;
  platform::DisplayList content_;
  platform::RectPx asked_{};  // the geometry we last asked for
  bool geometry_posted_ = false;
  bool own_full_damage_ = false;
  platform::Cursor cursor_ = platform::Cursor::Default;
  HCURSOR custom_cursor_ = nullptr;
  std::string custom_cursor_path_;
  HICON icon_big_ = nullptr, icon_small_ = nullptr;
  std::vector<Child> children_;
};

}  // namespace platform_win32
