// Lumenpane on Windows.
#include <memory>

#include "picture_viewer/form1.h"
#include "platform/win32/win32_platform.h"
#include "runtime/form.h"
#include "runtime/session.h"

int main() {
  platform_win32::Win32Platform platform;
  runtime::Session session(platform);
  // A message box without a title of its own shows the program's name.
  session.AppTitle(picture_viewer::kProgramTitle);
  runtime::FormRef<picture_viewer::FORM1> form{[&] { return std::make_unique<picture_viewer::FORM1>(session); }};
  // The form shows itself at the end of its own start-up.
  session.start([&] { form.Load(); });
  return session.run();
}
