#include "annotate/png_file.h"

#include <zlib.h>

#include <cstdint>
#include <stdexcept>

namespace annotate {

namespace {

void put_u32(std::string& out, std::uint32_t v) {
  out += static_cast<char>(v >> 24);
  out += static_cast<char>(v >> 16);
  out += static_cast<char>(v >> 8);
  out += static_cast<char>(v);
}

void put_chunk(std::string& out, const char (&type)[5], const std::string& data) {
  put_u32(out, static_cast<std::uint32_t>(data.size()));
  const std::size_t crc_from = out.size();
  out.append(type, 4);
  out += data;
  // The checksum covers the type and the data.
  const auto* p = reinterpret_cast<const Bytef*>(out.data() + crc_from);
  put_u32(out, static_cast<std::uint32_t>(crc32(crc32(0, nullptr, 0), p, static_cast<uInt>(out.size() - crc_from))));
}

}  // namespace

std::string png_bytes(const platform::ScreenPixels& picture) {
  const std::size_t w = static_cast<std::size_t>(picture.width_px), h = static_cast<std::size_t>(picture.height_px);
  if (w == 0 || h == 0 || picture.pixels.size() != w * h) throw std::invalid_argument("screen picture without pixels");
  // Each row: filter type 0 (none), then red, green, blue.
  std::string rows;
  rows.reserve(h * (1 + 3 * w));
  for (std::size_t y = 0; y < h; ++y) {
    rows += '\0';
    for (std::size_t x = 0; x < w; ++x) {
      const platform::Colour c = picture.pixels[y * w + x];
      rows += static_cast<char>(platform::red_of(c));
      rows += static_cast<char>(platform::green_of(c));
      rows += static_cast<char>(platform::blue_of(c));
    }
  }
  uLongf packed_size = compressBound(static_cast<uLong>(rows.size()));
  std::string packed(packed_size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packed_size, reinterpret_cast<const Bytef*>(rows.data()),
                static_cast<uLong>(rows.size()), Z_DEFAULT_COMPRESSION) != Z_OK)
    throw std::runtime_error("zlib refused the picture");
  packed.resize(packed_size);

  std::string header;
  put_u32(header, static_cast<std::uint32_t>(w));
  put_u32(header, static_cast<std::uint32_t>(h));
  header += '\x08';  // bits per sample
  header += '\x02';  // colour type: RGB
  header.append(3, '\0');  // deflate, adaptive filtering, no interlace

  std::string out("\x89PNG\r\n\x1a\n", 8);
  put_chunk(out, "IHDR", header);
  put_chunk(out, "IDAT", packed);
  put_chunk(out, "IEND", {});
  return out;
}

}  // namespace annotate
