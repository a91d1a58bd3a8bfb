// The real word processor of this build: LibreOffice Writer through UNO.
#include "office/libreoffice/writer_application.h"
#include "office/word_engine.h"

namespace office::detail {

std::unique_ptr<WordProcessorLauncher> create_word_engine() {
  return std::make_unique<libreoffice::WriterLauncher>();
}

}  // namespace office::detail
