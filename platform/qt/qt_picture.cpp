#include "platform/qt/qt_picture.h"

#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <future>
#include <mutex>

#include "platform/qt/jpeg_decoder.h"

namespace platform_qt {

namespace {

// The format of the common files by their first bytes.  Told to the reader,
// it goes straight to its handler; left to guess from the content, it loads
// and asks every image plugin installed first (milliseconds at start-up).
QByteArray format_by_signature(const QByteArray& head) {
  if (head.startsWith("\x89PNG\r\n\x1a\n")) return "png";
  if (head.startsWith("GIF87a") || head.startsWith("GIF89a")) return "gif";
  if (head.startsWith("BM")) return "bmp";
  if (head.size() >= 4 && head[0] == 0 && head[1] == 0 && head[2] == 1 && head[3] == 0) return "ico";
  if (head.startsWith("\xff\xd8")) return "jpeg";
  return {};
}

QByteArray format_of(PictureBytes& bytes) {
  const qint64 n = bytes.reach(8);
  return format_by_signature(QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(n)));
}

void prepare(QImageReader& reader, PictureBytes& bytes) {
  const QByteArray format = format_of(bytes);
  if (format.isEmpty()) {
    reader.setDecideFormatFromContent(true);
  } else {
    reader.setFormat(format);
    reader.setAutoDetectImageFormat(false);
  }
  // Never more than a decode may make (the reader refuses larger pictures
  // before it allocates them).
  reader.setAllocationLimit(static_cast<int>(kMaxDecodePixels * 4 / (1024 * 1024)));
}

std::optional<QSize> qt_probe(PictureBytes& bytes) {
  PictureDevice device(bytes);
  QImageReader reader(&device);
  prepare(reader, bytes);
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

// Whole, then reduced to what is wanted (these formats cannot scale while
// decoding); null when it does not decode to the end or over the budget.
QImage qt_decode(PictureBytes& bytes, const QSize& wanted, long long max_bytes) {
  PictureDevice device(bytes);
  QImageReader reader(&device);
  prepare(reader, bytes);
  const QSize natural = reader.size();
  if (natural.isValid()) {
    const long long pixels = static_cast<long long>(natural.width()) * natural.height();
    // The whole picture as the reader makes it, a 32-bit copy unless it is
    // one already, and the reduced result.
    const int read_bytes = std::max(1, QImage::toPixelFormat(reader.imageFormat()).bitsPerPixel() / 8);
    const long long whole = pixels * (read_bytes == 4 ? 4 : read_bytes + 4);
    const long long reduced =
        wanted.isValid() ? std::min(pixels, static_cast<long long>(wanted.width()) * wanted.height()) * 4 : 0;
    if (pixels > kMaxDecodePixels || whole + reduced > max_bytes) return {};
  }
  QImage img = reader.read();
  if (img.isNull()) return img;
  const QImage::Format want = img.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
  // In place where the depth allows.
  if (img.format() != want) img.convertTo(want);
  if (wanted.isValid() && wanted.width() < img.width() && wanted.height() < img.height())
    img = img.scaled(wanted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  return img;
}

QImage jpeg_decode(PictureBytes& bytes, const QSize& wanted, long long max_bytes) {
  return decode_jpeg(bytes, wanted, kMaxDecodePixels, max_bytes);
}

std::vector<PictureDecoder>& decoders() {
  static std::vector<PictureDecoder> list{PictureDecoder{"jpeg", probe_jpeg, jpeg_decode},
                                          PictureDecoder{"qt", qt_probe, qt_decode}};
  return list;
}

// Below this many target pixels a scaled copy is kept; above it (a zoomed
// photo) the painter scales only the visible part.
constexpr long long kScaledCopyLimitPx = 4'000'000;

struct Ahead {
  QString path;
  std::shared_future<std::shared_ptr<QtPicture>> result;
};
std::mutex g_ahead_mutex;
std::optional<Ahead> g_ahead;

}  // namespace

void register_picture_decoder(PictureDecoder decoder) {
  auto& list = decoders();
  list.insert(list.end() - 2, std::move(decoder));  // after the others registered, before the built-in ones
}

const std::vector<PictureDecoder>& picture_decoders() { return decoders(); }

QImage read_image_file(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray format = format_by_signature(file.peek(8));
  QImageReader reader(&file, format);
  reader.setAutoDetectImageFormat(format.isEmpty());
  return reader.read();
}

QSize decode_size_for(const QSize& natural, const QSize& screen) {
  if (!screen.isValid() || screen.isEmpty()) return natural;
  // Fitting never shows a picture larger than its natural size, nor larger
  // than covers the screen in the direction that limits it.
  const double scale = std::min(1.0, std::max(static_cast<double>(screen.width()) / natural.width(),
                                               static_cast<double>(screen.height()) / natural.height()));
  return QSize(std::max(1, static_cast<int>(std::ceil(natural.width() * scale))),
               std::max(1, static_cast<int>(std::ceil(natural.height() * scale))));
}

std::shared_ptr<QtPicture> QtPicture::load(const QString& path, const QSize& screen) {
  std::shared_ptr<PictureBytes> bytes = PictureBytes::open(path);
  if (!bytes) return nullptr;
  for (const PictureDecoder& d : decoders()) {
    if (!d.probe || !d.decode) continue;
    const std::optional<QSize> size = d.probe(*bytes);
    if (!size || !size->isValid() || size->isEmpty()) continue;
    // All that may yet be read of the file counts against the budget.
    QImage decoded = d.decode(*bytes, decode_size_for(*size, screen), kMaxPictureBytes - bytes->size_limit());
    // The decoder that knows the format has the last word: no other one
    // gets to show a file that broke off as a picture.
    if (decoded.isNull() || bytes->withheld()) return nullptr;
    bytes->close();
    // Decoded whole at its natural size: nothing larger can ever be made
    // of the file's bytes, so they go.
    if (decoded.size() == *size) bytes.reset();
    return std::shared_ptr<QtPicture>(new QtPicture(std::move(bytes), *size, d, std::move(decoded)));
  }
  return nullptr;
}

void QtPicture::ensure_covers(const QSize& need) const {
  if (decoded_.width() >= need.width() && decoded_.height() >= need.height()) return;
  if (decoded_.size() == natural_) return;
  // What failed once fails again: every repaint of a zoom would try it.
  if (refused_.isValid() && need.width() >= refused_.width() && need.height() >= refused_.height()) return;
  // The copy scaled for the last size goes: it is made again for the new one.
  scaled_ = QImage();
  const long long budget = kMaxPictureBytes - bytes_->present() - decoded_.sizeInBytes();
  QImage fresh = decoder_.decode(*bytes_, need.boundedTo(natural_), budget);
  if (fresh.isNull()) {
    refused_ = need;  // keep the copy we have (stretched)
    return;
  }
  decoded_ = std::move(fresh);
}

void QtPicture::paint(QPainter& painter, const QRect& target) const {
  if (target.isEmpty() || decoded_.isNull()) return;
  ensure_covers(target.size().boundedTo(natural_));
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

void decode_ahead(const QString& path, const QSize& screen) {
  // Only JPEG, which libjpeg decodes here without Qt's image plugins: those
  // must not be loaded from another thread while the application is made.
  {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || format_by_signature(file.read(8)) != "jpeg") return;
  }
  std::lock_guard lock(g_ahead_mutex);
  if (g_ahead) return;
  // Qt takes the first thread that needs its thread data for the main
  // thread; files are Qt objects, so make sure it is this one and not the
  // decoder's (else the application's windows would never be painted).
  (void)QThread::currentThread();
  g_ahead = Ahead{path, std::async(std::launch::async, [path, screen] { return QtPicture::load(path, screen); }).share()};
}

std::optional<std::shared_ptr<QtPicture>> take_decoded_ahead(const QString& path,
                                                             const std::function<void()>& meanwhile) {
  std::shared_future<std::shared_ptr<QtPicture>> result;
  {
    std::lock_guard lock(g_ahead_mutex);
    if (!g_ahead || g_ahead->path != path) return std::nullopt;
    result = g_ahead->result;
    g_ahead.reset();
  }
  if (meanwhile && result.wait_for(std::chrono::seconds(0)) != std::future_status::ready) meanwhile();
  return result.get();
}

}  // namespace platform_qt
