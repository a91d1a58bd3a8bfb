#pragma once
// Colours and window-style values both annotation forms share.
#include <cstdint>

namespace annotate {

inline constexpr std::uint32_t kWhite = 0x00FFFFFF;  // background and key colour
inline constexpr std::uint32_t kRed = 0x000000FF;    // every figure
inline constexpr std::uint32_t kBlue = 0x00FF0000;   // the start marker's outline; a pen colour
inline constexpr std::uint32_t kBlack = 0x00000000;  // a pen colour
inline constexpr std::uint32_t kGreen = 0x0000A000;  // a pen colour, dark enough to read on white
inline constexpr std::int32_t kWsExLayered = 0x80000;

}  // namespace annotate
