#include "office/xlsx/zip_package.h"

#include <zip.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>

#include "office/c_handle.h"
#include "office/spreadsheet_error.h"
#include "office/xlsx/bytes.h"
#include "office/xlsx/errors.h"
#include "office/xlsx/limits.h"
#include "office/xlsx/zip_format.h"

namespace office::xlsx {

using namespace zipfmt;

namespace {

using ZipSource = CHandle<zip_source_t, zip_source_free>;
using ZipFile = CHandle<zip_file_t, zip_fclose>;

// A libzip error record, released however the call ends.
struct ZipError {
  zip_error_t error;
  ZipError() { zip_error_init(&error); }
  ~ZipError() { zip_error_fini(&error); }
  ZipError(const ZipError&) = delete;
  ZipError& operator=(const ZipError&) = delete;
};

[[noreturn]] void out_of_memory() { throw SpreadsheetError(SpreadsheetErrorKind::Io, "内存不足"); }

}  // namespace

void ZipPackage::ArchiveDiscard::operator()(zip* archive) const noexcept { zip_discard(archive); }

bool looks_like_zip(std::string_view bytes) {
  if (bytes.size() < 4) return false;
  std::uint32_t signature = ByteReader(bytes, "压缩包").u32(0);
  return signature == kLocalSignature || signature == kEndSignature || signature == kSplitMarker;
}

std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

ZipPackage::ZipPackage(std::string bytes) : owned_(std::move(bytes)), bytes_(owned_) { open_archive(); }

ZipPackage::ZipPackage(std::string_view bytes, int) : bytes_(bytes) { open_archive(); }

ZipPackage::~ZipPackage() = default;

void ZipPackage::open_archive() {
  ZipError error;
  ZipSource source(zip_source_buffer_create(bytes_.data(), bytes_.size(), 0, &error.error));
  if (!source) out_of_memory();
  archive_.reset(zip_open_from_source(source.get(), ZIP_RDONLY | ZIP_CHECKCONS, &error.error));
  if (!archive_) damaged("不是完整的 zip 压缩包");
  source.release();  // the archive owns it now
  zip_int64_t count = zip_get_num_entries(archive_.get(), 0);
  if (count < 0 || static_cast<std::uint64_t>(count) > kMaxEntries) too_large("压缩包里的条目太多");
  names_.reserve(static_cast<std::size_t>(count));
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* name = zip_get_name(archive_.get(), static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
    if (!name) damaged("压缩包目录损坏");
    if (!index_.emplace(ascii_lower(name), static_cast<std::uint64_t>(i)).second) damaged("压缩包里有重名的条目");
    names_.emplace_back(name);
  }
}

std::optional<std::string> ZipPackage::find(std::string_view part) const {
  auto it = index_.find(ascii_lower(part));
  if (it == index_.end()) return std::nullopt;
  return names_[it->second];
}

std::string ZipPackage::read(std::string_view part) { return read(part, kMaxPartBytes); }

std::string ZipPackage::read(std::string_view part, std::size_t max_bytes) {
  auto it = index_.find(ascii_lower(part));
  if (it == index_.end()) damaged("缺少部件 " + std::string(part));
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(archive_.get(), it->second, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) {
    damaged("无法读取部件 " + std::string(part));
  }
  if (st.size > max_bytes || read_total_ + st.size > kMaxPackageBytes) too_large("部件太大：" + std::string(part));
  ZipFile f(zip_fopen_index(archive_.get(), it->second, 0));
  if (!f) damaged("无法读取部件 " + std::string(part));
  std::string out(static_cast<std::size_t>(st.size), '\0');
  std::size_t got = 0;
  bool ok = true;
  while (got < out.size()) {
    zip_int64_t n = zip_fread(f.get(), out.data() + got, out.size() - got);
    if (n <= 0) {
      ok = false;
      break;
    }
    got += static_cast<std::size_t>(n);
  }
  // The declared size must be the whole entry: one more read gives nothing.
  char extra;
  if (!ok || zip_fread(f.get(), &extra, 1) != 0) damaged("部件内容与声明的大小不符：" + std::string(part));
  read_total_ += out.size();
  return out;
}

std::string ZipPackage::rewrite(const std::map<std::string, std::string>& replace,
                                const std::set<std::string>& remove) const {
  if (auto direct = rewrite_directly(replace, remove)) return *direct;
  return rewrite_with_libzip(replace, remove);
}

namespace {

// Raw deflate (no zlib header), as zip entries store it.
std::optional<std::string> deflate_raw(const std::string& data) {
  struct Stream {
    z_stream z{};
    bool ready = false;
    ~Stream() {
      if (ready) deflateEnd(&z);
    }
  } s;
  if (deflateInit2(&s.z, 1, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) return std::nullopt;
  s.ready = true;
  std::string out(deflateBound(&s.z, data.size()) + 16, '\0');
  s.z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  s.z.avail_in = static_cast<uInt>(data.size());
  s.z.next_out = reinterpret_cast<Bytef*>(out.data());
  s.z.avail_out = static_cast<uInt>(out.size());
  if (deflate(&s.z, Z_FINISH) != Z_STREAM_END) return std::nullopt;
  out.resize(s.z.total_out);
  return out;
}

}  // namespace

// Copies unchanged entries byte for byte (local header, data and data
// descriptor) and writes replaced ones freshly deflated.  Nothing when the
// archive needs zip64 or anything looks unusual: libzip then does it.
std::optional<std::string> ZipPackage::rewrite_directly(const std::map<std::string, std::string>& replace,
                                                        const std::set<std::string>& remove) const {
  ByteReader in(bytes_, "压缩包");
  if (in.size() < kEndSize) return std::nullopt;
  std::size_t eocd = std::string_view::npos;
  std::size_t lowest = in.size() > kEndSize + kMaxCommentLength ? in.size() - kEndSize - kMaxCommentLength : 0;
  for (std::size_t i = in.size() - kEndSize + 1; i-- > lowest;) {
    if (in.u32(i) == kEndSignature) {
      eocd = i;
      break;
    }
  }
  if (eocd == std::string_view::npos) return std::nullopt;
  std::uint16_t count = in.u16(eocd + kEndEntries);
  std::uint32_t cd_size = in.u32(eocd + kEndDirectorySize), cd_offset = in.u32(eocd + kEndDirectoryOffset);
  if (in.u16(eocd + kEndDisk) != 0 || in.u16(eocd + kEndDirectoryDisk) != 0 ||
      count != in.u16(eocd + kEndEntriesOnDisk) || count == kZip64Count || cd_offset == kZip64Size ||
      static_cast<std::uint64_t>(cd_offset) + cd_size > eocd) {
    return std::nullopt;
  }
  std::map<std::string, const std::string*> replace_lower;
  for (const auto& [k, v] : replace) replace_lower[ascii_lower(k)] = &v;
  std::set<std::string> remove_lower;
  for (const auto& k : remove) remove_lower.insert(ascii_lower(k));

  ByteWriter out, cd;
  out.reserve(in.size() + 4096);
  std::uint16_t written = 0;
  std::size_t pos = cd_offset;
  for (std::uint16_t e = 0; e < count; ++e) {
    if (pos + kCentralSize > eocd || in.u32(pos) != kCentralSignature) return std::nullopt;
    std::uint16_t flags = in.u16(pos + kCentralFlags);
    std::uint32_t csize = in.u32(pos + kCentralCompressedSize), usize = in.u32(pos + kCentralSize32);
    std::uint16_t n = in.u16(pos + kCentralNameLength), m = in.u16(pos + kCentralExtraLength),
                  k = in.u16(pos + kCentralCommentLength);
    std::uint32_t local = in.u32(pos + kCentralLocalOffset);
    if (csize == kZip64Size || usize == kZip64Size || local == kZip64Size) return std::nullopt;
    std::size_t record_size = kCentralSize + n + m + k;
    if (pos + record_size > eocd) return std::nullopt;
    std::string_view name = in.bytes(pos + kCentralSize, n);
    std::string key = ascii_lower(name);
    ByteWriter record{std::string(in.bytes(pos, record_size))};
    pos += record_size;
    if (remove_lower.count(key)) continue;
    if (local + kLocalSize > cd_offset || in.u32(local) != kLocalSignature) return std::nullopt;
    std::uint16_t ln = in.u16(local + kLocalNameLength), lm = in.u16(local + kLocalExtraLength);
    std::size_t offset_now = out.size();
    if (offset_now > kMaxOffset) return std::nullopt;
    auto hit = replace_lower.find(key);
    if (hit == replace_lower.end()) {
      std::size_t end = local + kLocalSize + ln + lm + csize;
      if (flags & kFlagDataDescriptor) {
        if (end + 4 <= cd_offset && in.u32(end) == kDescriptorSignature) end += 4;
        end += kDescriptorSize;
      }
      if (end > cd_offset) return std::nullopt;
      out.bytes(in.bytes(local, end - local));
      record.set_u32(kCentralLocalOffset, static_cast<std::uint32_t>(offset_now));
    } else {
      const std::string& content = *hit->second;
      auto packed = deflate_raw(content);
      if (!packed || content.size() > kMaxOffset) return std::nullopt;
      auto crc = static_cast<std::uint32_t>(crc32_z(0, reinterpret_cast<const Bytef*>(content.data()), content.size()));
      ByteReader old(record.str(), "压缩包");
      std::uint16_t name_flag = flags & kFlagUtf8Name;  // the only flag that still holds
      out.u32(kLocalSignature)
          .u16(kVersionDeflate)
          .u16(name_flag)
          .u16(kMethodDeflate)
          .u16(old.u16(kCentralTime))
          .u16(old.u16(kCentralDate))
          .u32(crc)
          .u32(static_cast<std::uint32_t>(packed->size()))
          .u32(static_cast<std::uint32_t>(content.size()))
          .u16(n)
          .u16(0)
          .bytes(name)
          .bytes(*packed);
      // The central record keeps its name and comment, not its extra field.
      std::string comment(old.bytes(kCentralSize + n + m, k));
      record = ByteWriter(std::string(old.bytes(0, kCentralSize + n)) + comment);
      record.set_u16(kCentralVersionNeeded, kVersionDeflate);
      record.set_u16(kCentralFlags, name_flag);
      record.set_u16(kCentralMethod, kMethodDeflate);
      record.set_u32(kCentralCrc, crc);
      record.set_u32(kCentralCompressedSize, static_cast<std::uint32_t>(packed->size()));
      record.set_u32(kCentralSize32, static_cast<std::uint32_t>(content.size()));
      record.set_u16(kCentralExtraLength, 0);
      record.set_u32(kCentralLocalOffset, static_cast<std::uint32_t>(offset_now));
    }
    cd.bytes(record.str());
    ++written;
  }
  if (out.size() > kMaxOffset) return std::nullopt;
  ByteWriter end{std::string(in.bytes(eocd, in.size() - eocd))};
  end.set_u16(kEndEntriesOnDisk, written);
  end.set_u16(kEndEntries, written);
  end.set_u32(kEndDirectorySize, static_cast<std::uint32_t>(cd.size()));
  end.set_u32(kEndDirectoryOffset, static_cast<std::uint32_t>(out.size()));
  out.bytes(cd.str()).bytes(end.str());
  return out.take();
}

std::string ZipPackage::rewrite_with_libzip(const std::map<std::string, std::string>& replace,
                                            const std::set<std::string>& remove) const {
  ZipError error;
  // libzip takes ownership of the buffer it writes back into and frees it
  // itself, so it gets its own malloc'ed copy.
  void* copy = std::malloc(bytes_.size() ? bytes_.size() : 1);
  if (!copy) out_of_memory();
  std::memcpy(copy, bytes_.data(), bytes_.size());
  ZipSource src(zip_source_buffer_create(copy, bytes_.size(), 1, &error.error));
  if (!src) {
    std::free(copy);
    out_of_memory();
  }
  // Our reference outlives the archive: the result is read from it after
  // the archive is closed.
  zip_source_keep(src.get());
  Archive za(zip_open_from_source(src.get(), 0, &error.error));
  if (!za) {
    zip_source_free(src.get());  // the archive's reference, never taken
    damaged("压缩包无法重写");
  }
  for (const auto& [part, content] : replace) {
    auto it = index_.find(ascii_lower(part));
    if (it == index_.end()) damaged("缺少部件 " + part);
    ZipSource s(zip_source_buffer(za.get(), content.data(), content.size(), 0));
    if (!s) out_of_memory();
    if (zip_file_replace(za.get(), it->second, s.get(), 0) != 0) damaged("部件无法替换：" + part);
    s.release();  // the archive's now
    // Fast deflate: the worksheet is small and saving is on the roll call's path.
    zip_set_file_compression(za.get(), it->second, ZIP_CM_DEFLATE, 1);
  }
  for (const auto& part : remove) {
    auto it = index_.find(ascii_lower(part));
    if (it != index_.end() && zip_delete(za.get(), it->second) != 0) damaged("部件无法删除：" + part);
  }
  if (zip_close(za.get()) != 0) damaged("压缩包无法写出");
  za.release();  // closed and freed by zip_close
  std::string out;
  if (zip_source_open(src.get()) != 0) damaged("压缩包无法写出");
  zip_source_seek(src.get(), 0, SEEK_END);
  zip_int64_t size = zip_source_tell(src.get());
  zip_source_seek(src.get(), 0, SEEK_SET);
  if (size > 0) {
    out.resize(static_cast<std::size_t>(size));
    if (zip_source_read(src.get(), out.data(), out.size()) != size) out.clear();
  }
  zip_source_close(src.get());
  if (out.empty()) damaged("压缩包无法写出");
  return out;
}

}  // namespace office::xlsx
