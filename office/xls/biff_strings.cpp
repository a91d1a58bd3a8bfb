#include "office/xls/biff_strings.h"

#include <algorithm>

#include "office/xlsx/bytes.h"
#include "office/xlsx/errors.h"
#include "office/xlsx/utf16.h"

namespace office::xls {
namespace {

constexpr std::uint8_t kHighByte = 0x01;
constexpr std::uint8_t kExtSt = 0x04;
constexpr std::uint8_t kRichSt = 0x08;

}  // namespace

ContinuedReader::ContinuedReader(std::vector<std::string_view> bodies, const char* what)
    : bodies_(std::move(bodies)), what_(what) {
  if (bodies_.empty()) bodies_.emplace_back();
}

void ContinuedReader::seek(Position p) {
  if (p.body >= bodies_.size() || p.offset > bodies_[p.body].size()) xlsx::damaged(what_, "位置越界");
  body_ = p.body;
  offset_ = p.offset;
}

bool ContinuedReader::advance() {
  if (body_ + 1 >= bodies_.size()) return false;
  ++body_;
  offset_ = 0;
  return true;
}

bool ContinuedReader::at_end() {
  while (offset_ == bodies_[body_].size()) {
    if (!advance()) return true;
  }
  return false;
}

std::uint8_t ContinuedReader::u8() {
  if (at_end()) xlsx::damaged(what_, "读取越界");
  return static_cast<std::uint8_t>(bodies_[body_][offset_++]);
}

std::uint16_t ContinuedReader::u16() {
  std::uint16_t lo = u8();
  return static_cast<std::uint16_t>(lo | (u8() << 8));
}

std::uint32_t ContinuedReader::u32() {
  std::uint32_t lo = u16();
  return lo | (static_cast<std::uint32_t>(u16()) << 16);
}

void ContinuedReader::skip(std::uint64_t n) {
  while (n > 0) {
    if (at_end()) xlsx::damaged(what_, "读取越界");
    std::size_t step = static_cast<std::size_t>(std::min<std::uint64_t>(n, bodies_[body_].size() - offset_));
    offset_ += static_cast<std::uint32_t>(step);
    n -= step;
  }
}

std::string ContinuedReader::chars(std::size_t count, bool high_byte) {
  std::string units;  // UTF-16LE, converted once so that pairs split by a body boundary survive
  units.reserve(count * 2);
  walk_chars(count, high_byte, &units);
  return xlsx::utf16le_to_utf8(units);
}

void ContinuedReader::skip_chars(std::size_t count, bool high_byte) { walk_chars(count, high_byte, nullptr); }

void ContinuedReader::walk_chars(std::size_t count, bool high_byte, std::string* units) {
  while (count > 0) {
    if (offset_ == bodies_[body_].size()) {
      if (!advance()) xlsx::damaged(what_, "文字超出记录");
      if (bodies_[body_].empty()) continue;
      high_byte = (static_cast<std::uint8_t>(bodies_[body_][offset_++]) & kHighByte) != 0;
      continue;
    }
    std::string_view rest = bodies_[body_].substr(offset_);
    if (high_byte) {
      std::size_t n = std::min(count, rest.size() / 2);
      if (n == 0) xlsx::damaged(what_, "字符被记录截断");
      if (units) units->append(rest.substr(0, 2 * n));
      offset_ += static_cast<std::uint32_t>(2 * n);
      count -= n;
    } else {
      std::size_t n = std::min(count, rest.size());
      for (std::size_t i = 0; units && i < n; ++i) {
        units->push_back(rest[i]);
        units->push_back('\0');
      }
      offset_ += static_cast<std::uint32_t>(n);
      count -= n;
    }
  }
}

namespace {

struct RichHeader {
  std::uint16_t count = 0;
  bool high_byte = false;
  std::uint16_t runs = 0;
  std::uint32_t ext = 0;
};

RichHeader rich_header(ContinuedReader& in) {
  RichHeader h;
  h.count = in.u16();
  std::uint8_t flags = in.u8();
  h.high_byte = (flags & kHighByte) != 0;
  if (flags & kRichSt) h.runs = in.u16();
  if (flags & kExtSt) h.ext = in.u32();
  return h;
}

}  // namespace

std::string read_rich_extended_string(ContinuedReader& in) {
  RichHeader h = rich_header(in);
  std::string text = in.chars(h.count, h.high_byte);
  in.skip(4ull * h.runs + h.ext);
  return text;
}

void skip_rich_extended_string(ContinuedReader& in) {
  RichHeader h = rich_header(in);
  in.skip_chars(h.count, h.high_byte);
  in.skip(4ull * h.runs + h.ext);
}

std::string read_unicode_string(ContinuedReader& in) {
  std::uint16_t count = in.u16();
  bool high_byte = (in.u8() & kHighByte) != 0;
  return in.chars(count, high_byte);
}

std::string unicode_string_at(std::string_view body, std::size_t at, const char* what) {
  if (at > body.size()) xlsx::damaged(what, "读取越界");
  ContinuedReader in({body.substr(at)}, what);
  return read_unicode_string(in);
}

std::string short_unicode_string_at(std::string_view body, std::size_t at, const char* what) {
  xlsx::ByteReader r(body, what);
  std::uint8_t count = r.u8(at);
  bool high_byte = (r.u8(at + 1) & kHighByte) != 0;
  ContinuedReader in({body.substr(at + 2)}, what);
  return in.chars(count, high_byte);
}

std::optional<std::string> encode_unicode_string(std::string_view utf8, std::size_t max_chars) {
  std::string units = xlsx::utf8_to_utf16le(utf8);
  std::size_t count = units.size() / 2;
  if (count > max_chars || count > 0xFFFF) return std::nullopt;
  bool compressed = true;
  for (std::size_t i = 1; i < units.size(); i += 2) {
    if (units[i] != '\0') compressed = false;
  }
  xlsx::ByteWriter w;
  w.u16(static_cast<std::uint16_t>(count)).u8(compressed ? 0 : kHighByte);
  if (compressed) {
    for (std::size_t i = 0; i < units.size(); i += 2) w.u8(static_cast<std::uint8_t>(units[i]));
  } else {
    w.bytes(units);
  }
  return w.take();
}

}  // namespace office::xls
