#pragma once
// Pagewell's program around its window: the real platform, the word
// processor given by the caller behind the form.  Included by the program's
// main and by the test build that puts the simulated word processor behind
// the real window.
#include <functional>
#include <memory>

#include "document_viewer/form1.h"
#include "office/word_processor.h"
#include "platform/qt/qt_platform.h"
#include "runtime/form.h"
#include "runtime/session.h"

namespace document_viewer {

using WordLauncherFactory = std::function<std::unique_ptr<office::WordProcessorLauncher>()>;

inline int run_program(int argc, char** argv, const WordLauncherFactory& make_word) {
  platform_qt::QtPlatform platform(argc, argv);
  // Outlives the window: ending it ends every word processor it started.
  const std::unique_ptr<office::WordProcessorLauncher> word = make_word();
  runtime::Session session(platform);
  // A message box without a title of its own shows the program's name.
  session.AppTitle(kProgramTitle);
  runtime::FormRef<Form1> form{[&] { return std::make_unique<Form1>(session, *word); }};
  session.start([&] { form->Show(); });
  return session.run();
}

}  // namespace document_viewer
