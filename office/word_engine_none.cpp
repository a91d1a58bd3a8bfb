// A build without a real word processor backend.
#include "office/word_engine.h"

namespace office::detail {

std::unique_ptr<WordProcessorLauncher> create_word_engine() { return nullptr; }

}  // namespace office::detail
