#pragma once
// JPEG through libjpeg directly: scaled while decoding (1/8 to 8/8 of the
// natural size), straight into 32-bit pixels, and strict: a file that ends
// or breaks before its last scan has not decoded (Qt's reader shows such a
// file with a grey rest).
#include <QImage>
#include <QSize>
#include <QString>

#include <optional>

namespace platform_qt {

// The natural size of a JPEG this decoder reads (not CMYK ones).
std::optional<QSize> probe_jpeg(const QString& path);
// At the smallest of libjpeg's scales that still covers `wanted` (the
// natural size if `wanted` is not smaller); a null image on failure or when
// the result would exceed `max_pixels`.
QImage decode_jpeg(const QString& path, const QSize& wanted, long long max_pixels);

}  // namespace platform_qt
