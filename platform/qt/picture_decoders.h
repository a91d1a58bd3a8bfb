#pragma once
// Decoders behind load_picture.  Qt's image readers (BMP, GIF, JPEG, PNG,
// ICO) are built in; another format (WMF, say) is added by registering a
// decoder before the first picture is loaded:
//
//   platform_qt::register_picture_decoder({"wmf", probe_wmf, decode_wmf});
//
// Registered decoders are asked first, in the order registered.
#include <QImage>
#include <QSize>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace platform_qt {

struct PictureDecoder {
  const char* name = "";
  // The natural size in pixels if this decoder reads the file; cheap (header only).
  std::function<std::optional<QSize>(const QString& path)> probe;
  // Decode at about `wanted` (never larger than the natural size is needed);
  // a null image on failure.  `wanted` may be the natural size.
  std::function<QImage(const QString& path, const QSize& wanted)> decode;
};

void register_picture_decoder(PictureDecoder decoder);
// Registered decoders first, Qt's own last.
const std::vector<PictureDecoder>& picture_decoders();

}  // namespace platform_qt
