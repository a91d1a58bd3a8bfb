#include "platform/qt/jpeg_decoder.h"

#include <QFile>

#include <csetjmp>
#include <cstdio>
#include <vector>

#include <jpeglib.h>
// After jpeglib.h, which it needs.
#include <jerror.h>

namespace platform_qt {

namespace {

struct Failure {
  jpeg_error_mgr mgr{};
  std::jmp_buf jump{};
  bool truncated = false;
};

void on_error(j_common_ptr cinfo) {
  auto* f = reinterpret_cast<Failure*>(cinfo->err);
  std::longjmp(f->jump, 1);
}

void on_message(j_common_ptr cinfo, int level) {
  if (level >= 0) return;  // trace messages
  auto* f = reinterpret_cast<Failure*>(cinfo->err);
  // Data that ends early or breaks off at a marker: libjpeg fills the rest
  // with grey and calls it a warning.
  if (cinfo->err->msg_code == JWRN_JPEG_EOF || cinfo->err->msg_code == JWRN_HIT_MARKER) f->truncated = true;
}

// The file's bytes; empty when it cannot be read.
QByteArray read_all(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

bool looks_like_jpeg(const QByteArray& bytes) {
  return bytes.size() > 4 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xD8;
}

// Runs `body` on a decompressor reading `bytes`; false on any libjpeg error.
template <typename Body>
bool with_decompressor(const QByteArray& bytes, Failure& failure, Body&& body) {
  jpeg_decompress_struct cinfo{};
  cinfo.err = jpeg_std_error(&failure.mgr);
  failure.mgr.error_exit = on_error;
  failure.mgr.emit_message = on_message;
  if (setjmp(failure.jump)) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(bytes.constData()), static_cast<unsigned long>(bytes.size()));
  const bool ok = body(cinfo);
  jpeg_destroy_decompress(&cinfo);
  return ok;
}

}  // namespace

std::optional<QSize> probe_jpeg(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  // The header (with its markers) is at the start; 256 KB holds any real one.
  const QByteArray head = file.read(256 * 1024);
  if (!looks_like_jpeg(head)) return std::nullopt;
  Failure failure;
  QSize size;
  const bool ok = with_decompressor(head, failure, [&](jpeg_decompress_struct& cinfo) {
    if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) return false;
    // CMYK pictures (from print work) are left to Qt's reader.
    if (cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK) return false;
    size = QSize(static_cast<int>(cinfo.image_width), static_cast<int>(cinfo.image_height));
    return true;
  });
  if (!ok || size.isEmpty()) return std::nullopt;
  return size;
}

QImage decode_jpeg(const QString& path, const QSize& wanted, long long max_pixels) {
  const QByteArray bytes = read_all(path);
  if (!looks_like_jpeg(bytes)) return {};
  Failure failure;
  QImage out;
  const bool ok = with_decompressor(bytes, failure, [&](jpeg_decompress_struct& cinfo) {
    if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) return false;
    const long long w = cinfo.image_width, h = cinfo.image_height;
    if (w <= 0 || h <= 0) return false;
    // The smallest eighth that still covers what is wanted.
    unsigned eighths = 8;
    if (wanted.isValid())
      while (eighths > 1 && w * (eighths - 1) / 8 >= wanted.width() && h * (eighths - 1) / 8 >= wanted.height())
        --eighths;
    cinfo.scale_num = eighths;
    cinfo.scale_denom = 8;
    // Straight into Qt's 32-bit layout (libjpeg-turbo's extended colour spaces).
    if (cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK) return false;
    cinfo.out_color_space = JCS_EXT_BGRX;
    jpeg_calc_output_dimensions(&cinfo);
    const long long ow = cinfo.output_width, oh = cinfo.output_height;
    if (ow * oh > max_pixels) return false;
    out = QImage(static_cast<int>(ow), static_cast<int>(oh), QImage::Format_RGB32);
    if (out.isNull()) return false;
    jpeg_start_decompress(&cinfo);
    while (cinfo.output_scanline < cinfo.output_height) {
      JSAMPROW row = out.scanLine(static_cast<int>(cinfo.output_scanline));
      jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    return true;
  });
  if (!ok || failure.truncated) return {};
  return out;
}

}  // namespace platform_qt
