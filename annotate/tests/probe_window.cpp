// A plain window for the annotation's real-window tests: one flat colour,
// and every press it receives is appended to the file named by its first
// argument, so a test can tell whether a click reached it.
#include <fstream>
#include <memory>
#include <string>

#include "platform/qt/qt_platform.h"
#include "runtime/form.h"
#include "runtime/session.h"

namespace {

class ProbeWindow : public runtime::Form {
 public:
  ProbeWindow(runtime::Session& s, std::string log) : Form(s, "Probe"), log_(std::move(log)) {
    Caption("annotate-probe");
    BorderStyle(0);
    BackColor(0x0000A000);  // green
    Move(200 * 15, 150 * 15, 900 * 15, 520 * 15);
  }
  void Form_MouseDown(int Button, int Shift, float X, float Y) override {
    std::ofstream out(log_, std::ios::app);
    out << "down " << Button << ' ' << static_cast<int>(X / 15) << ' ' << static_cast<int>(Y / 15) << '\n';
  }

 private:
  std::string log_;
};

}  // namespace

int main(int argc, char** argv) {
  platform_qt::QtPlatform platform(argc, argv);
  runtime::Session session(platform);
  const std::string log = argc > 1 ? argv[1] : "/dev/null";
  runtime::FormRef<ProbeWindow> probe{[&] { return std::make_unique<ProbeWindow>(session, log); }};
  session.start([&] { probe->Show(); });
  return session.run();
}
