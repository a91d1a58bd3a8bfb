#pragma once
// The toolbar program: its forms and the program-wide state they share.
#include <cstdint>
#include <memory>

#include "annotate/annotation_forms.h"
#include "common/toolbar_link.h"
#include "reminder/ftrmder.h"
#include "rollcall/frdraw.h"
#include "runtime/form.h"
#include "runtime/session.h"
#include "toolbar/form1.h"

namespace toolbar {

class TutorbarApp : public common::ToolbarLink {
 public:
  explicit TutorbarApp(runtime::Session& session);
  ~TutorbarApp() override;

  // Loads and shows the toolbar as the program's first event.
  void start();

  runtime::Timer& Form1_Timer1() override { return Form1->Timer1; }
  std::int16_t& ScrMarkLoaded() override { return scr_mark_loaded_; }

  runtime::Session& session;
  runtime::FormRef<toolbar::Form1> Form1;
  annotate::AnnotationForms annotation;  // FScrM1 and FScrM2
  runtime::FormRef<rollcall::FRdraw> FRdraw;
  runtime::FormRef<reminder::FTrmder> FTrmder;

 private:
  std::int16_t scr_mark_loaded_ = 0;
};

}  // namespace toolbar
