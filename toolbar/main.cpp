// Tutorbar: the toolbar program.
#include "platform/qt/qt_platform.h"
#include "runtime/session.h"
#include "toolbar/tutorbar_app.h"

int main(int argc, char** argv) {
  platform_qt::QtPlatform platform(argc, argv);
  runtime::Session session(platform);
  session.AppTitle("Tutorbar");
  toolbar::TutorbarApp app(session);
  app.start();
  return session.run();
}
