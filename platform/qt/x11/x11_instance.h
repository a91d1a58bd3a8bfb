#pragma once
// One instance per program, user and display, arbitrated by the X server:
// the instance owns a selection named after the program and the user.  The
// server knows one display however $DISPLAY spells it (":5", ":5.0",
// "unix:5"), and the owner's death frees the selection at once, whatever
// killed it.  Pitfall: a child forked without exec shares the connection
// and keeps the selection alive; start programs with exec only (QProcess
// and posix_spawn do).
#include <string>

namespace platform_qt::x11 {

// The selection's atom name: "_CHALKWISE_INSTANCE_<PROGRAM>_U<uid>", the
// program's name upper-cased, without ".exe", letters and digits only.
std::string instance_selection_name(const std::string& program, unsigned uid);

// Takes `program`'s selection for this process unless another client holds
// it (checked and set while the server is grabbed, so of many starting at
// once exactly one wins).  True when this process holds it afterwards; also
// true when there is no X connection to ask (nothing to arbitrate).
bool claim_instance(const std::string& program);

// Whether an instance of `program` of this user holds its selection on this
// display (this process included).  False without an X connection.
bool instance_running(const std::string& program);

}  // namespace platform_qt::x11
