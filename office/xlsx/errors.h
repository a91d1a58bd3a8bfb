#pragma once
// The embedded engine's failures, one place for each kind it raises.
#include <string>
#include <string_view>

namespace office::xlsx {

// The file claims a format it does not keep to.
[[noreturn]] void damaged(const std::string& why);
// The same for one container inside it: "<part>损坏：<why>".
[[noreturn]] void damaged(std::string_view part, const std::string& why);
// Beyond the sizes the engine accepts.
[[noreturn]] void too_large(const std::string& why);
// A format, or a variant of one, this engine does not read.
[[noreturn]] void unsupported(const std::string& why);

}  // namespace office::xlsx
