#include "annotate/fscrm1.h"

#include "annotate/annotation_forms.h"

namespace annotate {

FScrM1::FScrM1(runtime::Session& session, common::ToolbarLink& toolbar, AnnotationForms& forms)
    : Form(session, "FScrM1"), toolbar_(toolbar), forms_(forms) {
  BorderStyle(0);
  Caption("SCRMARKQVN1");
  Timer1.Interval(100);
  Timer1.Enabled(false);
}

}  // namespace annotate
