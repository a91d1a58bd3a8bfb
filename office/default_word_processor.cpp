// The launcher the document viewer uses: the real backend of this build.
#include "office/word_engine.h"
#include "office/word_processor.h"

namespace office {
namespace {

// What the viewer gets when this build has no word processor: every start
// fails, so the viewer shows its "could not be activated" notice.
class NoWordProcessor : public WordProcessorLauncher {
 public:
  std::unique_ptr<WordProcessor> new_instance() override {
    throw WordProcessorError(WordProcessorErrorKind::CannotStart, "没有安装文字处理程序");
  }
};

}  // namespace

std::unique_ptr<WordProcessorLauncher> create_word_processor_launcher() {
  if (auto real = detail::create_word_engine()) return real;
  return std::make_unique<NoWordProcessor>();
}

}  // namespace office
