#pragma once
// System colours (0x8000000n) resolved to the values this runtime paints.
#include <cstdint>

namespace runtime {

constexpr std::uint32_t kSystemScrollBar = 0x80000000;
constexpr std::uint32_t kSystemDesktop = 0x80000001;
constexpr std::uint32_t kSystemWindowBackground = 0x80000005;
constexpr std::uint32_t kSystemWindowText = 0x80000008;
constexpr std::uint32_t kSystemButtonFace = 0x8000000F;
constexpr std::uint32_t kSystemButtonText = 0x80000012;

std::uint32_t resolve_colour(std::uint32_t colour);

}  // namespace runtime
