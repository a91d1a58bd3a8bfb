#pragma once
// Refused system calls as the engine reports them: Io with a Chinese reason.
#include <string>
#include <utility>

#include "platform/os/files.h"

namespace office {

// The reason a system call gave, in Chinese.
std::string failure_reason(const platform::os::Failure& failure);

// Io: what, then the reason for the failure.
[[noreturn]] void io_error(const std::string& what, const platform::os::Failure& failure);

// Runs body; a refused system call inside it becomes Io with what.
template <typename Body>
decltype(auto) with_io_reason(const std::string& what, Body&& body) {
  try {
    return std::forward<Body>(body)();
  } catch (const platform::os::SystemError& e) {
    io_error(what, e.failure());
  }
}

}  // namespace office
