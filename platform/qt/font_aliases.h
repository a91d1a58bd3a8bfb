#pragma once
// The font aliases shipped beside the programs (fonts.conf), made this
// process's fontconfig configuration without the FONTCONFIG_FILE variable,
// so the programs it starts (the office suite, the help viewer) keep the
// desktop's own fonts.
#include <string>

namespace platform_qt {

// Starts loading the configuration file at `path` (which includes the
// system's: some sixty files to parse) on a thread of its own, so the
// parsing overlaps the making of the application object and the windows.
// Call before the application object exists.
void load_font_aliases_ahead(const std::string& path);

// Makes the configuration current once it is loaded, waiting for it if
// need be; returns at once when nothing was started or it is current
// already.  Called before anything draws or measures text.  When the file
// could not be loaded the system's configuration stays (and a line on
// standard error says so).
void use_font_aliases();

}  // namespace platform_qt
