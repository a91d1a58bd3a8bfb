#pragma once
// The real word processor of this build, chosen at build time.
#include <memory>

#include "office/word_processor.h"

namespace office::detail {

// The launcher of the real backend, or null when this build has none.
std::unique_ptr<WordProcessorLauncher> create_word_engine();

}  // namespace office::detail
