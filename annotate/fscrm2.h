#pragma once
// The annotation's drawing surface.
#include "common/toolbar_link.h"
#include "runtime/form.h"
#include "runtime/session.h"

namespace annotate {

struct AnnotationForms;

class FScrM2 : public runtime::Form {
 public:
  FScrM2(runtime::Session& session, common::ToolbarLink& toolbar, AnnotationForms& forms);

 private:
  common::ToolbarLink& toolbar_;
  AnnotationForms& forms_;
};

}  // namespace annotate
