#pragma once
// The font aliases shipped beside the programs (fonts.conf), made this
// process's fontconfig configuration without the FONTCONFIG_FILE variable,
// so the programs it starts (the office suite, the help viewer) keep the
// desktop's own fonts.
#include <string>

namespace platform_qt {

// Loads the configuration file at `path` (which includes the system's) and
// makes it current.  Call before the application object exists.  False, and
// the system's configuration stays, when the file cannot be loaded.
bool use_font_aliases(const std::string& path);

}  // namespace platform_qt
