#pragma once
// Running another program to its end and taking its output, and the
// process environment: what the test tools need of the system, the same on
// every system (process_posix.cpp, process_win32.cpp).
#include <optional>
#include <string>
#include <vector>

namespace platform::os {

struct RunResult {
  int exit_code = -1;  // 128 + the signal for a program a signal ended
  std::string out, err;
  // The program's peak memory as the system counts it, when the runner can
  // tell (peak_memory_known); a POSIX runner cannot without a helper.
  long long peak_memory_bytes = 0;
  bool peak_memory_known = false;
};

// Runs argv (argv[0] the program's path; never through a shell) with
// stdin_text as its input and waits for it to end.  A program that cannot
// be started gives exit code -1 and the reason in err.
RunResult run_and_wait(const std::vector<std::string>& argv, const std::string& stdin_text = "");

// Sets (or, with nothing, removes) an environment variable of this
// process, which programs started later inherit.
void set_environment(const std::string& name, const std::optional<std::string>& value);

// A path of this program's as the machine's own programs see it.  The
// same path, except under Wine, where another drive's path becomes the
// host's path it stands for (the test tools are the host's programs).
std::string host_path(const std::string& path);

}  // namespace platform::os
