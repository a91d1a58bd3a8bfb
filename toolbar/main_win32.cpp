// Tutorbar on Windows.
#include "platform/win32/win32_platform.h"
#include "runtime/session.h"
#include "toolbar/tutorbar_app.h"

int main() {
  platform_win32::Win32Platform platform;
  runtime::Session session(platform);
  session.AppTitle("Tutorbar");
  toolbar::TutorbarApp app(session);
  app.start();
  return session.run();
}
