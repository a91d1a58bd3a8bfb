// Another program of the suite for real-window tests: a topmost window
// that bypasses the window manager, as Pagewell's does, filled grey over
// the middle of the screen and titled by its first argument.
#include "common/window_behaviours.h"
#include "platform/qt/qt_platform.h"
#include "runtime/form.h"
#include "runtime/session.h"

namespace {

class Bypassing : public runtime::Form {
 public:
  Bypassing(runtime::Session& s, const std::string& title) : Form(s, "Bypassing") {
    BorderStyle(0);
    BypassWindowManager(true);
    Caption(title);
    BackColor(0x808080);
    Move(300 * 15, 150 * 15, 700 * 15, 450 * 15);
  }
  void Form_Load() override { common::keep_on_top(*this); }
};

}  // namespace

int main(int argc, char** argv) {
  platform_qt::QtPlatform platform(argc, argv);
  runtime::Session session(platform);
  const std::string title = argc > 1 ? argv[1] : "suite-window";
  runtime::FormRef<Bypassing> form{[&] { return std::make_unique<Bypassing>(session, title); }};
  session.start([&] { form->Show(); });
  return session.run();
}
