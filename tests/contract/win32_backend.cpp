// The contract on the Windows backend, under Wine on a private X display:
// keys are sent to that display's server as a user's would be (xdotool,
// the host's program), windows are read back through the Win32 API.
#include <windows.h>

#include "backend.h"
#include "platform/os/process.h"
#include "platform/win32/wide.h"
#include "platform/win32/win32_platform.h"

namespace contract {
namespace {

class Win32Backend : public Backend {
 public:
  platform::Platform& platform() override { return win32_; }
  void let_time_pass(int ms) override {
    const auto end = win32_.monotonic_ms() + ms;
    while (win32_.monotonic_ms() < end) {
      win32_.process_pending_events();
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
    }
  }
  bool wait_for(const std::function<bool()>& done, int deadline_ms) override {
    const auto end = win32_.monotonic_ms() + deadline_ms;
    for (;;) {
      win32_.process_pending_events();
      if (done()) return true;
      if (win32_.monotonic_ms() >= end) return false;
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
  }
  std::optional<platform::RectPx> system_geometry(const platform::View& view) override {
    RECT r{};
    if (!GetWindowRect(reinterpret_cast<HWND>(view.native_handle()), &r)) return std::nullopt;
    return platform::RectPx{r.left, r.top, r.right - r.left, r.bottom - r.top};
  }
  std::optional<std::string> system_caption(const platform::View& view) override {
    wchar_t buf[512] = {};
    GetWindowTextW(reinterpret_cast<HWND>(view.native_handle()), buf, 512);
    return platform_win32::narrow(buf);
  }
  void press_key(int virtual_key) override { send_key(virtual_key, true); }
  void release_key(int virtual_key) override { send_key(virtual_key, false); }
  const char* name() const override { return "win32"; }
  // Wine turns a right-hand Ctrl press from the X server into a left-hand
  // press and a right-hand one (Windows gives the right-hand one alone).
  bool right_modifier_presses_left_too() const override {
    return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
  }

 private:
  void send_key(int vk, bool press) {
    std::string name;
    switch (vk) {
      case 0xA2: name = "Control_L"; break;
      case 0xA3: name = "Control_R"; break;
      case 0xA4: name = "Alt_L"; break;
      case 0xA5: name = "Alt_R"; break;
      default: name = std::string(1, static_cast<char>(vk - 'A' + 'a')); break;
    }
    const std::uint64_t before = win32_.input_events_seen();
    platform::os::run_and_wait({"/usr/bin/xdotool", press ? "keydown" : "keyup", name});
    // Taken in once the hook has had the event and the system's own state
    // of the key says so (Wine updates that state before it calls the
    // hook).  Meanwhile only input and the system's own messages are
    // handled, no timer: the press reaches Wine from the X server some time
    // after xdotool ends, and a poll that ran in that time would see a
    // press the test has not made yet from the program's view.
    const auto taken = [&] {
      return win32_.input_events_seen() > before && ((GetAsyncKeyState(vk) & 0x8000) != 0) == press;
    };
    const auto end = win32_.monotonic_ms() + 5000;
    while (!taken() && win32_.monotonic_ms() < end) {
      MSG msg;
      while (PeekMessageW(&msg, nullptr, 0, WM_TIMER - 1, PM_REMOVE) ||
             PeekMessageW(&msg, nullptr, WM_TIMER + 1, 0xFFFFFFFF, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
      }
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 2, QS_ALLINPUT);
    }
  }

  platform_win32::Win32Platform win32_;
};

}  // namespace

std::unique_ptr<Backend> make_backend() { return std::make_unique<Win32Backend>(); }

}  // namespace contract
