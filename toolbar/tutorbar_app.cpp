#include "toolbar/tutorbar_app.h"

namespace toolbar {

TutorbarApp::TutorbarApp(runtime::Session& s)
    : session(s),
      Form1([this] { return std::make_unique<toolbar::Form1>(session, *this); }),
      annotation(s, *this),
      FRdraw([this] { return std::make_unique<rollcall::FRdraw>(session, *this); }),
      FTrmder([this] { return std::make_unique<reminder::FTrmder>(session); }) {}

TutorbarApp::~TutorbarApp() = default;

void TutorbarApp::start() {
  session.start([this] {
    Form1.Load();
    if (Form1.Loaded()) Form1->Show();
  });
}

}  // namespace toolbar
