#include "platform/qt/jpeg_decoder.h"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>
// After jpeglib.h, which it needs.
#include <jerror.h>

namespace platform_qt {

namespace {

// libjpeg asks for this much more at a time.
constexpr qint64 kSourceStep = 64 * 1024;
// What libjpeg needs besides whole-picture buffers: a few rows of samples.
constexpr long long kMinWorkingBytes = 4LL << 20;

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

// libjpeg's source: the picture's bytes, fetched from the file as libjpeg
// reaches them.
struct Source {
  jpeg_source_mgr mgr{};
  PictureBytes* bytes = nullptr;
  qint64 offset = 0;  // of the first byte libjpeg has not been handed yet
};

void init_source(j_decompress_ptr) {}
void term_source(j_decompress_ptr) {}

boolean fill_input_buffer(j_decompress_ptr cinfo) {
  auto* src = reinterpret_cast<Source*>(cinfo->src);
  const qint64 present = src->bytes->reach(src->offset + kSourceStep);
  if (present <= src->offset) {
    // The end came before the image's: as libjpeg's own sources do, warn
    // and hand it an end-of-image marker.
    static const JOCTET kEnd[2] = {0xFF, JPEG_EOI};
    WARNMS(cinfo, JWRN_JPEG_EOF);
    src->mgr.next_input_byte = kEnd;
    src->mgr.bytes_in_buffer = 2;
    return TRUE;
  }
  src->mgr.next_input_byte = reinterpret_cast<const JOCTET*>(src->bytes->data() + src->offset);
  src->mgr.bytes_in_buffer = static_cast<size_t>(present - src->offset);
  src->offset = present;
  return TRUE;
}

void skip_input_data(j_decompress_ptr cinfo, long count) {
  auto* src = reinterpret_cast<Source*>(cinfo->src);
  if (count <= 0) return;
  if (static_cast<size_t>(count) <= src->mgr.bytes_in_buffer) {
    src->mgr.next_input_byte += count;
    src->mgr.bytes_in_buffer -= static_cast<size_t>(count);
    return;
  }
  // Past what it was handed: continue from there at the next fill.
  src->offset += count - static_cast<long>(src->mgr.bytes_in_buffer);
  src->mgr.bytes_in_buffer = 0;
}

bool looks_like_jpeg(PictureBytes& bytes) {
  const char* d = bytes.data();
  return bytes.reach(4) >= 4 && static_cast<unsigned char>(d[0]) == 0xFF && static_cast<unsigned char>(d[1]) == 0xD8;
}

// Runs `body` on a decompressor reading `bytes` from their start; false on
// any libjpeg error.
template <typename Body>
bool with_decompressor(PictureBytes& bytes, Failure& failure, Body&& body) {
  jpeg_decompress_struct cinfo{};
  Source source;
  source.bytes = &bytes;
  source.mgr.init_source = init_source;
  source.mgr.fill_input_buffer = fill_input_buffer;
  source.mgr.skip_input_data = skip_input_data;
  source.mgr.resync_to_restart = jpeg_resync_to_restart;
  source.mgr.term_source = term_source;
  cinfo.err = jpeg_std_error(&failure.mgr);
  failure.mgr.error_exit = on_error;
  failure.mgr.emit_message = on_message;
  if (setjmp(failure.jump)) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  cinfo.src = &source.mgr;
  const bool ok = body(cinfo);
  jpeg_destroy_decompress(&cinfo);
  return ok;
}

bool is_cmyk(const jpeg_decompress_struct& cinfo) {
  return cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
}

}  // namespace

std::optional<QSize> probe_jpeg(PictureBytes& bytes) {
  if (!looks_like_jpeg(bytes)) return std::nullopt;
  Failure failure;
  QSize size;
  const bool ok = with_decompressor(bytes, failure, [&](jpeg_decompress_struct& cinfo) {
    if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) return false;
    // CMYK pictures (from print work) are left to Qt's reader.
    if (is_cmyk(cinfo)) return false;
    size = QSize(static_cast<int>(cinfo.image_width), static_cast<int>(cinfo.image_height));
    return true;
  });
  if (!ok || size.isEmpty()) return std::nullopt;
  return size;
}

QImage decode_jpeg(PictureBytes& bytes, const QSize& wanted, long long max_pixels, long long max_bytes) {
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
    if (is_cmyk(cinfo)) return false;
    cinfo.out_color_space = JCS_EXT_BGRX;
    jpeg_calc_output_dimensions(&cinfo);
    const long long ow = cinfo.output_width, oh = cinfo.output_height;
    if (ow * oh > max_pixels) return false;
    // What is left beside the output is libjpeg's: a progressive (or
    // multi-scan) file needs the coefficients of the whole picture, at its
    // natural size whatever the scale, and asks for them at the start of
    // decompression; over this limit that start fails.
    const long long working = max_bytes - ow * oh * 4;
    if (working < kMinWorkingBytes) return false;
    cinfo.mem->max_memory_to_use = static_cast<long>(working);
    jpeg_start_decompress(&cinfo);
    out = QImage(static_cast<int>(ow), static_cast<int>(oh), QImage::Format_RGB32);
    if (out.isNull()) return false;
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
