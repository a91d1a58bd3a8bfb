// Windows metafiles (*.WMF) for the picture loader, played with libwmf's
// raster device.  The natural size is the metafile's own size at 96 dpi (a
// placeable metafile states it in its header); decoding plays the metafile at
// the size asked for, so a picture shown smaller is drawn smaller, not
// scaled down from a large raster.
//
// libwmf renders into an image it keeps private unless asked to write a
// PNG; the PNG is written to memory and read back with Qt.  A file is played
// only when its header is a well-formed metafile header, so other pictures
// never reach libwmf, and only as much of it is read as that header says the
// metafile is long.
#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QSize>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>

#include <libwmf/api.h>
#include <libwmf/gd.h>

#include "platform/qt/picture_decoders.h"

namespace platform_qt {
namespace {

constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7u;
constexpr int kDpi = 96;
// Larger than any screen we draw on; a metafile claiming more is refused.
constexpr unsigned kMaxSidePx = 16384;

std::uint16_t le16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t le32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// A placeable header (22 bytes, with its checksum) followed by the standard
// header, or the standard header alone (type 1 or 2, 9 words, version 1 or
// 3, a file size that fits the file).  The metafile's length in bytes,
// which its header states: no more of the file is read.
std::optional<qint64> metafile_length(PictureBytes& bytes) {
  const qint64 got = bytes.reach(40);
  const auto* h = reinterpret_cast<const unsigned char*>(bytes.data());
  if (got < 18) return std::nullopt;
  const unsigned char* std_header = h;
  qint64 placeable = 0;
  if (le32(h) == kPlaceableKey) {
    if (got < 22 + 18) return std::nullopt;
    std::uint16_t sum = 0;
    for (int i = 0; i < 10; ++i) sum ^= le16(h + 2 * i);
    if (sum != le16(h + 20)) return std::nullopt;
    const int width = static_cast<std::int16_t>(le16(h + 10)) - static_cast<std::int16_t>(le16(h + 6));
    const int height = static_cast<std::int16_t>(le16(h + 12)) - static_cast<std::int16_t>(le16(h + 8));
    if (width == 0 || height == 0 || le16(h + 14) == 0) return std::nullopt;
    std_header = h + 22;
    placeable = 22;
  }
  const std::uint16_t type = le16(std_header);
  const std::uint16_t header_words = le16(std_header + 2);
  const std::uint16_t version = le16(std_header + 4);
  const std::uint32_t size_words = le32(std_header + 6);
  if (type != 1 && type != 2) return std::nullopt;
  if (header_words != 9) return std::nullopt;
  if (version != 0x0100 && version != 0x0300) return std::nullopt;
  if (size_words < 9) return std::nullopt;
  // Some writers count a word more than they write.
  const qint64 length = placeable + static_cast<qint64>(size_words) * 2;
  if (bytes.reach(length) < length - 2) return std::nullopt;
  return bytes.present() < length ? bytes.present() : length;
}

struct ApiCloser {
  void operator()(wmfAPI* api) const { wmf_api_destroy(api); }
};
using Api = std::unique_ptr<wmfAPI, ApiCloser>;

// An API with the raster device, the metafile's bytes opened and scanned.
// The bytes must outlive the API.
Api open_scanned(PictureBytes& bytes, wmfD_Rect& bbox) {
  const std::optional<qint64> length = metafile_length(bytes);
  if (!length) return nullptr;
  wmfAPI* raw = nullptr;
  wmfAPI_Options options{};
  options.function = wmf_gd_function;
  const unsigned long flags = WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG;
  if (wmf_api_create(&raw, flags, &options) != wmf_E_None) {
    if (raw) wmf_api_destroy(raw);
    return nullptr;
  }
  Api api(raw);
  // libwmf only reads through the pointer it is given.
  auto* data = reinterpret_cast<unsigned char*>(const_cast<char*>(bytes.data()));
  if (wmf_mem_open(api.get(), data, static_cast<long>(*length)) != wmf_E_None) return nullptr;
  if (wmf_scan(api.get(), 0, &bbox) != wmf_E_None) return nullptr;
  return api;
}

std::optional<QSize> natural_size(wmfAPI* api) {
  unsigned int w = 0, h = 0;
  if (wmf_display_size(api, &w, &h, kDpi, kDpi) != wmf_E_None) return std::nullopt;
  if (w == 0 || h == 0 || w > kMaxSidePx || h > kMaxSidePx) return std::nullopt;
  return QSize(static_cast<int>(w), static_cast<int>(h));
}

// The length of the PNG stream libwmf left in memory: chunks up to IEND.
qsizetype png_length(const char* data) {
  static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (std::memcmp(data, kSignature, 8) != 0) return 0;
  qsizetype at = 8;
  for (int chunks = 0; chunks < 1'000'000; ++chunks) {
    const auto* p = reinterpret_cast<const unsigned char*>(data + at);
    const std::uint32_t length = (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
    const bool end = std::memcmp(p + 4, "IEND", 4) == 0;
    at += 12 + static_cast<qsizetype>(length);
    if (end) return at;
  }
  return 0;
}

std::optional<QSize> probe_wmf(PictureBytes& bytes) {
  wmfD_Rect bbox{};
  Api api = open_scanned(bytes, bbox);
  if (!api) return std::nullopt;
  return natural_size(api.get());
}

// Playing holds the raster device's picture, the PNG made of it and the
// image read back from that: about this many bytes for each pixel.
constexpr long long kPlayBytesPerPixel = 16;

QImage decode_wmf(PictureBytes& bytes, const QSize& wanted, long long max_bytes) {
  wmfD_Rect bbox{};
  Api api = open_scanned(bytes, bbox);
  if (!api) return {};
  const auto natural = natural_size(api.get());
  if (!natural) return {};
  QSize size = wanted.isValid() && !wanted.isEmpty() ? wanted.boundedTo(QSize(kMaxSidePx, kMaxSidePx)) : *natural;
  // Within the budget a metafile is drawn smaller, in its own proportions,
  // and stretched when shown larger.
  const long long budget_pixels = std::min(kMaxDecodePixels, max_bytes / kPlayBytesPerPixel);
  if (budget_pixels < 1) return {};
  const long long pixels = static_cast<long long>(size.width()) * size.height();
  if (pixels > budget_pixels) {
    const double f = std::sqrt(static_cast<double>(budget_pixels) / static_cast<double>(pixels));
    size = QSize(std::max(1, static_cast<int>(size.width() * f)), std::max(1, static_cast<int>(size.height() * f)));
  }
  wmf_gd_t* device = WMF_GD_GetData(api.get());
  if (!(device->flags & WMF_GD_SUPPORTS_PNG)) return {};
  device->type = wmf_gd_png;
  device->flags |= WMF_GD_OUTPUT_MEMORY;
  device->bbox = bbox;
  device->width = static_cast<unsigned>(size.width());
  device->height = static_cast<unsigned>(size.height());
  if (wmf_play(api.get(), 0, &bbox) != wmf_E_None || !device->memory) return {};
  const qsizetype length = png_length(device->memory);
  if (length <= 0) return {};
  // Read as PNG outright: asked to guess, Qt would load every image plugin.
  QByteArray png = QByteArray::fromRawData(device->memory, length);
  QBuffer buffer(&png);
  if (!buffer.open(QIODevice::ReadOnly)) return {};
  QImageReader reader(&buffer, "png");
  reader.setAutoDetectImageFormat(false);
  const QImage image = reader.read();
  if (image.isNull()) return {};
  return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
}

// Registered when the backend is linked in, before main() loads anything.
[[maybe_unused]] const bool registered = [] {
  register_picture_decoder(PictureDecoder{"wmf", probe_wmf, decode_wmf});
  return true;
}();

}  // namespace
}  // namespace platform_qt
