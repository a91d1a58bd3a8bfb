#include "office/xlsx/bytes.h"

#include <stdexcept>

#include "office/xlsx/errors.h"

namespace office::xlsx {
namespace {

std::uint64_t read_le(std::string_view b) {
  std::uint64_t v = 0;
  for (std::size_t i = b.size(); i-- > 0;) v = (v << 8) | static_cast<unsigned char>(b[i]);
  return v;
}

void write_le(std::string& out, std::size_t at, std::uint64_t v, std::size_t n) {
  if (at > out.size() || n > out.size() - at) throw std::logic_error("field beyond the written bytes");
  for (std::size_t i = 0; i < n; ++i) out[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

}  // namespace

std::string_view ByteReader::bytes(std::size_t at, std::size_t n) const {
  if (!has(at, n)) damaged(what_, "读取越界");
  return bytes_.substr(at, n);
}

std::uint16_t ByteReader::u16(std::size_t at) const { return static_cast<std::uint16_t>(read_le(bytes(at, 2))); }
std::uint32_t ByteReader::u32(std::size_t at) const { return static_cast<std::uint32_t>(read_le(bytes(at, 4))); }
std::uint64_t ByteReader::u64(std::size_t at) const { return read_le(bytes(at, 8)); }

ByteWriter& ByteWriter::append(std::uint64_t v, std::size_t n) {
  out_.append(n, '\0');
  write_le(out_, out_.size() - n, v, n);
  return *this;
}

ByteWriter& ByteWriter::u8(std::uint8_t v) { return append(v, 1); }
ByteWriter& ByteWriter::u16(std::uint16_t v) { return append(v, 2); }
ByteWriter& ByteWriter::u32(std::uint32_t v) { return append(v, 4); }
ByteWriter& ByteWriter::u64(std::uint64_t v) { return append(v, 8); }
ByteWriter& ByteWriter::bytes(std::string_view b) {
  out_.append(b);
  return *this;
}
ByteWriter& ByteWriter::zeros(std::size_t n) {
  out_.append(n, '\0');
  return *this;
}
void ByteWriter::set_u16(std::size_t at, std::uint16_t v) { write_le(out_, at, v, 2); }
void ByteWriter::set_u32(std::size_t at, std::uint32_t v) { write_le(out_, at, v, 4); }

std::string le32(std::uint32_t v) { return ByteWriter().u32(v).take(); }

}  // namespace office::xlsx
