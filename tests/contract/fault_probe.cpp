// A program whose timer procedure fails on every tick, for the test of what
// the real backend and the test kit do with errors no procedure handles.  Its
// caption counts the first three ticks (and then stays), so a test can see
// it goes on.
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/qt/qt_platform.h"
#include "runtime/form.h"
#include "runtime/session.h"

namespace {

class FaultyForm : public runtime::Form {
 public:
  explicit FaultyForm(runtime::Session& s) : Form(s, "Faulty") {
    BorderStyle(0);
    Caption("fault probe 0");
    Move(100 * 15, 100 * 15, 200 * 15, 100 * 15);
    Timer1.Interval(30);
    Timer1.OnTimer = [this] {
      if (++ticks_ <= 3) Caption("fault probe " + std::to_string(ticks_));
      throw std::runtime_error("fault probe tick " + std::to_string(ticks_));
    };
  }
  runtime::Timer Timer1{*this, "Timer1"};

 private:
  int ticks_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  platform_qt::QtPlatform platform(argc, argv);
  runtime::Session session(platform);
  runtime::FormRef<FaultyForm> form{[&] { return std::make_unique<FaultyForm>(session); }};
  session.start([&] { form->Show(); });
  return session.run();
}
