#include "platform/win32/win32_platform.h"

#include <windows.h>
// windows.h first: these need its types.
#include <commdlg.h>
#include <mmsystem.h>
#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/win32/help_window.h"
#include "platform/win32/wide.h"
#include "platform/win32/win32_picture.h"
#include "platform/win32/win32_view.h"

namespace platform_win32 {
namespace {

using platform::MessageButtons;
using platform::MessageIcon;
using platform::MessageResult;

const wchar_t kTimerWindowClass[] = L"ChalkwiseTimers";
constexpr UINT_PTR kTimerId = 1;

Win32Platform* g_platform = nullptr;

LRESULT CALLBACK timer_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_TIMER && wparam == kTimerId && g_platform) {
    g_platform->on_timer_message();
    return 0;
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

// Keys and mouse buttons as they happen anywhere on the desktop, so a poll
// sees a tap shorter than its interval.
LRESULT CALLBACK keyboard_hook(int code, WPARAM wparam, LPARAM lparam) {
  if (code == HC_ACTION && g_platform) {
    const auto* k = reinterpret_cast<const KBDLLHOOKSTRUCT*>(lparam);
    const bool down = wparam == WM_KEYDOWN || wparam == WM_SYSKEYDOWN;
    int vk = static_cast<int>(k->vkCode);
    // Left and right modifiers apart, whichever code the hook was given.
    const bool extended = (k->flags & LLKHF_EXTENDED) != 0;
    if (vk == VK_CONTROL) vk = extended ? VK_RCONTROL : VK_LCONTROL;
    if (vk == VK_MENU) vk = extended ? VK_RMENU : VK_LMENU;
    if (vk == VK_SHIFT) vk = k->scanCode == 0x36 ? VK_RSHIFT : VK_LSHIFT;
    g_platform->on_key_event(vk, down);
  }
  return CallNextHookEx(nullptr, code, wparam, lparam);
}

LRESULT CALLBACK mouse_hook(int code, WPARAM wparam, LPARAM lparam) {
  if (code == HC_ACTION && g_platform) {
    switch (wparam) {
      case WM_LBUTTONDOWN: g_platform->on_key_event(VK_LBUTTON, true); break;
      case WM_LBUTTONUP: g_platform->on_key_event(VK_LBUTTON, false); break;
      case WM_RBUTTONDOWN: g_platform->on_key_event(VK_RBUTTON, true); break;
      case WM_RBUTTONUP: g_platform->on_key_event(VK_RBUTTON, false); break;
      case WM_MBUTTONDOWN: g_platform->on_key_event(VK_MBUTTON, true); break;
      case WM_MBUTTONUP: g_platform->on_key_event(VK_MBUTTON, false); break;
      default: break;
    }
  }
  return CallNextHookEx(nullptr, code, wparam, lparam);
}

// One argument as CommandLineToArgvW (and the C runtime) reads it back.
std::wstring quoted(const std::wstring& arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) return arg;
  std::wstring out = L"\"";
  for (std::size_t i = 0;; ++i) {
    std::size_t backslashes = 0;
    while (i < arg.size() && arg[i] == L'\\') {
      ++i;
      ++backslashes;
    }
    if (i == arg.size()) {
      out.append(backslashes * 2, L'\\');
      break;
    }
    out.append(arg[i] == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    out.push_back(arg[i]);
  }
  out.push_back(L'"');
  return out;
}

std::string lower_name(std::string name) {
  for (char& c : name) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  if (name.size() > 4 && name.compare(name.size() - 4, 4, ".exe") == 0) name.resize(name.size() - 4);
  return name;
}

UINT box_flags(const platform::MessageBoxRequest& r) {
  UINT flags = 0;
  switch (r.buttons) {
    case MessageButtons::Ok: flags |= MB_OK; break;
    case MessageButtons::OkCancel: flags |= MB_OKCANCEL; break;
    case MessageButtons::AbortRetryIgnore: flags |= MB_ABORTRETRYIGNORE; break;
    case MessageButtons::YesNoCancel: flags |= MB_YESNOCANCEL; break;
    case MessageButtons::YesNo: flags |= MB_YESNO; break;
    case MessageButtons::RetryCancel: flags |= MB_RETRYCANCEL; break;
  }
  switch (r.icon) {
    case MessageIcon::None: break;
    case MessageIcon::Critical: flags |= MB_ICONHAND; break;
    case MessageIcon::Question: flags |= MB_ICONQUESTION; break;
    case MessageIcon::Exclamation: flags |= MB_ICONEXCLAMATION; break;
    case MessageIcon::Information: flags |= MB_ICONASTERISK; break;
  }
  const std::vector<MessageResult> answers = platform::answers_of(r.buttons);
  const auto at = std::find(answers.begin(), answers.end(), r.default_answer);
  const std::size_t index = at == answers.end() ? 0 : static_cast<std::size_t>(at - answers.begin());
  if (index == 1) flags |= MB_DEFBUTTON2;
  if (index == 2) flags |= MB_DEFBUTTON3;
  if (r.modality == platform::Modality::System) flags |= MB_SYSTEMMODAL | MB_SETFOREGROUND;
  return flags;
}

}  // namespace

// Open boxes and dialogs, so views know one is there.
class ModalScope {
 public:
  explicit ModalScope(Win32Platform& p) : p_(p) { ++p_.modal_depth_; }
  ~ModalScope() { --p_.modal_depth_; }
  ModalScope(const ModalScope&) = delete;
  ModalScope& operator=(const ModalScope&) = delete;

 private:
  Win32Platform& p_;
};

Win32Platform::Win32Platform() {
  g_platform = this;
  // Our own pixels: the forms are laid out in pixels of a 96-dpi screen,
  // and the system must not stretch them.
  SetProcessDPIAware();
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  // Timers to the millisecond where the system allows it (the slide-in
  // steps every 10 ms).
  timeBeginPeriod(1);
  register_window_classes();
  WNDCLASSEXW timers{};
  timers.cbSize = sizeof timers;
  timers.lpfnWndProc = timer_proc;
  timers.hInstance = GetModuleHandleW(nullptr);
  timers.lpszClassName = kTimerWindowClass;
  RegisterClassExW(&timers);
  timer_window_ = CreateWindowExW(0, kTimerWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
  LARGE_INTEGER frequency{}, now{};
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&now);
  ticks_per_ms_ = static_cast<double>(frequency.QuadPart) / 1000.0;
  start_ticks_ = now.QuadPart;
  HDC screen = GetDC(nullptr);
  dpi_x_ = GetDeviceCaps(screen, LOGPIXELSX);
  dpi_y_ = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  // What is down already counts as down, not as pressed.
  for (int vk = 1; vk < 256; ++vk) keys_.set_down(static_cast<std::size_t>(vk), (GetAsyncKeyState(vk) & 0x8000) != 0);
  keyboard_hook_ = SetWindowsHookExW(WH_KEYBOARD_LL, keyboard_hook, GetModuleHandleW(nullptr), 0);
  mouse_hook_ = SetWindowsHookExW(WH_MOUSE_LL, mouse_hook, GetModuleHandleW(nullptr), 0);
  wchar_t flag[8] = {};
  end_on_unhandled_error_ = GetEnvironmentVariableW(L"CHALKWISE_END_ON_UNHANDLED_ERROR", flag, 8) > 0 &&
                            flag[0] == L'1';
}

Win32Platform::~Win32Platform() {
  if (keyboard_hook_) UnhookWindowsHookEx(static_cast<HHOOK>(keyboard_hook_));
  if (mouse_hook_) UnhookWindowsHookEx(static_cast<HHOOK>(mouse_hook_));
  if (timer_window_) DestroyWindow(static_cast<HWND>(timer_window_));
  if (instance_mutex_) CloseHandle(instance_mutex_);
  timeEndPeriod(1);
  CoUninitialize();
  g_platform = nullptr;
}

// ---------------------------------------------------------------- screen, input

platform::SizePx Win32Platform::screen_size_px() const {
  return {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

namespace {

BOOL CALLBACK update_window(HWND hwnd, LPARAM) {
  UpdateWindow(hwnd);
  return TRUE;
}

}  // namespace

std::optional<platform::ScreenPixels> Win32Platform::capture_screen_px() {
  // Our windows paint what they were last given first.
  EnumThreadWindows(GetCurrentThreadId(), update_window, 0);
  GdiFlush();
  const platform::SizePx size = screen_size_px();
  if (size.width <= 0 || size.height <= 0) return std::nullopt;
  HDC screen = GetDC(nullptr);
  if (!screen) return std::nullopt;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = size.width;
  info.bmiHeader.biHeight = -size.height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  std::optional<platform::ScreenPixels> shot;
  if (dib) {
    HDC memory = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(memory, dib);
    if (BitBlt(memory, 0, 0, size.width, size.height, screen, 0, 0, SRCCOPY | CAPTUREBLT)) {
      GdiFlush();
      platform::ScreenPixels out;
      out.width_px = size.width;
      out.height_px = size.height;
      out.pixels.resize(static_cast<std::size_t>(size.width) * size.height);
      const auto* bgra = static_cast<const std::uint32_t*>(bits);
      // 0x00RRGGBB in the DIB to 0x00BBGGRR.
      for (std::size_t i = 0; i < out.pixels.size(); ++i) {
        const std::uint32_t v = bgra[i];
        out.pixels[i] = ((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF);
      }
      shot = std::move(out);
    }
    SelectObject(memory, old);
    DeleteDC(memory);
    DeleteObject(dib);
  }
  ReleaseDC(nullptr, screen);
  return shot;
}

double Win32Platform::twips_per_pixel_x() const { return 1440.0 / dpi_x_; }
double Win32Platform::twips_per_pixel_y() const { return 1440.0 / dpi_y_; }

platform::PointPx Win32Platform::cursor_pos_px() const {
  POINT p{};
  GetCursorPos(&p);
  return {p.x, p.y};
}

bool Win32Platform::key_down(int virtual_key) const {
  if (virtual_key <= 0 || virtual_key >= 256) return false;
  const auto code = static_cast<std::size_t>(virtual_key);
  // Whether it is down now is the system's own state; the hook tells the
  // presses between two polls.  Neither alone will do: the system skips
  // the hook of a thread that is busy for a moment (a release never
  // seen would hold the key down for good), and Wine's state lags the
  // hook by a moment either way (so a poll right after a release may
  // still find the key down, and the next one finds it up).
  keys_.set_down(code, (GetAsyncKeyState(virtual_key) & 0x8000) != 0);
  return keys_.ask(code, monotonic_ms());
}

std::uint64_t Win32Platform::key_presses(int virtual_key) const {
  if (virtual_key <= 0 || virtual_key >= 256) return 0;
  return keys_.presses(static_cast<std::size_t>(virtual_key));
}

void Win32Platform::on_key_event(int virtual_key, bool down) {
  if (virtual_key <= 0 || virtual_key >= 256) return;
  ++input_events_seen_;
  if (down) {
    keys_.press(static_cast<std::size_t>(virtual_key), monotonic_ms());
  } else {
    keys_.release(static_cast<std::size_t>(virtual_key));
  }
}

std::unique_ptr<platform::View> Win32Platform::create_view(const platform::ViewSpec& view_spec,
                                                           platform::ViewEvents& events) {
  return std::make_unique<Win32View>(*this, view_spec, events);
}

// ---------------------------------------------------------------- timers

// One system timer on a window of our own, set for the earliest due timer:
// its messages arrive in every message loop, the boxes' and dialogs'
// included, and each of our timers fires only once its interval has passed.
Win32Platform::TimerId Win32Platform::start_timer(int interval_ms, std::function<void()> on_tick) {
  const TimerId id = next_timer_++;
  timers_[id] = TimerEntry{std::max(1, interval_ms), monotonic_ms() + std::max(1, interval_ms), std::move(on_tick)};
  schedule_timer_message();
  return id;
}

void Win32Platform::stop_timer(TimerId id) {
  timers_.erase(id);
  if (!firing_) schedule_timer_message();
}

void Win32Platform::schedule_timer_message() {
  HWND window = static_cast<HWND>(timer_window_);
  if (timers_.empty()) {
    KillTimer(window, kTimerId);
    return;
  }
  std::int64_t due = timers_.begin()->second.due_ms;
  for (const auto& [id, t] : timers_) due = std::min(due, t.due_ms);
  const std::int64_t wait = std::max<std::int64_t>(USER_TIMER_MINIMUM, due - monotonic_ms());
  SetTimer(window, kTimerId, static_cast<UINT>(std::min<std::int64_t>(wait, 0x7FFFFFFF)), nullptr);
}

void Win32Platform::on_timer_message() { fire_due_timers(); }

void Win32Platform::fire_due_timers() {
  if (firing_) return;
  firing_ = true;
  for (;;) {
    const std::int64_t now = monotonic_ms();
    TimerId next = 0;
    std::int64_t earliest = 0;
    for (const auto& [id, t] : timers_) {
      if (t.due_ms <= now && (next == 0 || t.due_ms < earliest)) {
        next = id;
        earliest = t.due_ms;
      }
    }
    if (next == 0) break;
    TimerEntry& entry = timers_[next];
    entry.due_ms = now + entry.interval_ms;
    std::function<void()> tick = entry.on_tick;  // the timer may stop itself
    // A tick that opens a box or pumps events must not hold the others up.
    firing_ = false;
    tick();
    firing_ = true;
  }
  firing_ = false;
  schedule_timer_message();
}

// ---------------------------------------------------------------- event loop

void Win32Platform::process_pending_events() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));  // for the loop that runs the program
      break;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  fire_due_timers();
}

int Win32Platform::run_event_loop() {
  MSG msg;
  for (;;) {
    const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got == 0) return static_cast<int>(msg.wParam);
    if (got < 0) return 1;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

void Win32Platform::quit(int exit_code) { PostQuitMessage(exit_code); }

// ---------------------------------------------------------------- boxes and dialogs

platform::MessageResult Win32Platform::message_box(const platform::MessageBoxRequest& request) {
  ModalScope modal(*this);
  HWND owner = request.owner ? reinterpret_cast<HWND>(request.owner->native_handle()) : nullptr;
  const int answer = MessageBoxW(owner, widen(request.text).c_str(), widen(request.title).c_str(), box_flags(request));
  switch (answer) {
    case IDOK: return MessageResult::Ok;
    case IDCANCEL: return MessageResult::Cancel;
    case IDABORT: return MessageResult::Abort;
    case IDRETRY: return MessageResult::Retry;
    case IDIGNORE: return MessageResult::Ignore;
    case IDYES: return MessageResult::Yes;
    case IDNO: return MessageResult::No;
    default: return platform::close_answer(request.buttons);
  }
}

std::optional<std::string> Win32Platform::open_file_dialog(const platform::OpenFileRequest& request) {
  ModalScope modal(*this);
  // "description|patterns|..." to the dialog's list of pairs ended by two
  // nulls.
  std::wstring filter = widen(request.filter);
  for (wchar_t& c : filter) {
    if (c == L'|') c = L'\0';
  }
  filter.push_back(L'\0');
  filter.push_back(L'\0');
  std::wstring file(32768, L'\0');
  const std::wstring title = widen(request.title);
  const std::wstring dir = widen_path(request.init_dir);
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  // Owned by the window it was opened from (our active one when none is
  // named): an owned window always stands above its owner, a topmost one
  // included.
  ofn.hwndOwner = request.owner ? reinterpret_cast<HWND>(request.owner->native_handle()) : GetActiveWindow();
  ofn.lpstrFilter = request.filter.empty() ? nullptr : filter.c_str();
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = file.data();
  ofn.nMaxFile = static_cast<DWORD>(file.size());
  ofn.lpstrTitle = title.empty() ? nullptr : title.c_str();
  ofn.lpstrInitialDir = dir.empty() ? nullptr : dir.c_str();
  ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_EXPLORER;
  if (!GetOpenFileNameW(&ofn)) return std::nullopt;
  return narrow(file.c_str());
}

// ---------------------------------------------------------------- programs and files

bool Win32Platform::start_program(const std::string& path, const std::vector<std::string>& args) {
  std::wstring program = widen_path(path);
  // The suite names its programs without the system's ending for them.
  if (GetFileAttributesW(program.c_str()) == INVALID_FILE_ATTRIBUTES &&
      GetFileAttributesW((program + L".exe").c_str()) != INVALID_FILE_ATTRIBUTES) {
    program += L".exe";
  }
  std::wstring command = quoted(program);
  for (const std::string& a : args) command += L" " + quoted(widen(a));
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESHOWWINDOW;
  si.wShowWindow = SW_SHOWNORMAL;
  PROCESS_INFORMATION pi{};
  // The program's own path, never a search: nothing of the same name
  // elsewhere is started instead.
  if (!CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    return false;
  }
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return true;
}

bool Win32Platform::show_help(const std::string& path) {
  const std::wstring file = widen_path(path);
  const DWORD attributes = GetFileAttributesW(file.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
  // The desktop's own viewer for the document's type; where the system has
  // none (no browser, the type's program removed) our own window, and no
  // box of the system's asking which program to use.
  SHELLEXECUTEINFOW run{};
  run.cbSize = sizeof run;
  run.fMask = SEE_MASK_FLAG_NO_UI;
  run.lpVerb = L"open";
  run.lpFile = file.c_str();
  run.nShow = SW_SHOWNORMAL;
  if (ShellExecuteExW(&run)) return true;
  return show_help_window(file);
}

std::string Win32Platform::program_folder() const {
  std::wstring buf(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    if (n < buf.size()) {
      buf.resize(n);
      break;
    }
    buf.resize(buf.size() * 2);
  }
  const auto slash = buf.find_last_of(L"\\/");
  return narrow(slash == std::wstring::npos ? buf : buf.substr(0, slash));
}

// What follows the program's name on the command line, as it was typed.
std::string Win32Platform::command_line() const {
  const wchar_t* p = GetCommandLineW();
  if (*p == L'"') {
    ++p;
    while (*p && *p != L'"') ++p;
    if (*p) ++p;
  } else {
    while (*p && *p != L' ' && *p != L'\t') ++p;
  }
  while (*p == L' ' || *p == L'\t') ++p;
  // Explorer, a dropped file and most launchers quote a path with blanks.
  // A Windows path can never hold a quote, so quotes around the whole rest
  // can only be that wrapping: the viewers get the path itself.
  std::wstring rest(p);
  const auto last = rest.find_last_not_of(L" \t");
  if (last != std::wstring::npos && last >= 1 && rest.front() == L'"' && rest[last] == L'"' &&
      rest.find(L'"', 1) == last)
    return narrow(rest.substr(1, last - 1));
  return narrow(rest);
}

// A named mark per program and logged-in user's session, held while the
// program runs.
std::wstring Win32Platform::instance_mark(const std::string& executable_name) {
  return L"Local\\Chalkwise." + widen(lower_name(executable_name));
}

bool Win32Platform::previous_instance() {
  if (previous_instance_) return *previous_instance_;
  std::wstring exe(MAX_PATH, L'\0');
  const DWORD n = GetModuleFileNameW(nullptr, exe.data(), static_cast<DWORD>(exe.size()));
  exe.resize(n);
  const auto slash = exe.find_last_of(L"\\/");
  const std::string name = narrow(slash == std::wstring::npos ? exe : exe.substr(slash + 1));
  instance_mutex_ = CreateMutexW(nullptr, FALSE, instance_mark(name).c_str());
  previous_instance_ = instance_mutex_ && GetLastError() == ERROR_ALREADY_EXISTS;
  return *previous_instance_;
}

bool Win32Platform::process_running(const std::string& executable_name) const {
  HANDLE mark = OpenMutexW(SYNCHRONIZE, FALSE, instance_mark(executable_name).c_str());
  if (!mark) return false;
  CloseHandle(mark);
  return true;
}

std::string Win32Platform::desktop_folder() const {
  PWSTR path = nullptr;
  std::string out;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Desktop, 0, nullptr, &path))) out = narrow(path);
  if (path) CoTaskMemFree(path);
  return out;
}

bool Win32Platform::file_exists(const std::string& path, platform::FileKinds kinds) const {
  if (path.empty()) return false;
  const DWORD attrs = GetFileAttributesW(widen_path(path).c_str());
  if (attrs == INVALID_FILE_ATTRIBUTES || (attrs & FILE_ATTRIBUTE_DIRECTORY)) return false;
  if (kinds == platform::FileKinds::NormalOnly && (attrs & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM))) {
    return false;
  }
  return true;
}

// ---------------------------------------------------------------- time

platform::LocalTime Win32Platform::now() const {
  SYSTEMTIME t{};
  GetLocalTime(&t);
  return {t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds};
}

std::int64_t Win32Platform::monotonic_ms() const {
  LARGE_INTEGER now{};
  QueryPerformanceCounter(&now);
  return static_cast<std::int64_t>(static_cast<double>(now.QuadPart - start_ticks_) / ticks_per_ms_);
}

// ---------------------------------------------------------------- pictures, sound, errors

std::shared_ptr<platform::Picture> Win32Platform::load_picture(const std::string& path) {
  return Win32Picture::load(path);
}

namespace {

// The wave file through the system's sound player; one at a time.
class Win32Sound : public platform::Sound {
 public:
  explicit Win32Sound(std::wstring path) : path_(std::move(path)) {}
  ~Win32Sound() override { stop(); }
  void play() override { PlaySoundW(path_.c_str(), nullptr, SND_FILENAME | SND_ASYNC | SND_NODEFAULT); }
  void stop() override { PlaySoundW(nullptr, nullptr, 0); }

 private:
  std::wstring path_;
};

}  // namespace

std::unique_ptr<platform::Sound> Win32Platform::open_sound(const std::string& path) {
  const std::wstring wide = widen_path(path);
  if (waveOutGetNumDevs() == 0) return nullptr;
  const DWORD attrs = GetFileAttributesW(wide.c_str());
  if (attrs == INVALID_FILE_ATTRIBUTES || (attrs & FILE_ATTRIBUTE_DIRECTORY)) return nullptr;
  return std::make_unique<Win32Sound>(wide);
}

void Win32Platform::report_unhandled_error(const std::string& what_utf8) {
  std::fprintf(stderr, "%s\n", what_utf8.c_str());
  std::fflush(stderr);
  if (end_on_unhandled_error_) ExitProcess(70);
}

}  // namespace platform_win32
