// Helper of the single-instance tests: asks the platform whether another
// instance of this program runs and writes "owner" or "refused" to the file
// named by its first argument.  An owner then stays until it is killed; with
// more arguments it first starts them as a program, as the toolbar starts
// the viewers.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/qt/qt_platform.h"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const std::string out = argv[1];
  platform_qt::QtPlatform qt(argc, argv);
  const bool refused = qt.previous_instance();
  // Written whole under another name, then renamed: a reader never sees half.
  const std::string part = out + ".part";
  if (std::FILE* f = std::fopen(part.c_str(), "w")) {
    std::fputs(refused ? "refused" : "owner", f);
    std::fclose(f);
    std::rename(part.c_str(), out.c_str());
  }
  if (refused) return 0;
  if (argc > 2) {
    std::vector<std::string> args(argv + 3, argv + argc);
    qt.start_program(argv[2], args);
  }
  return qt.run_event_loop();
}
