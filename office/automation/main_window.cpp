#include "office/automation/main_window.h"

#include <cwchar>

namespace office::automation {
namespace {

struct Search {
  DWORD pid;
  const std::set<DWORD>* before;
  MainWindow by_class;
  MainWindow largest;
  long long largest_area = 0;
};

BOOL CALLBACK visit(HWND hwnd, LPARAM data) {
  Search& s = *reinterpret_cast<Search*>(data);
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  if (s.pid != 0 ? pid != s.pid : s.before->count(pid) != 0) return TRUE;
  wchar_t cls[64] = {};
  GetClassNameW(hwnd, cls, 64);
  if (std::wcscmp(cls, kMainWindowClass) == 0) {
    if (!s.by_class.hwnd) s.by_class = MainWindow{hwnd, pid};
    return TRUE;
  }
  if (s.pid == 0 || GetWindow(hwnd, GW_OWNER) != nullptr || !IsWindowVisible(hwnd)) return TRUE;
  if ((GetWindowLongW(hwnd, GWL_STYLE) & WS_CAPTION) != WS_CAPTION || GetWindowTextLengthW(hwnd) == 0) return TRUE;
  RECT r{};
  GetWindowRect(hwnd, &r);
  const long long area = static_cast<long long>(r.right - r.left) * (r.bottom - r.top);
  if (area > s.largest_area) {
    s.largest_area = area;
    s.largest = MainWindow{hwnd, pid};
  }
  return TRUE;
}

}  // namespace

MainWindow find_main_window_of(DWORD pid, const std::set<DWORD>& before) {
  Search s{pid, &before, {}, {}, 0};
  EnumWindows(visit, reinterpret_cast<LPARAM>(&s));
  return s.by_class.hwnd ? s.by_class : s.largest;
}

}  // namespace office::automation
