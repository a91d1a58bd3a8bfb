#include "platform/qt/picture_bytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace platform_qt {

namespace {

// Each read of the file asks for at least this much.
constexpr qint64 kReadStep = 64 * 1024;

}  // namespace

std::shared_ptr<PictureBytes> PictureBytes::open(const QString& path) {
  std::shared_ptr<PictureBytes> bytes(new PictureBytes());
  // Not blocking: a pipe named like a picture must not hold the viewer up.
  bytes->fd_ = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  struct stat st {};
  if (bytes->fd_ < 0 || ::fstat(bytes->fd_, &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
  bytes->file_size_ = st.st_size;
  bytes->limit_ = std::min<qint64>(st.st_size, kMaxEncodedBytes);
  // Room for all that may be read, so the bytes never move while a decoder
  // points into them; what is never read is never touched, and costs no
  // memory.
  bytes->bytes_.reserve(bytes->limit_);
  return bytes;
}

PictureBytes::PictureBytes(QByteArray bytes)
    : bytes_(std::move(bytes)), limit_(bytes_.size()), file_size_(bytes_.size()) {}

PictureBytes::~PictureBytes() {
  if (fd_ >= 0) ::close(fd_);
}

qint64 PictureBytes::reach(qint64 end) {
  if (end > limit_ && file_size_ > limit_ && fd_ >= 0) withheld_ = true;
  end = std::min(end, limit_);
  if (end > bytes_.size() && fd_ >= 0) {
    const qint64 at = bytes_.size();
    const qint64 want = std::min(std::max(end, at + kReadStep), limit_) - at;
    bytes_.resize(at + want);
    qint64 got = 0;
    while (got < want) {
      const ssize_t n = ::read(fd_, bytes_.data() + at + got, static_cast<size_t>(want - got));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += n;
    }
    bytes_.resize(at + got);
    // A file that shrank or failed since it was opened ends here.
    if (got < want) limit_ = file_size_ = bytes_.size();
  }
  return std::min(end, bytes_.size());
}

void PictureBytes::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  limit_ = bytes_.size();
  // Give back the room kept for a file read only in part.
  if (bytes_.capacity() > 2 * bytes_.size() + kReadStep) bytes_.squeeze();
}

PictureDevice::PictureDevice(PictureBytes& bytes) : bytes_(bytes) {
  QIODevice::open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

bool PictureDevice::seek(qint64 pos) {
  if (pos < 0 || !QIODevice::seek(pos)) return false;
  at_ = pos;
  return true;
}

qint64 PictureDevice::readData(char* data, qint64 max_size) {
  const qint64 present = bytes_.reach(at_ + max_size);
  const qint64 n = std::max<qint64>(0, std::min(max_size, present - at_));
  if (n > 0) std::memcpy(data, bytes_.data() + at_, static_cast<size_t>(n));
  at_ += n;
  return n;
}

}  // namespace platform_qt
