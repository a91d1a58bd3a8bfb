#pragma once
// A picture file, accepted only once it has really decoded: at load it is
// decoded whole, at the largest size it can first be shown at (its natural
// size, or less where that still covers the screen), within the budget of
// picture_decoders.h.  A larger size painted later (a zoom) decodes again
// from the bytes read at load, never from the file; if that fails the kept
// copy is stretched.  A picture decoded at its natural size keeps no bytes.
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "platform/platform.h"
#include "platform/qt/picture_bytes.h"
#include "platform/qt/picture_decoders.h"

class QPainter;

namespace platform_qt {

class QtPicture : public platform::Picture {
 public:
  // nullptr when no decoder reads the file, it is over the budget, or it
  // does not decode to the end.  `screen` bounds the decoded size.
  static std::shared_ptr<QtPicture> load(const QString& path, const QSize& screen);

  int width_px() const override { return natural_.width(); }
  int height_px() const override { return natural_.height(); }

  // Paints the picture scaled to `target` (the natural size for an
  // unstretched picture); the painter's clip limits the work.
  void paint(QPainter& painter, const QRect& target) const;

  // The kept decoded copy's size.
  QSize decoded_size() const { return decoded_.size(); }
  // How many of the file's bytes are kept for decoding again.
  long long kept_file_bytes() const { return bytes_ ? bytes_->present() : 0; }

 private:
  QtPicture(std::shared_ptr<PictureBytes> bytes, QSize natural, PictureDecoder decoder, QImage decoded)
      : bytes_(std::move(bytes)), natural_(natural), decoder_(std::move(decoder)), decoded_(std::move(decoded)) {}
  void ensure_covers(const QSize& need) const;

  std::shared_ptr<PictureBytes> bytes_;  // what was read at load (none at natural size)
  QSize natural_;
  PictureDecoder decoder_;
  mutable QImage decoded_;  // the kept copy, at most natural size
  mutable QImage scaled_;   // the last exact size painted, for repeated paints
  mutable QSize refused_;   // the smallest size a decode failed at
};

// An image file (icons, cursors) read as the format its first bytes name:
// a PNG or BMP then loads no image plugin (reading by file name makes Qt
// load and ask every one installed).  Null when it does not read.
QImage read_image_file(const QString& path);

// The size to decode a picture of `natural` pixels at so that it covers a
// `screen` (never more than natural; the natural size without a screen).
QSize decode_size_for(const QSize& natural, const QSize& screen);

// Decoding ahead: starts decoding `path` on a thread of its own now (a
// program passes its command line's picture while it is still starting);
// a later load of the same path takes that result.  Only one at a time,
// and only JPEG (photos; every other format loads when asked for).
void decode_ahead(const QString& path, const QSize& screen);
// The result for `path` if it was decoded ahead, else nothing.  When it is
// not ready yet, `meanwhile` runs before waiting for it.
std::optional<std::shared_ptr<QtPicture>> take_decoded_ahead(const QString& path,
                                                             const std::function<void()>& meanwhile = {});

}  // namespace platform_qt
