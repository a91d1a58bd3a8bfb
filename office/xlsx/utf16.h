#pragma once
// UTF-8 <-> UTF-16 little-endian, as the compound file directory and the
// password hashing need them.  Invalid UTF-8 bytes become U+FFFD.
#include <string>
#include <string_view>

namespace office::xlsx {

std::string utf8_to_utf16le(std::string_view utf8);
std::string utf16le_to_utf8(std::string_view utf16le);
// Appends the UTF-8 form of code point cp.
void append_utf8(std::string& out, char32_t cp);

}  // namespace office::xlsx
