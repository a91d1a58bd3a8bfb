#pragma once
// What the contract cases need of a backend beyond the platform interface:
// a way to let time pass, and a way to read back what the system did.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/platform.h"

namespace contract {

class Backend {
 public:
  virtual ~Backend() = default;
  virtual platform::Platform& platform() = 0;
  // Lets `ms` milliseconds of the backend's time pass, delivering events.
  virtual void let_time_pass(int ms) = 0;
  // Waits (delivering events) until `done` or the deadline; its last answer.
  virtual bool wait_for(const std::function<bool()>& done, int deadline_ms) = 0;
  // The window's geometry as the system reports it, if it can be read.
  virtual std::optional<platform::RectPx> system_geometry(const platform::View& view) = 0;
  // The window's caption as the system holds it, if it can be read.
  virtual std::optional<std::string> system_caption(const platform::View& view) = 0;
  // Presses or releases a key (virtual-key code: letters, 0xA2..0xA5) the
  // way a user does, and returns once the backend has taken the event in.
  virtual void press_key(int virtual_key) = 0;
  virtual void release_key(int virtual_key) = 0;
  // Human name for messages.
  virtual const char* name() const = 0;
  // The system underneath reports a press of a right-hand modifier as a
  // press of the left-hand one as well (Wine does), so that the left key's
  // count cannot stay apart there.
  virtual bool right_modifier_presses_left_too() const { return false; }
};

std::unique_ptr<Backend> make_backend();

}  // namespace contract
