#pragma once
// The time reminder: a see-through desktop clock.
#include "runtime/form.h"
#include "runtime/session.h"

namespace reminder {

class FTrmder : public runtime::Form {
 public:
  explicit FTrmder(runtime::Session& session);
};

}  // namespace reminder
