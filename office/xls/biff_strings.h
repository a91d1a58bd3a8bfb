#pragma once
// Text in BIFF8 records: character arrays stored one byte a character
// (compressed) or as UTF-16, and data that goes on from a record into the
// CONTINUE records after it.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace office::xls {

// A record body and the bodies of its CONTINUE records, read as one.  A
// character array that crosses into the next body starts there again with
// an option byte (compressed or UTF-16); any other field simply goes on.
// Every read past the last body is Damaged.
class ContinuedReader {
 public:
  ContinuedReader(std::vector<std::string_view> bodies, const char* what);

  struct Position {
    std::uint32_t body = 0, offset = 0;
  };
  Position position() const { return {body_, offset_}; }
  void seek(Position p);
  bool at_end();

  std::uint8_t u8();
  std::uint16_t u16();
  std::uint32_t u32();
  void skip(std::uint64_t n);
  // count characters, the first of them stored as high_byte says: UTF-8.
  std::string chars(std::size_t count, bool high_byte);
  void skip_chars(std::size_t count, bool high_byte);

 private:
  bool advance();  // to the next body; false when there is none
  void walk_chars(std::size_t count, bool high_byte, std::string* units);
  std::vector<std::string_view> bodies_;
  const char* what_;
  std::uint32_t body_ = 0, offset_ = 0;
};

// XLUnicodeRichExtendedString (a shared string): the text, without its
// formatting runs and phonetic data.
std::string read_rich_extended_string(ContinuedReader& in);
// Moves past one without decoding its characters.
void skip_rich_extended_string(ContinuedReader& in);
// XLUnicodeString (a LABEL cell, a formula's string result): 2-byte count,
// option byte, characters.
std::string read_unicode_string(ContinuedReader& in);

// The same two forms within one body, at `at`: XLUnicodeString (2-byte
// count) and ShortXLUnicodeString (1-byte count, the sheet names).
std::string unicode_string_at(std::string_view body, std::size_t at, const char* what);
std::string short_unicode_string_at(std::string_view body, std::size_t at, const char* what);

// An XLUnicodeString for text (UTF-8): compressed when every character
// fits one byte, UTF-16 otherwise.  Nothing when the text is longer than
// max_chars characters (UTF-16 units).
std::optional<std::string> encode_unicode_string(std::string_view utf8, std::size_t max_chars);

}  // namespace office::xls
