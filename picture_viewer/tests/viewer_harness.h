#pragma once
// The viewer on the simulated platform: a screen of 1366 x 768 pixels at 15
// twips per pixel (20490 x 11520 twips) and the sample picture beside the
// program.
#include <cmath>
#include <memory>
#include <string>

#include "picture_viewer/form1.h"
#include "platform/sim/sim_platform.h"
#include "runtime/form.h"
#include "runtime/session.h"

namespace picture_viewer::testing {

class Viewer {
 public:
  Viewer() {
    sim.add_picture(sim.program_folder() + "/" + kSampleFile, 418, 260);
    sim.add_file(sim.desktop_folder());
    session.AppTitle(kProgramTitle);  // as main() does
  }

  // The frame that gives ChromeWidth 120 and ChromeHeight 450 twips.
  void use_worked_example_frame() { sim.set_frame_for_framed_views({4, 22, 4, 8}); }

  void start(const std::string& command_line = "") {
    sim.set_command_line(command_line);
    session.start([this] { form.Load(); });
  }

  FORM1& f() { return *form.if_loaded(); }
  bool loaded() const { return form.Loaded(); }
  platform_sim::SimView& view() { return *sim.find_view(kCaption); }

  // Client pixel at the centre of a control (or of a point inside it, twips).
  void click(const runtime::Control& c, int button = platform::kLeftButton) {
    sim.click(view(), px_x(c.abs_left() + c.Width() / 2), px_y(c.abs_top() + c.Height() / 2), button);
  }
  // Mouse on the picture, in twips of the client area.
  void down(double x, double y, int button = platform::kLeftButton) { sim.mouse_down(view(), button, x / 15, y / 15); }
  void move(double x, double y) { sim.mouse_move(view(), x / 15, y / 15); }
  void up(double x, double y, int button = platform::kLeftButton) { sim.mouse_up(view(), button, x / 15, y / 15); }
  void drag(double x0, double y0, double x1, double y1, int button = platform::kLeftButton) {
    down(x0, y0, button);
    move(x1, y1);
    up(x1, y1, button);
  }
  // The user sizes the window by its border (outer size, twips).
  void user_size(double width, double height) {
    const auto g = view().geometry();
    view().user_sets_geometry(platform::RectPx{g.x, g.y, static_cast<int>(std::lround(width / 15)),
                                               static_cast<int>(std::lround(height / 15))});
  }
  int topmost_calls() const { return static_cast<int>(sim.calls_of("topmost").size()); }

  static double px_x(double twips) { return twips / 15; }
  static double px_y(double twips) { return twips / 15; }

  platform_sim::SimPlatform sim;
  runtime::Session session{sim};
  runtime::FormRef<FORM1> form{[this] { return std::make_unique<FORM1>(session); }};
};

}  // namespace picture_viewer::testing
