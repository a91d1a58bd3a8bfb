#include "office/word_processor.h"

namespace office {
namespace {

base::ErrorNumber number_for(WordProcessorErrorKind kind) {
  using base::ErrorNumber;
  switch (kind) {
    case WordProcessorErrorKind::NoDocument: return ErrorNumber::kSubscriptOutOfRange;
    case WordProcessorErrorKind::Gone: return ErrorNumber::kObjectVariableNotSet;
    default: return ErrorNumber::kAutomation;
  }
}

}  // namespace

WordProcessorError::WordProcessorError(WordProcessorErrorKind kind, const std::string& detail)
    : base::Error(number_for(kind), detail), kind_(kind) {}

}  // namespace office
