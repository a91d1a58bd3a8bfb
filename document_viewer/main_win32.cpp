// Pagewell on Windows, with the word processor of this build.
#include <memory>

#include "document_viewer/form1.h"
#include "office/word_processor.h"
#include "platform/win32/win32_platform.h"
#include "runtime/form.h"
#include "runtime/session.h"

int main() {
  platform_win32::Win32Platform platform;
  // Outlives the window: ending it ends every word processor it started.
  const std::unique_ptr<office::WordProcessorLauncher> word = office::create_word_processor_launcher();
  runtime::Session session(platform);
  // A message box without a title of its own shows the program's name.
  session.AppTitle(document_viewer::kProgramTitle);
  runtime::FormRef<document_viewer::Form1> form{
      [&] { return std::make_unique<document_viewer::Form1>(session, *word); }};
  session.start([&] { form->Show(); });
  return session.run();
}
