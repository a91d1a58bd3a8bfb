#include "platform/win32/help_window.h"

#include <windows.h>

#include <string>

#include "platform/html_text.h"
#include "platform/win32/wide.h"

namespace platform_win32 {
namespace {

// The client area, as the Linux build's help window has it.
constexpr int kWidth = 760, kHeight = 560;
// A help document is a few pages; anything far larger is not one.
constexpr LONGLONG kMaxBytes = 8 << 20;
// The document's own colours: dark text on white.
constexpr COLORREF kText = RGB(0x22, 0x22, 0x33);

struct HelpWindow {
  HWND window = nullptr;
  HWND text = nullptr;
  HFONT font = nullptr;
};
HelpWindow g_help;

bool read_file(const std::wstring& path, std::string& bytes) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size{};
  bool ok = GetFileSizeEx(file, &size) && size.QuadPart <= kMaxBytes;
  if (ok) {
    bytes.assign(static_cast<std::size_t>(size.QuadPart), '\0');
    DWORD got = 0;
    ok = bytes.empty() ||
         (ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr) && got == bytes.size());
  }
  CloseHandle(file);
  return ok;
}

// The document's text with the line ends an edit control shows.
std::wstring shown_text(const std::string& html) {
  const std::wstring text = widen(platform::html_text(html));
  std::wstring out;
  out.reserve(text.size() + text.size() / 16);
  for (wchar_t c : text) {
    if (c == L'\n') out += L'\r';
    out += c;
  }
  return out;
}

LRESULT CALLBACK help_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_CREATE: {
      HINSTANCE instance = GetModuleHandleW(nullptr);
      g_help.text = CreateWindowExW(0, L"EDIT", L"",
                                    WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL,
                                    0, 0, kWidth, kHeight, hwnd, nullptr, instance, nullptr);
      // The face a Chinese desktop reads its own dialogs in; the Chinese
      // character set makes any system pick a face with the glyphs.
      g_help.font = CreateFontW(-16, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, GB2312_CHARSET, OUT_DEFAULT_PRECIS,
                                CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, L"Microsoft YaHei");
      if (!g_help.text) return -1;
      SendMessageW(g_help.text, WM_SETFONT, reinterpret_cast<WPARAM>(g_help.font), FALSE);
      SendMessageW(g_help.text, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(14, 14));
      SendMessageW(g_help.text, EM_SETLIMITTEXT, 0, 0);
      // Table cells are apart by tabs: a stop wide enough for a key's name.
      DWORD tab_dlu = 100;
      SendMessageW(g_help.text, EM_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&tab_dlu));
      return 0;
    }
    case WM_SIZE:
      if (g_help.text) MoveWindow(g_help.text, 0, 0, LOWORD(lparam), HIWORD(lparam), TRUE);
      return 0;
    case WM_SETFOCUS:
      if (g_help.text) SetFocus(g_help.text);
      return 0;
    case WM_CTLCOLORSTATIC:  // what a read-only edit control asks
      if (reinterpret_cast<HWND>(lparam) == g_help.text) {
        HDC dc = reinterpret_cast<HDC>(wparam);
        SetTextColor(dc, kText);
        SetBkColor(dc, RGB(255, 255, 255));
        return reinterpret_cast<LRESULT>(GetStockObject(WHITE_BRUSH));
      }
      break;
    case WM_DESTROY:
      // Closing it ends nothing but the window: the next help makes another.
      if (g_help.font) DeleteObject(g_help.font);
      g_help = HelpWindow{};
      return 0;
    default: break;
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

bool make_window() {
  static bool registered = false;
  HINSTANCE instance = GetModuleHandleW(nullptr);
  if (!registered) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = help_proc;
    wc.hInstance = instance;
    wc.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));  // the program's own, where it has one
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = kHelpWindowClass;
    if (!RegisterClassExW(&wc)) return false;
    registered = true;
  }
  RECT frame{0, 0, kWidth, kHeight};
  AdjustWindowRectEx(&frame, WS_OVERLAPPEDWINDOW, FALSE, 0);
  const int w = frame.right - frame.left, h = frame.bottom - frame.top;
  RECT work{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  const int x = work.left + (work.right - work.left - w) / 2, y = work.top + (work.bottom - work.top - h) / 2;
  // Owned by no form: it stays when the window it was asked from goes.
  g_help.window = CreateWindowExW(0, kHelpWindowClass, L"帮助信息", WS_OVERLAPPEDWINDOW, x, y, w, h, nullptr, nullptr,
                                  instance, nullptr);
  return g_help.window != nullptr;
}

}  // namespace

bool show_help_window(const std::wstring& path) {
  std::string html;
  if (!read_file(path, html)) return false;
  // One window for the program's life, kept until the user closes it.
  if (!g_help.window && !make_window()) return false;
  SetWindowTextW(g_help.text, shown_text(html).c_str());
  SendMessageW(g_help.text, EM_SETSEL, 0, 0);
  SendMessageW(g_help.text, EM_SCROLLCARET, 0, 0);
  ShowWindow(g_help.window, IsIconic(g_help.window) ? SW_RESTORE : SW_SHOW);
  SetForegroundWindow(g_help.window);
  return true;
}

}  // namespace platform_win32
