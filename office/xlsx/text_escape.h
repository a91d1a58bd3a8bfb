#pragma once
// The "_xHHHH_" escapes of spreadsheet text: characters XML cannot carry
// travel as their UTF-16 code in hex, and a literal "_x" sequence that looks
// like an escape has its underscore escaped as _x005F_.
#include <string>
#include <string_view>

namespace office::xlsx {

std::string decode_escapes(std::string_view text);
// Also replaces invalid UTF-8 with U+FFFD.
std::string encode_escapes(std::string_view utf8);

}  // namespace office::xlsx
