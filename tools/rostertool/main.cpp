// rostertool: looks at and edits roster workbooks the way the roll call
// does, with the same engine and the same open-password setting.
#include <exception>
#include <iostream>
#include <sstream>
#include <string>

#include "office/settings.h"
#include "office/spreadsheet.h"
#include "roster_commands.h"

namespace {

constexpr const char* kUsage =
    "用法：rostertool show 文件\n"
    "      rostertool set 文件 单元格 值    （单元格如 C7；值为空则清除）\n"
    "      rostertool --help | --version\n"
    "打开密码取自设置文件的 roster_password 或环境变量 CHALKWISE_ROSTER_PASSWORD。\n";

}  // namespace

int main(int argc, char** argv) {
  std::string command = argc > 1 ? argv[1] : "";
  // Asked for, the usage is the answer (standard output, success); given
  // anything it cannot run, it is the error.
  if ((command == "--help" || command == "-h") && argc == 2) {
    std::cout << kUsage;
    return 0;
  }
  if (command == "--version" && argc == 2) {
    std::cout << "rostertool " CHALKWISE_VERSION "\n";
    return 0;
  }
  if (!((command == "show" && argc == 3) || (command == "set" && argc == 5))) {
    std::cerr << kUsage;
    return 2;
  }
  auto app = office::create_application();
  try {
    app->set_display_alerts(false);
    std::string password = office::roster_password();
    if (command == "show") {
      // Printed only once everything has been read, so a failure prints
      // nothing but its message.
      std::ostringstream out;
      rostertool::show(*app, argv[2], password, out);
      std::cout << out.str();
    } else {
      rostertool::set(*app, argv[2], password, argv[3], argv[4]);
    }
    std::cout.flush();
    app->quit();
    return 0;
  } catch (const std::exception& e) {
    std::cerr << rostertool::failure_message(e) << "\n";
    app->quit();
    return 2;
  }
}
