#pragma once
// The help window of our own: the help document (HTML) rendered by Qt, for
// desktops that cannot open it themselves (a fresh install often has no web
// browser).
#include <QString>

namespace platform_qt {

// Shows the document in the program's help window, making the window if
// needed and bringing it to the front.  False when the file cannot be read.
// With CHALKWISE_HELP_LOG set, the shown text is appended to that file
// (tests compare it with the document).
bool show_help_window(const QString& path);

}  // namespace platform_qt
