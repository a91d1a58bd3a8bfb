#pragma once
// JPEG through libjpeg directly: scaled while decoding (1/8 to 8/8 of the
// natural size), straight into 32-bit pixels, and strict: a file that ends
// or breaks before its last scan has not decoded (Qt's reader shows such a
// file with a grey rest).  libjpeg reads the bytes as it needs them and
// stops at the end of the image.
#include <QImage>
#include <QSize>

#include <optional>

#include "platform/qt/picture_bytes.h"

namespace platform_qt {

// The natural size of a JPEG this decoder reads (not CMYK ones).
std::optional<QSize> probe_jpeg(PictureBytes& bytes);
// At the smallest of libjpeg's scales that still covers `wanted` (the
// natural size if `wanted` is not smaller); a null image on failure, when
// the result would exceed `max_pixels`, or when the result and libjpeg's
// own memory would exceed `max_bytes` (a progressive file keeps every
// coefficient of the whole picture while it decodes).
QImage decode_jpeg(PictureBytes& bytes, const QSize& wanted, long long max_pixels, long long max_bytes);

}  // namespace platform_qt
