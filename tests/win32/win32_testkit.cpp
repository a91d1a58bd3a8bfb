#include "win32_testkit.h"

#include "platform/os/process.h"
#include "platform/win32/wide.h"

namespace win32_testkit {
namespace {

using platform_win32::narrow;
using platform_win32::widen;

void pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

std::wstring quoted(const std::wstring& arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) return arg;
  std::wstring out = L"\"";
  for (wchar_t c : arg) {
    if (c == L'"') out += L'\\';
    out += c;
  }
  return out + L"\"";
}

struct Search {
  std::wstring title;
  DWORD pid;
  const wchar_t* cls;
  HWND found;
};

BOOL CALLBACK match(HWND hwnd, LPARAM lparam) {
  auto* s = reinterpret_cast<Search*>(lparam);
  if (!IsWindowVisible(hwnd)) return TRUE;
  wchar_t buf[512] = {};
  GetWindowTextW(hwnd, buf, 512);
  if (s->title != buf) return TRUE;
  if (s->pid) {
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    if (pid != s->pid) return TRUE;
  }
  if (s->cls) {
    wchar_t cls[64] = {};
    GetClassNameW(hwnd, cls, 64);
    if (std::wstring(cls) != s->cls) return TRUE;
  }
  s->found = hwnd;
  return FALSE;
}

HWND find(const std::string& title, DWORD pid, const wchar_t* cls) {
  Search s{widen(title), pid, cls, nullptr};
  EnumWindows(match, reinterpret_cast<LPARAM>(&s));
  return s.found;
}

LRESULT CALLBACK focus_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    HBRUSH b = CreateSolidBrush(RGB(40, 120, 40));
    FillRect(dc, &ps.rcPaint, b);
    DeleteObject(b);
    EndPaint(hwnd, &ps);
    return 0;
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

}  // namespace

bool wait_until(const std::function<bool()>& done, int deadline_ms) {
  const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(deadline_ms);
  for (;;) {
    pump();
    if (done()) return true;
    if (GetTickCount64() >= end) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
  }
}

Program::Program(const std::string& path, const std::vector<std::string>& args) {
  std::wstring command = quoted(platform_win32::widen_path(path));
  for (const std::string& a : args) command += L" " + quoted(widen(a));
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (CreateProcessW(platform_win32::widen_path(path).c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                     nullptr, &si, &pi)) {
    CloseHandle(pi.hThread);
    process_ = pi.hProcess;
    pid_ = pi.dwProcessId;
  }
}

Program::~Program() {
  kill();
  if (process_) CloseHandle(process_);
}

std::optional<int> Program::wait(int deadline_ms) {
  if (!process_) return std::nullopt;
  bool ended = false;
  wait_until([&] { return ended = WaitForSingleObject(process_, 0) == WAIT_OBJECT_0; }, deadline_ms);
  if (!ended) return std::nullopt;
  DWORD code = 0;
  GetExitCodeProcess(process_, &code);
  return static_cast<int>(code);
}

void Program::kill() {
  if (process_ && WaitForSingleObject(process_, 0) != WAIT_OBJECT_0) {
    TerminateProcess(process_, 1);
    WaitForSingleObject(process_, 5000);
  }
}

std::string bin_dir() {
  const char* bin = std::getenv("SUITE_BIN_DIR");
  return bin ? bin : ".";
}

HWND find_window(const std::string& title, DWORD pid) { return find(title, pid, nullptr); }

std::optional<Rect> geometry(HWND window) {
  RECT r{};
  if (!window || !GetWindowRect(window, &r)) return std::nullopt;
  return Rect{r.left, r.top, r.right - r.left, r.bottom - r.top};
}

std::optional<Rect> client_geometry(HWND window) {
  RECT r{};
  if (!window || !GetClientRect(window, &r)) return std::nullopt;
  POINT origin{0, 0};
  ClientToScreen(window, &origin);
  return Rect{origin.x, origin.y, r.right, r.bottom};
}

Rgb Shot::at(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return {-1, -1, -1};
  const std::uint32_t v = pixels[static_cast<std::size_t>(y) * width + x];
  return {static_cast<int>((v >> 16) & 0xFF), static_cast<int>((v >> 8) & 0xFF), static_cast<int>(v & 0xFF)};
}

int Shot::count(const Rect& r, const Rgb& colour) const {
  int n = 0;
  for (int y = r.y; y < r.y + r.height; ++y)
    for (int x = r.x; x < r.x + r.width; ++x) n += at(x, y) == colour;
  return n;
}

Shot grab() {
  Shot shot;
  shot.width = GetSystemMetrics(SM_CXSCREEN);
  shot.height = GetSystemMetrics(SM_CYSCREEN);
  HDC screen = GetDC(nullptr);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = shot.width;
  info.bmiHeader.biHeight = -shot.height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HDC memory = CreateCompatibleDC(screen);
  HGDIOBJ old = SelectObject(memory, dib);
  BitBlt(memory, 0, 0, shot.width, shot.height, screen, 0, 0, SRCCOPY | CAPTUREBLT);
  GdiFlush();
  const auto* p = static_cast<const std::uint32_t*>(bits);
  shot.pixels.assign(p, p + static_cast<std::size_t>(shot.width) * shot.height);
  for (auto& v : shot.pixels) v &= 0xFFFFFF;
  SelectObject(memory, old);
  DeleteDC(memory);
  DeleteObject(dib);
  ReleaseDC(nullptr, screen);
  return shot;
}

void xdo(const std::vector<std::string>& args) {
  std::vector<std::string> argv{"/usr/bin/xdotool"};
  argv.insert(argv.end(), args.begin(), args.end());
  platform::os::run_and_wait(argv);
}

void mouse_move(int x, int y) { xdo({"mousemove", std::to_string(x), std::to_string(y)}); }
void click(int x, int y) { xdo({"mousemove", std::to_string(x), std::to_string(y), "click", "1"}); }
void key_tap(const std::string& keysym) { xdo({"key", keysym}); }

FocusWindow::FocusWindow(const Rect& where) : where_(where) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = focus_proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"ChalkwiseTestFocus";
  RegisterClassExW(&wc);
  // A framed window: the window manager gives it the focus when clicked.
  hwnd_ = CreateWindowExW(0, wc.lpszClassName, L"focus", WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE, where.x, where.y,
                          where.width, where.height, nullptr, nullptr, wc.hInstance, nullptr);
  pump();
}

FocusWindow::~FocusWindow() {
  if (hwnd_) DestroyWindow(hwnd_);
}

bool FocusWindow::take_focus() {
  RECT r{};
  GetWindowRect(hwnd_, &r);
  click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  return wait_until([&] { return GetForegroundWindow() == hwnd_; }, 5000);
}

HWND message_box(const std::string& title) { return find(title, 0, L"#32770"); }

namespace {

BOOL CALLBACK match_dialog(HWND hwnd, LPARAM lparam) {
  auto* s = reinterpret_cast<Search*>(lparam);
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  wchar_t cls[64] = {};
  GetClassNameW(hwnd, cls, 64);
  if (!IsWindowVisible(hwnd) || pid != s->pid || std::wstring(cls) != L"#32770") return TRUE;
  s->found = hwnd;
  return FALSE;
}

}  // namespace

HWND dialog_of(DWORD pid) {
  Search s{L"", pid, nullptr, nullptr};
  EnumWindows(match_dialog, reinterpret_cast<LPARAM>(&s));
  return s.found;
}

std::optional<std::string> message_box_text(const std::string& title) {
  HWND box = message_box(title);
  if (!box) return std::nullopt;
  // The box's text is its static control of id 0xFFFF.
  HWND text = GetDlgItem(box, 0xFFFF);
  if (!text) return std::nullopt;
  const int n = GetWindowTextLengthW(text);
  std::wstring buf(static_cast<std::size_t>(n) + 1, L'\0');
  GetWindowTextW(text, buf.data(), n + 1);
  buf.resize(static_cast<std::size_t>(n));
  return narrow(buf);
}

}  // namespace win32_testkit

namespace win32_testkit {

bool click_box_button(const std::string& title, int id) {
  HWND box = message_box(title);
  HWND button = box ? GetDlgItem(box, id) : nullptr;
  RECT r{};
  if (!button || !GetWindowRect(button, &r)) return false;
  click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  return true;
}

}  // namespace win32_testkit

namespace win32_testkit {
namespace {

BOOL CALLBACK match_child(HWND hwnd, LPARAM lparam) {
  auto* s = reinterpret_cast<Search*>(lparam);
  wchar_t cls[64] = {};
  GetClassNameW(hwnd, cls, 64);
  if (!IsWindowVisible(hwnd) || s->title != cls) return TRUE;
  s->found = hwnd;
  return FALSE;
}

}  // namespace

HWND child_of_class(HWND parent, const std::string& cls) {
  Search s{widen(cls), 0, nullptr, nullptr};
  EnumChildWindows(parent, match_child, reinterpret_cast<LPARAM>(&s));
  return s.found;
}

std::optional<std::string> window_text(HWND window) {
  DWORD_PTR length = 0;
  if (!window || !SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &length)) {
    return std::nullopt;
  }
  std::wstring buf(static_cast<std::size_t>(length) + 1, L'\0');
  DWORD_PTR copied = 0;
  if (!SendMessageTimeoutW(window, WM_GETTEXT, buf.size(), reinterpret_cast<LPARAM>(buf.data()), SMTO_ABORTIFHUNG,
                           5000, &copied)) {
    return std::nullopt;
  }
  buf.resize(static_cast<std::size_t>(copied));
  return narrow(buf);
}

void click_window(HWND window) {
  RECT r{};
  if (GetWindowRect(window, &r)) click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

}  // namespace win32_testkit
