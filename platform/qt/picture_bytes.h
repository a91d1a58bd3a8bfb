#pragma once
// The encoded bytes of one picture file, read from the file only as far as
// its decoder asks, and kept.  A picture decodes again (a zoom needs more
// pixels than the first decode made) from these bytes, never from its
// path: the file may have been replaced or deleted since it was opened.
//
// No more than kMaxEncodedBytes of a file are ever read, and nothing past
// the size the file had when it was opened: a valid picture followed by
// gigabytes of anything costs what the picture needs.  A format that asks
// for more sees the bytes end there, and fails as a cut-off file does.
#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <memory>

namespace platform_qt {

// The most of one file that is read and kept (64 MB: a 21-megapixel
// uncompressed bitmap, or any photo).
inline constexpr qint64 kMaxEncodedBytes = 64LL << 20;

class PictureBytes {
 public:
  // Reads from `path` as decoders ask; nullptr when it cannot be opened.
  static std::shared_ptr<PictureBytes> open(const QString& path);
  // Bytes that are all there is (a test's, or another source's).
  explicit PictureBytes(QByteArray bytes);
  ~PictureBytes();
  PictureBytes(const PictureBytes&) = delete;
  PictureBytes& operator=(const PictureBytes&) = delete;

  // Makes the bytes up to `end` present where the file has them, and
  // returns how many are present (fewer than `end` at the end of the file
  // or of what may be read).  Read in steps, so a decoder that asks for a
  // few bytes more at a time does not make a read call for each.
  qint64 reach(qint64 end);
  const char* data() const { return bytes_.constData(); }
  // How many bytes there are now, and at most (the file's size when
  // opened, within the limit).
  qint64 present() const { return bytes_.size(); }
  qint64 size_limit() const { return limit_; }
  // Whether a decoder asked for bytes of the file that the limit withheld:
  // whatever it made of the rest is not the picture.
  bool withheld() const { return withheld_; }
  // Reads no more: from now on what was read is the whole picture.
  void close();

 private:
  PictureBytes() = default;
  // A plain descriptor, not a Qt object: a picture decoded ahead on another
  // thread is handed over with its bytes.
  int fd_ = -1;
  QByteArray bytes_;
  qint64 limit_ = 0;
  qint64 file_size_ = 0;
  bool withheld_ = false;
};

// Qt's image readers read through this device: a random-access view of the
// bytes that reads more of the file only as far as they ask.
class PictureDevice : public QIODevice {
 public:
  explicit PictureDevice(PictureBytes& bytes);
  bool isSequential() const override { return false; }
  qint64 size() const override { return bytes_.size_limit(); }
  bool seek(qint64 pos) override;

 protected:
  qint64 readData(char* data, qint64 max_size) override;
  qint64 writeData(const char*, qint64) override { return -1; }

 private:
  PictureBytes& bytes_;
  qint64 at_ = 0;
};

}  // namespace platform_qt
