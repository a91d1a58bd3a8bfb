#pragma once
#include <gtest/gtest.h>

#include "platform/sim/sim_platform.h"
#include "runtime/session.h"
#include "toolbar/form1.h"
#include "toolbar/tutorbar_app.h"

namespace toolbar_test {

constexpr const char* kFolder = "/opt/chalkwise";

struct ToolbarFixture : ::testing::Test {
  void SetUp() override {
    sim.set_program_folder(kFolder);
    sim.set_cursor_px(683, 600);  // well below the toolbar
  }
  void start() {
    app.start();
    view = sim.find_view("Chalkwise");
    ASSERT_NE(view, nullptr);
  }
  // Start-up, slide-in and the tick that ends it.
  void start_and_dock() {
    start();
    sim.advance(500 + 61 * 10);
  }
  toolbar::Form1& form() { return *app.Form1; }
  // Client pixel of button i's picture and caption.
  static double picture_x(int i) { return (270 + 180 + 1700 * i + 180) / 15.0; }
  static double caption_x(int i) { return (270 + 630 + 1700 * i + 450) / 15.0; }
  static constexpr double kButtonY = (480 + 285 + 180) / 15.0;
  void click_picture(int i) { sim.click(*view, picture_x(i), kButtonY); }
  void click_caption(int i) { sim.click(*view, caption_x(i), kButtonY); }

  platform_sim::SimPlatform sim;
  runtime::Session session{sim};
  toolbar::TutorbarApp app{session};
  platform_sim::SimView* view = nullptr;
};

}  // namespace toolbar_test
