#include "office/libreoffice/writer_file_type.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace office::libreoffice {
namespace {

// The parts of a file read to tell its kind: the names of a zip package's
// parts stand in its local headers near the start and in its central
// directory at the end; a compound file's stream names stand in its
// directory, which may lie anywhere, so a compound file is read whole up
// to a bound that no teaching material comes near.
constexpr std::size_t kHeadBytes = 64 * 1024;
constexpr std::size_t kTailBytes = 256 * 1024;
constexpr std::size_t kWholeBytes = 64 * 1024 * 1024;

constexpr std::string_view kZipMagic{"PK\x03\x04", 4};
constexpr std::string_view kCompoundMagic{"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8};
constexpr std::string_view kRtfMagic{"{\\rtf"};
constexpr std::string_view kUtf8Bom{"\xEF\xBB\xBF"};
// The first part of an OpenDocument package, stored: its name at offset 30
// of the first local header, its content right after.
constexpr std::string_view kOdfMimetypeName{"mimetype"};
constexpr std::size_t kZipLocalHeaderBytes = 30;
constexpr std::size_t kZipStoredSizeAt = 18;
constexpr std::size_t kZipNameLengthAt = 26;
constexpr std::size_t kZipExtraLengthAt = 28;
constexpr std::string_view kOdfText{"application/vnd.oasis.opendocument.text"};

class File {
 public:
  explicit File(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
  ~File() {
    if (fd_ >= 0) ::close(fd_);
  }
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  bool ok() const { return fd_ >= 0; }
  // Up to `n` bytes from `offset`; fewer at the end; nothing on an error.
  std::string read(off_t offset, std::size_t n) const {
    std::string out(n, '\0');
    std::size_t got = 0;
    while (got < n) {
      const ssize_t r = ::pread(fd_, out.data() + got, n - got, offset + static_cast<off_t>(got));
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) break;
      got += static_cast<std::size_t>(r);
    }
    out.resize(got);
    return out;
  }

 private:
  int fd_;
};

std::string utf16le(std::string_view ascii) {
  std::string out;
  for (char c : ascii) {
    out.push_back(c);
    out.push_back('\0');
  }
  return out;
}

bool contains(std::string_view hay, std::string_view needle) { return hay.find(needle) != std::string_view::npos; }

WriterFileType of(WriterFileKind kind) {
  switch (kind) {
    case WriterFileKind::WordXml: return {kind, "MS Word 2007 XML"};
    case WriterFileKind::Word97: return {kind, "MS Word 97"};
    case WriterFileKind::OpenDocument: return {kind, "writer8"};
    case WriterFileKind::Rtf: return {kind, "Rich Text Format"};
    default: return {kind, ""};
  }
}

WriterFileType zip_package(const File& file, off_t size) {
  const std::string head = file.read(0, kHeadBytes);
  auto le = [&](std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(head[at + static_cast<std::size_t>(i)]);
    return static_cast<std::size_t>(v);
  };
  if (head.size() >= kZipLocalHeaderBytes && le(kZipNameLengthAt, 2) == kOdfMimetypeName.size() &&
      head.compare(kZipLocalHeaderBytes, kOdfMimetypeName.size(), kOdfMimetypeName) == 0) {
    const std::size_t at = kZipLocalHeaderBytes + kOdfMimetypeName.size() + le(kZipExtraLengthAt, 2);
    const std::string type = at < head.size() ? head.substr(at, le(kZipStoredSizeAt, 4)) : std::string();
    // Text and text templates; drawings, sheets and the rest are not ours.
    if (type == kOdfText || type == std::string(kOdfText) + "-template") return of(WriterFileKind::OpenDocument);
    return of(WriterFileKind::NotADocument);
  }
  const off_t tail_at = std::max<off_t>(0, size - static_cast<off_t>(kTailBytes));
  const std::string tail = file.read(tail_at, kTailBytes);
  for (std::string_view other : {"xl/workbook", "ppt/presentation", "visio/document"}) {
    if ((contains(head, other) || contains(tail, other)) && !contains(head, "word/") && !contains(tail, "word/"))
      return of(WriterFileKind::NotADocument);
  }
  // Anything else in a zip is taken for a Word package: one that is not, or
  // is cut short, fails to load and counts as damaged.
  return of(WriterFileKind::WordXml);
}

WriterFileType compound_file(const File& file, off_t size) {
  const std::string whole = file.read(0, std::min<std::size_t>(static_cast<std::size_t>(size), kWholeBytes));
  if (contains(whole, utf16le("EncryptedPackage"))) return of(WriterFileKind::WordXml);
  if (!contains(whole, utf16le("WordDocument"))) {
    for (std::string_view other : {"Workbook", "Book", "PowerPoint Document", "VisioDocument"})
      if (contains(whole, utf16le(other))) return of(WriterFileKind::NotADocument);
  }
  // A compound file cut short may have lost its directory: the Word filter
  // says whether it is one.
  return of(WriterFileKind::Word97);
}

}  // namespace

WriterFileType writer_file_type(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return of(errno == ENOENT || errno == ENOTDIR ? WriterFileKind::Missing
                                                                                      : WriterFileKind::Unreadable);
  if (!S_ISREG(st.st_mode)) return of(WriterFileKind::Unreadable);
  if (st.st_size == 0) return of(WriterFileKind::Empty);
  File file(path);
  if (!file.ok()) return of(WriterFileKind::Unreadable);
  const std::string start = file.read(0, 16);
  if (start.empty()) return of(WriterFileKind::Unreadable);
  std::string_view s(start);
  if (s.substr(0, kZipMagic.size()) == kZipMagic) return zip_package(file, st.st_size);
  if (s.substr(0, kCompoundMagic.size()) == kCompoundMagic) return compound_file(file, st.st_size);
  if (s.substr(0, kUtf8Bom.size()) == kUtf8Bom) s.remove_prefix(kUtf8Bom.size());
  if (s.substr(0, kRtfMagic.size()) == kRtfMagic) return of(WriterFileKind::Rtf);
  return of(WriterFileKind::NotADocument);
}

}  // namespace office::libreoffice
