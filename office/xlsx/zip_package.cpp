#include "office/xlsx/zip_package.h"

#include <zip.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>

#include "office/spreadsheet_error.h"
#include "office/xlsx/limits.h"

namespace office::xlsx {
namespace {

[[noreturn]] void damaged(const std::string& why) {
  throw SpreadsheetError(SpreadsheetErrorKind::Damaged, why);
}

}  // namespace

std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

ZipPackage::ZipPackage(std::string bytes) : owned_(std::move(bytes)), bytes_(owned_) { open_archive(); }

ZipPackage::ZipPackage(std::string_view bytes, int) : bytes_(bytes) { open_archive(); }

void ZipPackage::open_archive() {
  zip_error_t error;
  zip_error_init(&error);
  source_ = zip_source_buffer_create(bytes_.data(), bytes_.size(), 0, &error);
  if (!source_) {
    zip_error_fini(&error);
    throw SpreadsheetError(SpreadsheetErrorKind::Io, "内存不足");
  }
  archive_ = zip_open_from_source(source_, ZIP_RDONLY | ZIP_CHECKCONS, &error);
  zip_error_fini(&error);
  if (!archive_) {
    zip_source_free(source_);
    source_ = nullptr;
    damaged("不是完整的 zip 压缩包");
  }
  zip_int64_t count = zip_get_num_entries(archive_, 0);
  if (count < 0 || static_cast<std::uint64_t>(count) > kMaxEntries) {
    zip_discard(archive_);  // frees the source too
    archive_ = nullptr;
    throw SpreadsheetError(SpreadsheetErrorKind::TooLarge, "压缩包里的条目太多");
  }
  names_.reserve(static_cast<std::size_t>(count));
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* name = zip_get_name(archive_, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
    if (!name) {
      zip_discard(archive_);
      archive_ = nullptr;
      damaged("压缩包目录损坏");
    }
    std::string key = ascii_lower(name);
    if (!index_.emplace(key, static_cast<std::uint64_t>(i)).second) {
      zip_discard(archive_);
      archive_ = nullptr;
      damaged("压缩包里有重名的条目");
    }
    names_.emplace_back(name);
  }
}

ZipPackage::~ZipPackage() {
  if (archive_) zip_discard(archive_);  // also frees source_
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
  if (zip_stat_index(archive_, it->second, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) {
    damaged("无法读取部件 " + std::string(part));
  }
  if (st.size > max_bytes || read_total_ + st.size > kMaxPackageBytes) {
    throw SpreadsheetError(SpreadsheetErrorKind::TooLarge, "部件太大：" + std::string(part));
  }
  zip_file_t* f = zip_fopen_index(archive_, it->second, 0);
  if (!f) damaged("无法读取部件 " + std::string(part));
  std::string out(static_cast<std::size_t>(st.size), '\0');
  std::size_t got = 0;
  bool ok = true;
  while (got < out.size()) {
    zip_int64_t n = zip_fread(f, out.data() + got, out.size() - got);
    if (n <= 0) {
      ok = false;
      break;
    }
    got += static_cast<std::size_t>(n);
  }
  // The declared size must be the whole entry: one more read gives nothing.
  if (ok) {
    char extra;
    if (zip_fread(f, &extra, 1) != 0) ok = false;
  }
  zip_fclose(f);
  if (!ok) damaged("部件内容与声明的大小不符：" + std::string(part));
  read_total_ += out.size();
  return out;
}

std::string ZipPackage::rewrite(const std::map<std::string, std::string>& replace,
                                const std::set<std::string>& remove) const {
  if (auto direct = rewrite_directly(replace, remove)) return *direct;
  return rewrite_with_libzip(replace, remove);
}

namespace {

std::uint32_t rd32(std::string_view b, std::size_t at) {
  const auto* p = reinterpret_cast<const unsigned char*>(b.data() + at);
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint16_t rd16(std::string_view b, std::size_t at) {
  const auto* p = reinterpret_cast<const unsigned char*>(b.data() + at);
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
void wr32(std::string& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
void wr16(std::string& b, std::size_t at, std::uint16_t v) {
  b[at] = static_cast<char>(v & 0xFF);
  b[at + 1] = static_cast<char>(v >> 8);
}

// Raw deflate (no zlib header), as zip entries store it.
std::optional<std::string> deflate_raw(const std::string& data) {
  z_stream z{};
  if (deflateInit2(&z, 1, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) return std::nullopt;
  std::string out(deflateBound(&z, data.size()) + 16, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  int rc = deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  if (rc != Z_STREAM_END) return std::nullopt;
  return out;
}

}  // namespace

// Copies unchanged entries byte for byte (local header, data and data
// descriptor) and writes replaced ones freshly deflated.  Nothing when the
// archive needs zip64 or anything looks unusual: libzip then does it.
std::optional<std::string> ZipPackage::rewrite_directly(const std::map<std::string, std::string>& replace,
                                                        const std::set<std::string>& remove) const {
  std::string_view in(bytes_);
  if (in.size() < 22) return std::nullopt;
  std::size_t eocd = std::string_view::npos;
  std::size_t lowest = in.size() > 65557 ? in.size() - 65557 : 0;
  for (std::size_t i = in.size() - 22 + 1; i-- > lowest;) {
    if (rd32(in, i) == 0x06054b50) {
      eocd = i;
      break;
    }
  }
  if (eocd == std::string_view::npos) return std::nullopt;
  std::uint16_t count = rd16(in, eocd + 10);
  std::uint32_t cd_size = rd32(in, eocd + 12), cd_offset = rd32(in, eocd + 16);
  if (rd16(in, eocd + 4) != 0 || rd16(in, eocd + 6) != 0 || count != rd16(in, eocd + 8) || count == 0xFFFF ||
      cd_offset == 0xFFFFFFFF || static_cast<std::uint64_t>(cd_offset) + cd_size > eocd) {
    return std::nullopt;
  }
  std::map<std::string, const std::string*> replace_lower;
  for (const auto& [k, v] : replace) replace_lower[ascii_lower(k)] = &v;
  std::set<std::string> remove_lower;
  for (const auto& k : remove) remove_lower.insert(ascii_lower(k));

  std::string out, cd;
  out.reserve(in.size() + 4096);
  std::uint16_t written = 0;
  std::size_t pos = cd_offset;
  for (std::uint16_t e = 0; e < count; ++e) {
    if (pos + 46 > eocd || rd32(in, pos) != 0x02014b50) return std::nullopt;
    std::uint16_t flags = rd16(in, pos + 8);
    std::uint32_t csize = rd32(in, pos + 20), usize = rd32(in, pos + 24);
    std::uint16_t n = rd16(in, pos + 28), m = rd16(in, pos + 30), k = rd16(in, pos + 32);
    std::uint32_t local = rd32(in, pos + 42);
    if (csize == 0xFFFFFFFF || usize == 0xFFFFFFFF || local == 0xFFFFFFFF) return std::nullopt;
    std::size_t record = 46u + n + m + k;
    if (pos + record > eocd) return std::nullopt;
    std::string name(in.substr(pos + 46, n));
    std::string key = ascii_lower(name);
    std::string rec(in.substr(pos, record));
    pos += record;
    if (remove_lower.count(key)) continue;
    if (local + 30u > cd_offset || rd32(in, local) != 0x04034b50) return std::nullopt;
    std::uint16_t ln = rd16(in, local + 26), lm = rd16(in, local + 28);
    std::size_t offset_now = out.size();
    if (offset_now > 0xFFFFFFF0u) return std::nullopt;
    auto hit = replace_lower.find(key);
    if (hit == replace_lower.end()) {
      std::size_t end = local + 30u + ln + lm + csize;
      if (flags & 0x08) {
        if (end + 4 <= cd_offset && rd32(in, end) == 0x08074b50) end += 4;
        end += 12;
      }
      if (end > cd_offset) return std::nullopt;
      out.append(in.substr(local, end - local));
      wr32(rec, 42, static_cast<std::uint32_t>(offset_now));
    } else {
      const std::string& content = *hit->second;
      auto packed = deflate_raw(content);
      if (!packed || content.size() > 0xFFFFFFF0u) return std::nullopt;
      std::uint32_t crc = static_cast<std::uint32_t>(crc32_z(0, reinterpret_cast<const Bytef*>(content.data()), content.size()));
      std::string lh(30, '\0');
      wr32(lh, 0, 0x04034b50);
      wr16(lh, 4, 20);
      wr16(lh, 6, static_cast<std::uint16_t>(flags & 0x0800));  // keep only the UTF-8 name flag
      wr16(lh, 8, 8);
      wr16(lh, 10, rd16(rec, 12));  // time
      wr16(lh, 12, rd16(rec, 14));  // date
      wr32(lh, 14, crc);
      wr32(lh, 18, static_cast<std::uint32_t>(packed->size()));
      wr32(lh, 22, static_cast<std::uint32_t>(content.size()));
      wr16(lh, 26, n);
      wr16(lh, 28, 0);
      out += lh;
      out += name;
      out += *packed;
      std::string comment = rec.substr(46u + n + m, k);
      rec = rec.substr(0, 46u + n) + comment;
      wr16(rec, 6, 20);
      wr16(rec, 8, static_cast<std::uint16_t>(flags & 0x0800));
      wr16(rec, 10, 8);
      wr32(rec, 16, crc);
      wr32(rec, 20, static_cast<std::uint32_t>(packed->size()));
      wr32(rec, 24, static_cast<std::uint32_t>(content.size()));
      wr16(rec, 30, 0);
      wr32(rec, 42, static_cast<std::uint32_t>(offset_now));
    }
    cd += rec;
    ++written;
  }
  if (out.size() > 0xFFFFFFF0u) return std::nullopt;
  std::string end(in.substr(eocd));
  wr16(end, 8, written);
  wr16(end, 10, written);
  wr32(end, 12, static_cast<std::uint32_t>(cd.size()));
  wr32(end, 16, static_cast<std::uint32_t>(out.size()));
  out += cd;
  out += end;
  return out;
}

std::string ZipPackage::rewrite_with_libzip(const std::map<std::string, std::string>& replace,
                                            const std::set<std::string>& remove) const {
  zip_error_t error;
  zip_error_init(&error);
  // libzip takes ownership of the buffer it writes back into and frees it
  // itself, so it gets its own malloc'ed copy.
  void* copy = std::malloc(bytes_.size() ? bytes_.size() : 1);
  if (!copy) throw SpreadsheetError(SpreadsheetErrorKind::Io, "内存不足");
  std::memcpy(copy, bytes_.data(), bytes_.size());
  zip_source_t* src = zip_source_buffer_create(copy, bytes_.size(), 1, &error);
  if (!src) {
    std::free(copy);
    zip_error_fini(&error);
    throw SpreadsheetError(SpreadsheetErrorKind::Io, "内存不足");
  }
  zip_source_keep(src);
  zip_t* za = zip_open_from_source(src, 0, &error);
  zip_error_fini(&error);
  if (!za) {
    zip_source_free(src);  // the reference kept above
    zip_source_free(src);
    damaged("压缩包无法重写");
  }
  auto fail = [&](const std::string& why) {
    zip_discard(za);
    zip_source_free(src);
    damaged(why);
  };
  for (const auto& [part, content] : replace) {
    auto it = index_.find(ascii_lower(part));
    if (it == index_.end()) fail("缺少部件 " + part);
    zip_source_t* s = zip_source_buffer(za, content.data(), content.size(), 0);
    if (!s) fail("内存不足");
    if (zip_file_replace(za, it->second, s, 0) != 0) {
      zip_source_free(s);
      fail("部件无法替换：" + part);
    }
    // Fast deflate: the worksheet is small and saving is on the roll call's path.
    zip_set_file_compression(za, it->second, ZIP_CM_DEFLATE, 1);
  }
  for (const auto& part : remove) {
    auto it = index_.find(ascii_lower(part));
    if (it != index_.end() && zip_delete(za, it->second) != 0) fail("部件无法删除：" + part);
  }
  if (zip_close(za) != 0) {
    zip_discard(za);
    zip_source_free(src);
    damaged("压缩包无法写出");
  }
  std::string out;
  if (zip_source_open(src) != 0) {
    zip_source_free(src);
    damaged("压缩包无法写出");
  }
  zip_source_seek(src, 0, SEEK_END);
  zip_int64_t size = zip_source_tell(src);
  zip_source_seek(src, 0, SEEK_SET);
  if (size > 0) {
    out.resize(static_cast<std::size_t>(size));
    zip_int64_t n = zip_source_read(src, out.data(), out.size());
    if (n != size) out.clear();
  }
  zip_source_close(src);
  zip_source_free(src);
  if (out.empty()) damaged("压缩包无法写出");
  return out;
}

}  // namespace office::xlsx
