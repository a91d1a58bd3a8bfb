#include <chrono>
#include <thread>

#include "platform/qt/qt_platform.h"
#include "platform/qt/testing/x11_testkit.h"
#include "tests/contract/backend.h"

namespace contract {
namespace {

int g_argc = 1;
char g_arg0[] = "contract_qt_tests";
char* g_argv[] = {g_arg0, nullptr};

class QtBackend : public Backend {
 public:
  QtBackend() : qt_(g_argc, g_argv) {}
  platform::Platform& platform() override { return qt_; }
  void let_time_pass(int ms) override {
    const auto end = qt_.monotonic_ms() + ms;
    while (qt_.monotonic_ms() < end) {
      qt_.process_pending_events();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  bool wait_for(const std::function<bool()>& done, int deadline_ms) override {
    return x11_testkit::wait_until(done, deadline_ms, [this] { qt_.process_pending_events(); });
  }
  std::optional<platform::RectPx> system_geometry(const platform::View& view) override {
    qt_.sync_with_server();
    auto g = x11_testkit::window_geometry(static_cast<x11_testkit::Window>(view.native_handle()));
    if (!g) return std::nullopt;
    return platform::RectPx{g->x, g->y, g->width, g->height};
  }
  std::optional<std::string> system_caption(const platform::View& view) override {
    qt_.sync_with_server();
    return x11_testkit::window_title(static_cast<x11_testkit::Window>(view.native_handle()));
  }
  const char* name() const override { return "qt"; }

 private:
  platform_qt::QtPlatform qt_;
};

}  // namespace

std::unique_ptr<Backend> make_backend() { return std::make_unique<QtBackend>(); }

}  // namespace contract
