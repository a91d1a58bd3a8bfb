#pragma once
// What the tools that live inside the toolbar program reach of the toolbar:
// its keep-on-top timer (disabled around modal boxes, interval set by the roll
// call) and the program-wide flag that says the annotation is loaded.
#include <cstdint>

#include "runtime/control.h"

namespace common {

class ToolbarLink {
 public:
  virtual ~ToolbarLink() = default;
  virtual runtime::Timer& Form1_Timer1() = 0;
  virtual std::int16_t& ScrMarkLoaded() = 0;
};

}  // namespace common
