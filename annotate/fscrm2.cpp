#include "annotate/fscrm2.h"

#include "annotate/annotation_forms.h"

namespace annotate {

FScrM2::FScrM2(runtime::Session& session, common::ToolbarLink& toolbar, AnnotationForms& forms)
    : Form(session, "FScrM2"), toolbar_(toolbar), forms_(forms) {
  BorderStyle(0);
  Caption("SCRMARKQVN2");
}

}  // namespace annotate
