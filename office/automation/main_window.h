#pragma once
// The main window of one word processor instance among the desktop's
// top-level windows.  The word processor's main window has the class
// "OpusApp"; the search takes only windows of the instance's own process,
// or, while that is not known, of a process that was not running before
// the instance was made, so the window of a word processor the teacher
// runs is never taken.
#include <windows.h>

#include <set>

namespace office::automation {

inline constexpr wchar_t kMainWindowClass[] = L"OpusApp";

struct MainWindow {
  HWND hwnd = nullptr;
  DWORD pid = 0;
};

// Looks once.  `pid` 0: any process not in `before`.  A window of class
// "OpusApp" first; else (a word processor whose main window has a class of
// its own) the largest unowned, visible window with a title bar of the
// process, only when the process is known.
MainWindow find_main_window_of(DWORD pid, const std::set<DWORD>& before);

}  // namespace office::automation
