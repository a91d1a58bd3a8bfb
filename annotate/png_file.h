#pragma once
// A screen picture as the bytes of a PNG file.
#include <string>

#include "platform/platform.h"

namespace annotate {

// 8-bit RGB, not interlaced, compressed with zlib's default level.
std::string png_bytes(const platform::ScreenPixels& picture);

}  // namespace annotate
