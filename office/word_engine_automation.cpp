// The real word processor of the Windows build: the installed word
// processor's automation object.
#include "office/automation/automation_launcher.h"
#include "office/word_engine.h"

namespace office::detail {

std::unique_ptr<WordProcessorLauncher> create_word_engine() {
  return std::make_unique<automation::AutomationLauncher>();
}

}  // namespace office::detail
