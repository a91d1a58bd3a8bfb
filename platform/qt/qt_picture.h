#pragma once
// A picture file known by its header; decoded when first painted, at the size
// it is painted, and decoded again only when a larger size is needed.
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

#include <memory>

#include "platform/platform.h"
#include "platform/qt/picture_decoders.h"

class QPainter;

namespace platform_qt {

class QtPicture : public platform::Picture {
 public:
  // nullptr when no decoder reads the file.
  static std::shared_ptr<QtPicture> open(const QString& path);

  int width_px() const override { return natural_.width(); }
  int height_px() const override { return natural_.height(); }

  // Paints the picture scaled to `target` (the natural size for an
  // unstretched picture); the painter's clip limits the work.  Nothing is
  // painted when decoding fails.
  void paint(QPainter& painter, const QRect& target) const;

  // The kept decoded copy's size (empty before the first paint).
  QSize decoded_size() const { return decoded_.size(); }

 private:
  QtPicture(QString path, QSize natural, PictureDecoder decoder)
      : path_(std::move(path)), natural_(natural), decoder_(std::move(decoder)) {}
  bool ensure_decoded(const QSize& need) const;

  QString path_;
  QSize natural_;
  PictureDecoder decoder_;
  mutable QImage decoded_;  // the kept copy, at most natural size
  mutable bool failed_ = false;
  mutable QImage scaled_;   // the last exact size painted, for repeated paints
};

}  // namespace platform_qt
