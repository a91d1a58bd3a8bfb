#include "platform/win32/win32_view.h"

#include <windowsx.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "platform/win32/gdi_painter.h"
#include "platform/win32/wide.h"
#include "platform/win32/win32_picture.h"
#include "platform/win32/win32_platform.h"

namespace platform_win32 {

const wchar_t kFormWindowClass[] = L"ChalkwiseForm";
namespace {

const wchar_t kChildWindowClass[] = L"ChalkwiseChild";
// Geometry changes reach the runtime from the message loop, never from
// inside one of the view's own calls.
constexpr UINT kGeometryMessage = WM_APP + 1;

LRESULT CALLBACK form_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* view = reinterpret_cast<Win32View*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (view) return view->handle(hwnd, message, wparam, lparam);
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

// The host of another program's window: it paints nothing of its own.
LRESULT CALLBACK child_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_ERASEBKGND) return 1;
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

platform::RectPx from_rect(const RECT& r) { return {r.left, r.top, r.right - r.left, r.bottom - r.top}; }

int shift_bits() {
  int shift = 0;
  if (GetKeyState(VK_SHIFT) < 0) shift |= platform::kShift;
  if (GetKeyState(VK_CONTROL) < 0) shift |= platform::kCtrl;
  if (GetKeyState(VK_MENU) < 0) shift |= platform::kAlt;
  return shift;
}

int held_bits(WPARAM wparam) {
  int held = 0;
  if (wparam & MK_LBUTTON) held |= platform::kLeftButton;
  if (wparam & MK_RBUTTON) held |= platform::kRightButton;
  if (wparam & MK_MBUTTON) held |= platform::kMiddleButton;
  return held;
}

// "<path without extension>.hotspot" holds "x y"; the picture's centre
// otherwise.
void hotspot_for(const std::string& path, int w, int h, int& x, int& y) {
  x = w / 2;
  y = h / 2;
  const std::size_t dot = path.rfind('.');
  std::ifstream in(std::filesystem::path(widen_path((dot == std::string::npos ? path : path.substr(0, dot)) + ".hotspot")));
  int hx = 0, hy = 0;
  if (in >> hx >> hy) {
    x = hx;
    y = hy;
  }
}

}  // namespace

void register_window_classes() {
  static bool done = false;
  if (done) return;
  done = true;
  WNDCLASSEXW form{};
  form.cbSize = sizeof form;
  form.style = CS_DBLCLKS;
  form.lpfnWndProc = form_proc;
  form.hInstance = GetModuleHandleW(nullptr);
  form.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  form.lpszClassName = kFormWindowClass;
  RegisterClassExW(&form);
  WNDCLASSEXW child{};
  child.cbSize = sizeof child;
  child.lpfnWndProc = child_proc;
  child.hInstance = GetModuleHandleW(nullptr);
  child.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  child.lpszClassName = kChildWindowClass;
  RegisterClassExW(&child);
}

Win32View::Win32View(Win32Platform& platform, const platform::ViewSpec& spec, platform::ViewEvents& events)
    : platform_(platform), events_(events), spec_(spec) {
  register_window_classes();
  switch (spec.border) {
    case platform::Border::None: style_ = WS_POPUP; break;
    case platform::Border::Fixed: style_ = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX; break;
    case platform::Border::Sizable: style_ = WS_OVERLAPPEDWINDOW; break;
  }
  style_ |= WS_CLIPCHILDREN;
  if (spec.management == platform::WindowManagement::Bypass || !spec.show_in_taskbar) ex_style_ |= WS_EX_TOOLWINDOW;
  HWND made = CreateWindowExW(ex_style_, kFormWindowClass, widen(spec.caption).c_str(), style_, 0, 0, 1, 1, nullptr,
                              nullptr, GetModuleHandleW(nullptr), this);
  if (!hwnd_) hwnd_ = made;
  asked_ = geometry();
  if (!spec.icon_path.empty()) {
    if (auto picture = Win32Picture::load(spec.icon_path)) {
      icon_big_ = picture->make_icon(false, 0, 0);
      icon_small_ = picture->make_icon(false, 0, 0);
      SendMessageW(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon_big_));
      SendMessageW(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon_small_));
    }
  }
}

Win32View::~Win32View() {
  if (hwnd_) {
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
    DestroyWindow(hwnd_);
  }
  if (custom_cursor_) DestroyCursor(custom_cursor_);
  if (icon_big_) DestroyIcon(icon_big_);
  if (icon_small_) DestroyIcon(icon_small_);
}

void Win32View::set_geometry(const platform::RectPx& outer_px) {
  asked_ = outer_px;
  SetWindowPos(hwnd_, nullptr, outer_px.x, outer_px.y, std::max(0, outer_px.width), std::max(0, outer_px.height),
               SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
}

platform::RectPx Win32View::geometry() const {
  RECT r{};
  GetWindowRect(hwnd_, &r);
  return from_rect(r);
}

platform::FrameExtentsPx Win32View::frame_extents() const {
  RECT r{0, 0, 100, 100};
  AdjustWindowRectEx(&r, style_, FALSE, ex_style_);
  return {-r.left, -r.top, r.right - 100, r.bottom - 100};
}

void Win32View::set_visible(bool visible) {
  if (visible == (IsWindowVisible(hwnd_) != FALSE)) return;
  if (visible) {
    own_full_damage_ = true;  // the first paint after showing is ours
    ShowWindow(hwnd_, spec_.management == platform::WindowManagement::Bypass ? SW_SHOWNA : SW_SHOW);
  } else {
    ShowWindow(hwnd_, SW_HIDE);
  }
}

void Win32View::set_caption(const std::string& caption_utf8) {
  spec_.caption = caption_utf8;
  SetWindowTextW(hwnd_, widen(caption_utf8).c_str());
}

void Win32View::set_content(const platform::DisplayList& content, const std::vector<platform::RectPx>& damage) {
  content_ = content;
  RECT client{};
  GetClientRect(hwnd_, &client);
  for (const platform::RectPx& d : damage) {
    const RECT r{d.x, d.y, d.x + d.width, d.y + d.height};
    if (r.left <= 0 && r.top <= 0 && r.right >= client.right && r.bottom >= client.bottom) own_full_damage_ = true;
    InvalidateRect(hwnd_, &r, FALSE);
  }
}

void Win32View::draw_transient(const platform::DisplayList& items) {
  HDC dc = GetDC(hwnd_);
  RECT client{};
  GetClientRect(hwnd_, &client);
  paint_display_list(dc, items, client);
  ReleaseDC(hwnd_, dc);
}

void Win32View::set_top_band(platform::TopBand band) {
  SetWindowPos(hwnd_, band == platform::TopBand::Topmost ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void Win32View::set_layered(const platform::Layered& params) {
  const LONG_PTR ex = GetWindowLongPtrW(hwnd_, GWL_EXSTYLE);
  SetWindowLongPtrW(hwnd_, GWL_EXSTYLE, ex | WS_EX_LAYERED);
  ex_style_ = static_cast<DWORD>(ex | WS_EX_LAYERED);
  DWORD flags = 0;
  if (params.flags & platform::kColourKey) flags |= LWA_COLORKEY;
  if (params.flags & platform::kAlpha) flags |= LWA_ALPHA;
  const COLORREF key = RGB(params.key_colour & 0xFF, (params.key_colour >> 8) & 0xFF, (params.key_colour >> 16) & 0xFF);
  SetLayeredWindowAttributes(hwnd_, key, params.alpha, flags);
}

void Win32View::set_cursor(platform::Cursor cursor, const std::string& custom_icon_path) {
  cursor_ = cursor;
  if (cursor == platform::Cursor::Custom && custom_icon_path != custom_cursor_path_) {
    if (custom_cursor_) DestroyCursor(custom_cursor_);
    custom_cursor_ = nullptr;
    custom_cursor_path_ = custom_icon_path;
    if (auto picture = Win32Picture::load(custom_icon_path)) {
      int hx = 0, hy = 0;
      hotspot_for(custom_icon_path, picture->width_px(), picture->height_px(), hx, hy);
      custom_cursor_ = picture->make_icon(true, hx, hy);
    }
  }
  // The pointer changes at once when it is over the window.
  POINT p{};
  GetCursorPos(&p);
  if (WindowFromPoint(p) == hwnd_) SetCursor(cursor_handle());
}

HCURSOR Win32View::cursor_handle() const {
  const wchar_t* id = IDC_ARROW;
  switch (cursor_) {
    case platform::Cursor::Default:
    case platform::Cursor::Arrow: id = IDC_ARROW; break;
    case platform::Cursor::Cross: id = IDC_CROSS; break;
    case platform::Cursor::IBeam: id = IDC_IBEAM; break;
    case platform::Cursor::SizeAll: id = IDC_SIZEALL; break;
    case platform::Cursor::ArrowQuestion: id = IDC_HELP; break;
    case platform::Cursor::Wait: id = IDC_WAIT; break;
    case platform::Cursor::Custom:
      if (custom_cursor_) return custom_cursor_;
      break;
  }
  return LoadCursorW(nullptr, id);
}

void Win32View::activate() {
  SetForegroundWindow(hwnd_);
  SetFocus(hwnd_);
}

// ------------------------------------------------------------ child windows

std::uintptr_t Win32View::create_child_window(const platform::RectPx& client_rect, const platform::RectPx& clip_rect) {
  Child c;
  c.clip = CreateWindowExW(0, kChildWindowClass, L"", WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, 0, 0, 1, 1, hwnd_,
                           nullptr, GetModuleHandleW(nullptr), nullptr);
  c.inner = CreateWindowExW(0, kChildWindowClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 1, 1, c.clip,
                            nullptr, GetModuleHandleW(nullptr), nullptr);
  children_.push_back(c);
  const auto id = reinterpret_cast<std::uintptr_t>(c.inner);
  set_child_geometry(id, client_rect, clip_rect);
  ShowWindow(c.clip, SW_SHOWNA);
  return id;
}

void Win32View::set_child_geometry(std::uintptr_t child, const platform::RectPx& client_rect,
                                   const platform::RectPx& clip_rect) {
  for (const Child& c : children_) {
    if (reinterpret_cast<std::uintptr_t>(c.inner) != child) continue;
    // The clip window stands where the containers let the child through;
    // the child keeps its own place inside it.
    SetWindowPos(c.clip, nullptr, clip_rect.x, clip_rect.y, std::max(0, clip_rect.width),
                 std::max(0, clip_rect.height), SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowPos(c.inner, nullptr, client_rect.x - clip_rect.x, client_rect.y - clip_rect.y,
                 std::max(1, client_rect.width), std::max(1, client_rect.height), SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

void Win32View::set_child_visible(std::uintptr_t child, bool visible) {
  for (const Child& c : children_) {
    if (reinterpret_cast<std::uintptr_t>(c.inner) == child) ShowWindow(c.clip, visible ? SW_SHOWNA : SW_HIDE);
  }
}

void Win32View::destroy_child_window(std::uintptr_t child) {
  for (auto it = children_.begin(); it != children_.end(); ++it) {
    if (reinterpret_cast<std::uintptr_t>(it->inner) != child) continue;
    DestroyWindow(it->clip);
    children_.erase(it);
    return;
  }
}

// ------------------------------------------------------------ messages

void Win32View::paint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd_, &ps);
  RECT client{};
  GetClientRect(hwnd_, &client);
  const RECT area = ps.rcPaint;
  const int w = area.right - area.left, h = area.bottom - area.top;
  if (w > 0 && h > 0) {
    // Painted off screen and put up at once: no flicker, no half frame.
    HDC memory = CreateCompatibleDC(dc);
    HBITMAP canvas = CreateCompatibleBitmap(dc, w, h);
    HGDIOBJ old = SelectObject(memory, canvas);
    SetViewportOrgEx(memory, -area.left, -area.top, nullptr);
    paint_display_list(memory, content_, area);
    SetViewportOrgEx(memory, 0, 0, nullptr);
    BitBlt(dc, area.left, area.top, w, h, memory, 0, 0, SRCCOPY);
    SelectObject(memory, old);
    DeleteObject(canvas);
    DeleteDC(memory);
  }
  EndPaint(hwnd_, &ps);
  const bool whole = area.left <= 0 && area.top <= 0 && area.right >= client.right && area.bottom >= client.bottom;
  const bool ours = own_full_damage_;
  own_full_damage_ = false;
  // The system showed the whole window again: what was drawn on it and not
  // kept is gone.
  if (whole && !ours) events_.on_repainted();
}

void Win32View::deliver_mouse(platform::MouseKind kind, int button, WPARAM wparam, LPARAM lparam) {
  platform::MouseEvent e;
  e.kind = kind;
  e.button = button;
  e.buttons_held = held_bits(wparam);
  e.shift = shift_bits();
  e.x_px = GET_X_LPARAM(lparam);
  e.y_px = GET_Y_LPARAM(lparam);
  // Moves and the release of a press go to the window that was pressed,
  // wherever the pointer goes meanwhile.
  if (kind == platform::MouseKind::Down || kind == platform::MouseKind::DoubleClick) SetCapture(hwnd_);
  if (kind == platform::MouseKind::Up && e.buttons_held == 0 && GetCapture() == hwnd_) ReleaseCapture();
  events_.on_mouse(e);
}

void Win32View::deliver_geometry() {
  geometry_posted_ = false;
  const platform::RectPx now = geometry();
  if (now == asked_) return;
  asked_ = now;
  events_.on_geometry_changed(now);
}

LRESULT Win32View::handle(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  using platform::MouseKind;
  if (!hwnd_) hwnd_ = hwnd;
  switch (message) {
    case WM_PAINT:
      paint();
      return 0;
    case WM_ERASEBKGND:
      return 1;  // the display list paints every pixel
    case WM_SETCURSOR:
      if (LOWORD(lparam) == HTCLIENT) {
        SetCursor(cursor_handle());
        return TRUE;
      }
      break;
    case WM_MOUSEMOVE:
      deliver_mouse(MouseKind::Move, 0, wparam, lparam);
      return 0;
    case WM_LBUTTONDOWN:
      deliver_mouse(MouseKind::Down, platform::kLeftButton, wparam, lparam);
      return 0;
    case WM_RBUTTONDOWN:
      deliver_mouse(MouseKind::Down, platform::kRightButton, wparam, lparam);
      return 0;
    case WM_MBUTTONDOWN:
      deliver_mouse(MouseKind::Down, platform::kMiddleButton, wparam, lparam);
      return 0;
    case WM_LBUTTONDBLCLK:
      deliver_mouse(MouseKind::DoubleClick, platform::kLeftButton, wparam, lparam);
      return 0;
    case WM_RBUTTONDBLCLK:
      deliver_mouse(MouseKind::DoubleClick, platform::kRightButton, wparam, lparam);
      return 0;
    case WM_MBUTTONDBLCLK:
      deliver_mouse(MouseKind::DoubleClick, platform::kMiddleButton, wparam, lparam);
      return 0;
    case WM_LBUTTONUP:
      deliver_mouse(MouseKind::Up, platform::kLeftButton, wparam, lparam);
      return 0;
    case WM_RBUTTONUP:
      deliver_mouse(MouseKind::Up, platform::kRightButton, wparam, lparam);
      return 0;
    case WM_MBUTTONUP:
      deliver_mouse(MouseKind::Up, platform::kMiddleButton, wparam, lparam);
      return 0;
    case WM_KEYDOWN:
    case WM_KEYUP: {
      platform::KeyEvent e;
      e.kind = message == WM_KEYDOWN ? platform::KeyKind::Down : platform::KeyKind::Up;
      e.virtual_key = static_cast<int>(wparam);
      e.repeat = message == WM_KEYDOWN && (lparam & (1 << 30)) != 0;
      events_.on_key(e);
      return 0;
    }
    case WM_WINDOWPOSCHANGED: {
      const auto* pos = reinterpret_cast<const WINDOWPOS*>(lparam);
      if ((pos->flags & (SWP_NOMOVE | SWP_NOSIZE)) != (SWP_NOMOVE | SWP_NOSIZE) && !geometry_posted_) {
        geometry_posted_ = true;
        PostMessageW(hwnd_, kGeometryMessage, 0, 0);
      }
      return 0;
    }
    case kGeometryMessage:
      deliver_geometry();
      return 0;
    case WM_GETMINMAXINFO: {
      // The forms size themselves; the system's smallest frame is not theirs.
      auto* info = reinterpret_cast<MINMAXINFO*>(lparam);
      info->ptMinTrackSize = POINT{1, 1};
      return 0;
    }
    case WM_CLOSE:
      events_.on_close_requested();
      return 0;
    default:
      break;
  }
  return DefWindowProcW(hwnd_, message, wparam, lparam);
}

}  // namespace platform_win32
