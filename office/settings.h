#pragma once
// The suite's settings file: $XDG_CONFIG_HOME/chalkwise/settings.ini
// (~/.config/chalkwise/settings.ini when XDG_CONFIG_HOME is unset), lines of
// "key = value", '#' or ';' comments, optional [section] headers ignored.
// Values are secrets where the key says so: never log or show them.
#include <optional>
#include <string>

namespace office {

// Path of the settings file as it would be read now.
std::string settings_path();

// The value of key in the settings file, or nothing when the file or the key
// is missing.
std::optional<std::string> read_setting(const std::string& key);

// The open password passed to every roster workbook: the environment
// variable CHALKWISE_ROSTER_PASSWORD when set, else the setting
// roster_password, else the built-in default.
std::string roster_password();

}  // namespace office
