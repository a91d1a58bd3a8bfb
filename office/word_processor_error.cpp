#include "office/word_processor.h"

namespace office {
namespace {

runtime::ErrorNumber number_for(WordProcessorErrorKind kind) {
  using runtime::ErrorNumber;
  switch (kind) {
    case WordProcessorErrorKind::NoDocument: return ErrorNumber::kSubscriptOutOfRange;
    case WordProcessorErrorKind::Gone: return ErrorNumber::kObjectVariableNotSet;
    default: return ErrorNumber::kAutomation;
  }
}

}  // namespace

WordProcessorError::WordProcessorError(WordProcessorErrorKind kind, const std::string& detail)
    : runtime::Error(number_for(kind), detail), kind_(kind) {}

}  // namespace office
