#pragma once
// The annotation's input overlay.
#include "common/toolbar_link.h"
#include "runtime/form.h"
#include "runtime/session.h"

namespace annotate {

struct AnnotationForms;

class FScrM1 : public runtime::Form {
 public:
  FScrM1(runtime::Session& session, common::ToolbarLink& toolbar, AnnotationForms& forms);
  runtime::Timer Timer1{*this, "Timer1"};

 private:
  common::ToolbarLink& toolbar_;
  AnnotationForms& forms_;
};

}  // namespace annotate
