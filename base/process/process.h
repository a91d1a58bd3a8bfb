#pragma once
// Facts and settings of the running process that every program of the suite
// and the office engines' module need alike (Linux: /proc and signals).
#include <string>

namespace base::process {

// The path of the running executable (/proc/self/exe), whatever name or
// link it was started by; empty if it cannot be read.
std::string program_path();

// The folder of the running executable (/proc/self/exe) without a trailing
// separator ("/" for a program at the root), empty if it cannot be read.
std::string program_folder();

// A write to a pipe or socket whose reader has gone (an office that ended)
// fails with EPIPE and the call with an error instead of ending the
// program.  A handler that does nothing, not SIG_IGN, so that the programs
// started from here get the default again; a handler someone else set is
// kept.
void survive_broken_pipes();

}  // namespace base::process
