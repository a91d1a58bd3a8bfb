#pragma once
// The random roll-call window.
#include "common/toolbar_link.h"
#include "runtime/form.h"
#include "runtime/session.h"

namespace rollcall {

class FRdraw : public runtime::Form {
 public:
  FRdraw(runtime::Session& session, common::ToolbarLink& toolbar);

 private:
  common::ToolbarLink& toolbar_;
};

}  // namespace rollcall
