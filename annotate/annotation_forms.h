#pragma once
// The two forms of the screen annotation, as the toolbar program holds them.
#include "annotate/fscrm1.h"
#include "annotate/fscrm2.h"
#include "common/toolbar_link.h"
#include "runtime/form.h"
#include "runtime/session.h"

namespace annotate {

struct AnnotationForms {
  AnnotationForms(runtime::Session& session, common::ToolbarLink& toolbar)
      : FScrM1([&session, &toolbar, this] { return std::make_unique<annotate::FScrM1>(session, toolbar, *this); }),
        FScrM2([&session, &toolbar, this] { return std::make_unique<annotate::FScrM2>(session, toolbar, *this); }) {}
  runtime::FormRef<annotate::FScrM1> FScrM1;
  runtime::FormRef<annotate::FScrM2> FScrM2;
};

}  // namespace annotate
