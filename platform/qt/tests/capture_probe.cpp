// Helper of the capture tests: a full-screen overlay in capture mode that
// stays so until it is killed.  Prints "capturing" once it is.
#include <cstdio>

#include "platform/qt/qt_platform.h"

namespace {
struct Quiet : platform::ViewEvents {
  void on_mouse(const platform::MouseEvent&) override {}
  void on_geometry_changed(const platform::RectPx&) override {}
  void on_close_requested() override {}
};
}  // namespace

int main(int argc, char** argv) {
  platform_qt::QtPlatform qt(argc, argv);
  Quiet events;
  platform::ViewSpec view_spec;
  view_spec.management = platform::WindowManagement::Bypass;
  view_spec.caption = "capture-probe";
  auto view = qt.create_view(view_spec, events);
  const platform::SizePx screen = qt.screen_size_px();
  view->set_geometry({0, 0, screen.width, screen.height});
  view->set_content({platform::DisplayItem{platform::FillRectItem{{0, 0, screen.width, screen.height}, 0xFFFFFF}, {}}},
                    {platform::RectPx{0, 0, screen.width, screen.height}});
  view->set_layered({0, 1, platform::kAlpha});
  view->set_visible(true);
  qt.sync_with_server();
  std::printf("capturing\n");
  std::fflush(stdout);
  return qt.run_event_loop();
}
