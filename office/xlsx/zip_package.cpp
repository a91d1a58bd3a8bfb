#include "office/xlsx/zip_package.h"

#include <zip.h>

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

ZipPackage::ZipPackage(std::string bytes) : bytes_(std::move(bytes)) {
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
    zip_set_file_compression(za, it->second, ZIP_CM_DEFLATE, 6);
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
