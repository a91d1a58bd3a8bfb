#pragma once
// The kit's side of the standard error of the programs it starts (see
// check_program_logs in x11_testkit.h).  Each program writes into a file of
// the kit's, not a pipe: whatever it wrote before the kit looks is there to
// read, with no reader thread, and programs it starts in turn (the office,
// the viewers the toolbar opens) write into the same file.
#include <sys/types.h>

#include <string>

namespace x11_testkit::detail {

// Marks Qt's own messages in a program's standard error: "[qt warning]
// qt.qpa.xcb: ..." ("default" is the category of an uncategorised one).
inline constexpr const char* kQtMessagePatternVariable = "QT_MESSAGE_PATTERN";
inline constexpr const char* kQtMessagePattern = "[qt %{type}] %{category}: %{message}";

// A fresh empty file for the standard error of a program about to start,
// or "" when none can be made (the program then shares the test's).
std::string new_program_log();
// From now on the kit reads `path` as the standard error of `program` (pid).
void watch_program_log(pid_t pid, const std::string& program, const std::string& path);
// Copies what the logs gained since the last look to this process's
// standard error and notes each Qt warning (or worse) that is not accepted;
// with Report::Now, fails the running test for every one noted so far.
enum class Report { Later, Now };
void read_program_logs(Report report);

}  // namespace x11_testkit::detail
