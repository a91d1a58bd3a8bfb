#include <chrono>
#include <thread>

#include "backend.h"
#include "platform/qt/qt_platform.h"
#include "platform/qt/testing/x11_testkit.h"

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
  void press_key(int virtual_key) override { send_key(virtual_key, true); }
  void release_key(int virtual_key) override { send_key(virtual_key, false); }
  const char* name() const override { return "qt"; }

 private:
  void send_key(int vk, bool press) {
    std::string name;
    switch (vk) {
      case 0xA2: name = "Control_L"; break;
      case 0xA3: name = "Control_R"; break;
      case 0xA4: name = "Alt_L"; break;
      case 0xA5: name = "Alt_R"; break;
      default: name = std::string(1, static_cast<char>(vk - 'A' + 'a')); break;
    }
    const std::uint64_t before = qt_.input_events_seen();
    if (press) x11_testkit::key_press(name);
    else x11_testkit::key_release(name);
    wait_for([&] { return qt_.input_events_seen() > before; }, 5000);
  }

  platform_qt::QtPlatform qt_;
};

}  // namespace

std::unique_ptr<Backend> make_backend() { return std::make_unique<QtBackend>(); }

}  // namespace contract
