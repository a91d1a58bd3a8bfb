#pragma once
// The suite's settings: lines of "key = value", '#' or ';' comments,
// optional [section] headers ignored.  Read from, in this order of
// precedence:
//   - the user's file chalkwise/settings.ini in the user's settings folder
//     ($XDG_CONFIG_HOME, ~/.config when unset; %APPDATA% on Windows);
//   - the system-wide defaults chalkwise/settings.ini in each of the
//     machine's settings folders ($XDG_CONFIG_DIRS, /etc/xdg when unset;
//     %ProgramData% on Windows), the first folder first.
// The programs only read these files.  A file that cannot be read, is not a
// regular file or is larger than 64 KB counts as absent; a line which is
// neither a comment, a section header nor "key = value" is skipped and the
// rest of its file counts.  Each such trouble is told on standard error (in
// Chinese, once per process), and then also which file's value, or the
// built-in default, is in use.
// Values are secrets where the key says so: never log or show them.
#include <optional>
#include <string>
#include <vector>

namespace office {

// Path of the user's settings file as it would be read now.
std::string settings_path();

// Paths of the system-wide settings files, most important first.
std::vector<std::string> system_settings_paths();

// The value of key in the first settings file that sets it, or nothing.
std::optional<std::string> read_setting(const std::string& key);

// The open password passed to every roster workbook: the environment
// variable CHALKWISE_ROSTER_PASSWORD when set and not empty, else the
// setting roster_password, else the built-in default.
std::string roster_password();

}  // namespace office
