// The launcher the document viewer uses: the real backend of this build, or
// the simulated word processor when the environment asks for it (tests of the
// real program that must not depend on an office suite).
#include <cstdlib>
#include <string>

#include "office/simulated_word_processor.h"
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

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

}  // namespace

std::unique_ptr<WordProcessorLauncher> create_word_processor_launcher() {
  if (env("CHALKWISE_WORD_PROCESSOR") == "simulated") {
    auto sim = std::make_unique<SimulatedWordProcessors>();
    const std::string log = env("CHALKWISE_WORD_PROCESSOR_LOG");
    if (!log.empty()) sim->log_to_file(log);
    const std::string fault = env("CHALKWISE_WORD_PROCESSOR_FAULT");
    if (fault == "no-window") sim->find_no_window();
    if (fault == "fail-every-call") sim->fail_every_call();
    return sim;
  }
  if (auto real = detail::create_word_engine()) return real;
  return std::make_unique<NoWordProcessor>();
}

}  // namespace office
