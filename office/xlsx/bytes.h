#pragma once
// Little-endian binary fields, read and written in one place: every read is
// checked against the end of the bytes (Damaged, naming what was read), so
// no parser can forget a bound.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace office::xlsx {

class ByteReader {
 public:
  // what names the data in the error of a read past its end ("复合文件").
  ByteReader(std::string_view bytes, const char* what) : bytes_(bytes), what_(what) {}

  std::size_t size() const { return bytes_.size(); }
  bool has(std::size_t at, std::size_t n) const { return at <= bytes_.size() && n <= bytes_.size() - at; }
  std::uint8_t u8(std::size_t at) const { return static_cast<std::uint8_t>(bytes(at, 1)[0]); }
  std::uint16_t u16(std::size_t at) const;
  std::uint32_t u32(std::size_t at) const;
  std::uint64_t u64(std::size_t at) const;
  std::string_view bytes(std::size_t at, std::size_t n) const;

 private:
  std::string_view bytes_;
  const char* what_;
};

// Appends fields to a string, or sets them at a place already written.
class ByteWriter {
 public:
  ByteWriter() = default;
  explicit ByteWriter(std::string start) : out_(std::move(start)) {}

  ByteWriter& u8(std::uint8_t v);
  ByteWriter& u16(std::uint16_t v);
  ByteWriter& u32(std::uint32_t v);
  ByteWriter& u64(std::uint64_t v);
  ByteWriter& bytes(std::string_view b);
  ByteWriter& zeros(std::size_t n);
  // Overwrites a field inside what is written (a logic error past the end).
  void set_u16(std::size_t at, std::uint16_t v);
  void set_u32(std::size_t at, std::uint32_t v);

  std::size_t size() const { return out_.size(); }
  void reserve(std::size_t n) { out_.reserve(n); }
  const std::string& str() const { return out_; }
  std::string take() { return std::move(out_); }

 private:
  ByteWriter& append(std::uint64_t v, std::size_t n);
  std::string out_;
};

// The bytes of one field, for building a field in place.
std::string le32(std::uint32_t v);

}  // namespace office::xlsx
