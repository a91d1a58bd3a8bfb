#pragma once
// The help window of our own: the help document (HTML) rendered by Qt, for
// desktops that cannot open it themselves (a fresh install often has no web
// browser).
#include <QString>

namespace platform_qt {

// Shows the document in the program's help window, making the window if
// needed and bringing it to the front.  False when the file cannot be read.
bool show_help_window(const QString& path);

// The property on the help window's native window that holds the text it
// shows (UTF-8), so anyone who can see the window can read it (the
// real-window tests compare it with the document).
inline constexpr const char* kHelpTextProperty = "_CHALKWISE_HELP_TEXT";

}  // namespace platform_qt
