#pragma once
// Looking at the LibreOffice processes a test's engine starts, from the
// outside, as another program would: by their process entries and files.
#include <sys/types.h>

#include <string>
#include <vector>

namespace office::test {

// The office (soffice.bin) that process `parent` started, or -1.
pid_t office_child_of(pid_t parent);
// The office's command line, one argument a string (empty once it is gone).
std::vector<std::string> command_line_of(pid_t pid);
// Whether the office's own pipe (the one its --accept names) is there.
bool office_pipe_exists(pid_t office);
// The office's own folder (where its profile, temporary files and the
// engine's copies for it live), from its command line.
std::string office_folder_of(pid_t office);
// Whether the engine has put a copy of a workbook there for it to load.
bool office_has_roster_copy(pid_t office);
// Whether a process of that id exists (a zombie counts).
bool process_exists(pid_t pid);
// Stops the process (SIGSTOP) and returns true once every thread of it has
// stopped (or it has ended since), false after deadline_ms.  The signal
// goes to one thread, which stops the others when it next runs: on a
// loaded machine the office's other threads answer calls for a while
// after kill().
bool stop_process(pid_t pid, int deadline_ms = 10000);
// The first piece of the office's own wording in a message ("Exception",
// "0x81a", "SfxBaseModel" ...), or empty when there is none.
std::string office_wording_in(const std::string& message);

}  // namespace office::test
