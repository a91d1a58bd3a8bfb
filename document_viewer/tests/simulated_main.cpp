// The test build of Pagewell: the real program with the simulated word
// processor behind it, for the real-window tests that must not depend on an
// office suite.  Built beside the programs, never installed.  The test that
// starts it names a file for the call log and may script a fault:
//   SUITE_WORD_PROCESSOR_LOG    every call, one line each
//   SUITE_WORD_PROCESSOR_FAULT  no-window | fail-every-call
#include <cstdlib>
#include <string>

#include "document_viewer/program.h"
#include "office/simulated_word_processor.h"

namespace {

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

}  // namespace

int main(int argc, char** argv) {
  return document_viewer::run_program(argc, argv, [] {
    auto sim = std::make_unique<office::SimulatedWordProcessors>();
    if (const std::string log = env("SUITE_WORD_PROCESSOR_LOG"); !log.empty()) sim->log_to_file(log);
    const std::string fault = env("SUITE_WORD_PROCESSOR_FAULT");
    if (fault == "no-window") sim->find_no_window();
    if (fault == "fail-every-call") sim->fail_every_call();
    return sim;
  });
}
