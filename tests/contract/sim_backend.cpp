#include "backend.h"
#include "platform/sim/sim_platform.h"

namespace contract {
namespace {

class SimBackend : public Backend {
 public:
  platform::Platform& platform() override { return sim_; }
  void let_time_pass(int ms) override { sim_.advance(ms); }
  bool wait_for(const std::function<bool()>& done, int deadline_ms) override {
    return sim_.advance_until(done, deadline_ms, 1);
  }
  std::optional<platform::RectPx> system_geometry(const platform::View& view) override { return view.geometry(); }
  std::optional<std::string> system_caption(const platform::View& view) override {
    return static_cast<const platform_sim::SimView&>(view).caption();
  }
  void press_key(int virtual_key) override { sim_.set_key(virtual_key, true); }
  void release_key(int virtual_key) override { sim_.set_key(virtual_key, false); }
  const char* name() const override { return "sim"; }

 private:
  platform_sim::SimPlatform sim_;
};

}  // namespace

std::unique_ptr<Backend> make_backend() { return std::make_unique<SimBackend>(); }

}  // namespace contract
