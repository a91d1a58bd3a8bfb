#include "platform/qt/qt_picture.h"

#include <QImageReader>
#include <QPainter>

namespace platform_qt {

namespace {

std::optional<QSize> qt_probe(const QString& path) {
  QImageReader reader(path);
  reader.setDecideFormatFromContent(true);
  if (!reader.canRead()) return std::nullopt;
  QSize size = reader.size();
  if (!size.isValid()) {
    // A few handlers only know the size after decoding.
    const QImage img = reader.read();
    if (img.isNull()) return std::nullopt;
    size = img.size();
  }
  return size;
}

QImage qt_decode(const QString& path, const QSize& wanted) {
  QImageReader reader(path);
  reader.setDecideFormatFromContent(true);
  const QSize natural = reader.size();
  // JPEG scales while decoding (a 24-megapixel photo at screen size decodes
  // many times faster); other formats decode whole.
  if (reader.format() == "jpeg" && natural.isValid() && wanted.isValid() && wanted.width() < natural.width() &&
      wanted.height() < natural.height())
    reader.setScaledSize(wanted);
  QImage img = reader.read();
  if (img.isNull()) return img;
  const QImage::Format want = img.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
  if (img.format() != want) img = img.convertToFormat(want);
  return img;
}

std::vector<PictureDecoder>& decoders() {
  static std::vector<PictureDecoder> list{PictureDecoder{"qt", qt_probe, qt_decode}};
  return list;
}

// Below this many target pixels a scaled copy is kept; above it (a zoomed
// photo) the painter scales only the visible part.
constexpr long long kScaledCopyLimitPx = 4'000'000;

}  // namespace

void register_picture_decoder(PictureDecoder decoder) {
  auto& list = decoders();
  list.insert(list.end() - 1, std::move(decoder));  // Qt's stays last
}

const std::vector<PictureDecoder>& picture_decoders() { return decoders(); }

std::shared_ptr<QtPicture> QtPicture::open(const QString& path) {
  for (const PictureDecoder& d : decoders()) {
    if (!d.probe || !d.decode) continue;
    if (auto size = d.probe(path); size && size->isValid() && !size->isEmpty())
      return std::shared_ptr<QtPicture>(new QtPicture(path, *size, d));
  }
  return nullptr;
}

bool QtPicture::ensure_decoded(const QSize& need) const {
  if (failed_) return false;
  if (!decoded_.isNull() && decoded_.width() >= need.width() && decoded_.height() >= need.height()) return true;
  QImage fresh = decoder_.decode(path_, need);
  if (fresh.isNull()) {
    failed_ = decoded_.isNull();
    return !decoded_.isNull();
  }
  decoded_ = std::move(fresh);
  scaled_ = QImage();
  return true;
}

void QtPicture::paint(QPainter& painter, const QRect& target) const {
  if (target.isEmpty()) return;
  if (!ensure_decoded(target.size().boundedTo(natural_))) return;
  if (decoded_.size() == target.size()) {
    painter.drawImage(target.topLeft(), decoded_);
    return;
  }
  if (static_cast<long long>(target.width()) * target.height() <= kScaledCopyLimitPx) {
    if (scaled_.size() != target.size())
      scaled_ = decoded_.scaled(target.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    painter.drawImage(target.topLeft(), scaled_);
    return;
  }
  painter.save();
  painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
  painter.drawImage(QRectF(target), decoded_);
  painter.restore();
}

}  // namespace platform_qt
