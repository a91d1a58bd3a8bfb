#pragma once
// The Linux side of the backend that needs no window system: files,
// folders, time, signals.  Plain POSIX, no Qt.
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace platform_qt {

// The desktop folder: XDG_DESKTOP_DIR from <config>/user-dirs.dirs, else
// ~/Desktop, or ~/桌面 when only that exists.
std::string desktop_folder_of(const std::string& home, const std::string& config_home);

// A regular file of any kind (hidden ones included; Linux has no system
// files).
bool file_exists_any_kind(const std::string& path);
// A regular file that is not hidden: its name does not start with a dot and
// the ".hidden" file of its folder (the file managers' list of hidden names,
// one a line) does not name it.
bool file_exists_normal(const std::string& path);
bool file_exists_of_kind(const std::string& path, platform::FileKinds kinds);

// "desc|*.a;*.b|desc2|*.c" as a Qt file dialog filter:
// "desc (*.a *.b);;desc2 (*.c)".
std::string qt_filter_from(const std::string& filter);

// The arguments after argv[0] as one string, as the user typed them.
std::string joined_arguments(const std::vector<std::string>& args_after_program);

// The local wall-clock time.  The time zone is read again once a minute,
// not at every call (glibc's localtime reads the zone file each time; a
// clock asks several times a second).
platform::LocalTime local_time_now();

// On SIGTERM and SIGINT (where nobody else handles them): run `hook` (it must
// be async-signal-safe), then end as the signal asks.
void on_terminating_signals(void (*hook)());

}  // namespace platform_qt
