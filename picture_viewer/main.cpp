// Lumenpane: the picture viewer program.
#include <memory>

#include "picture_viewer/form1.h"
#include "platform/qt/qt_platform.h"
#include "runtime/form.h"
#include "runtime/session.h"

int main(int argc, char** argv) {
  // The picture on the command line decodes while the window is made.
  platform_qt::decode_picture_ahead(picture_viewer::picture_named(platform_qt::command_line_of(argc, argv)));
  platform_qt::QtPlatform platform(argc, argv);
  runtime::Session session(platform);
  // A message box without a title of its own shows the program's name.
  session.AppTitle(picture_viewer::kProgramTitle);
  runtime::FormRef<picture_viewer::FORM1> form{[&] { return std::make_unique<picture_viewer::FORM1>(session); }};
  // The form shows itself at the end of its own start-up.
  session.start([&] { form.Load(); });
  return session.run();
}
