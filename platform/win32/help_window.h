#pragma once
// The help window of our own: the help document's text in a plain window,
// for a system that cannot open the document itself (no browser, no
// program for its type).
#include <string>

namespace platform_win32 {

// Shows the document's text in the program's help window (titled
// "帮助信息"), making the window if needed and bringing it to the front.
// False when the file cannot be read.
bool show_help_window(const std::wstring& path);

// The help window's class.  Its text is that of its one child, a read-only
// edit control, which any program can read with WM_GETTEXT (the
// real-window tests compare it with the document).
inline constexpr wchar_t kHelpWindowClass[] = L"ChalkwiseHelp";

}  // namespace platform_win32
