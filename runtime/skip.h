#pragma once
// "From here every failing step is skipped": each step that fails with the
// suite's own error is skipped and the next one runs.  Nothing else is
// swallowed, so a program end or a real fault still propagates.
#include <utility>

#include "base/error.h"

namespace runtime {

class SkipFailingSteps {
 public:
  template <class Step>
  SkipFailingSteps& operator()(Step&& step) {
    try {
      std::forward<Step>(step)();
    } catch (const base::Error& e) {
      ++failures_;
      last_ = e.number();
    }
    return *this;
  }
  int failures() const { return failures_; }
  base::ErrorNumber last_error() const { return last_; }

 private:
  int failures_ = 0;
  base::ErrorNumber last_ = base::ErrorNumber::kInvalidProcedureCall;
};

}  // namespace runtime
