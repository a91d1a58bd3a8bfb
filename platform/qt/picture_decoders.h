#pragma once
// Decoders behind load_picture.  Qt's image readers (BMP, GIF, JPEG, PNG,
// ICO) are built in; another format (WMF, say) is added by registering a
// decoder before the first picture is loaded:
//
//   platform_qt::register_picture_decoder({"wmf", probe_wmf, decode_wmf});
//
// Registered decoders are asked first, in the order registered.
//
// The memory one picture takes stays well under 256 MB: everything it
// holds at once, its kept bytes (at most kMaxEncodedBytes), its decoded
// copy and a decode under way (that decode's output and the decoder's own
// working memory), is at most kMaxPictureBytes; and no decode makes more
// than kMaxDecodePixels.  A file that needs more is refused, as one that
// does not decode is; a zoom that would need more shows the copy it has,
// stretched.
#include <QImage>
#include <QSize>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

#include "platform/qt/picture_bytes.h"

namespace platform_qt {

// No decode makes more pixels than this (128 MB at 4 bytes each).
inline constexpr long long kMaxDecodePixels = 32LL * 1000 * 1000;
// All that one picture holds at once.
inline constexpr long long kMaxPictureBytes = 200LL << 20;

struct PictureDecoder {
  const char* name = "";
  // The natural size in pixels if this decoder reads the picture; cheap
  // (reads its header only).
  std::function<std::optional<QSize>(PictureBytes& bytes)> probe;
  // Decode at about `wanted` (never larger than the natural size is needed)
  // with at most `max_bytes` of output and working memory together; a null
  // image on failure or over that.  `wanted` may be the natural size.
  std::function<QImage(PictureBytes& bytes, const QSize& wanted, long long max_bytes)> decode;
};

void register_picture_decoder(PictureDecoder decoder);
// Registered decoders first, Qt's own last.
const std::vector<PictureDecoder>& picture_decoders();

}  // namespace platform_qt
