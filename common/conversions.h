#pragma once
// Numeric conversions as the classic runtime does them: nearest integer with
// halves to the even neighbour, overflow reported as the runtime's error;
// reading the leading number of a text; Int; trimming of blanks.
#include <cstdint>
#include <string>

namespace common {

// Nearest integer, halves to even (2.5 -> 2, 3.5 -> 4, -2.5 -> -2).
double round_half_even(double v);
// To a 16-bit integer; outside -32768..32767 raises the overflow error.
std::int16_t CInt(double v);
// To a 32-bit integer; outside the range raises the overflow error.
std::int32_t CLng(double v);
// 16-bit addition that reports overflow instead of wrapping.
std::int16_t add16(std::int16_t a, int b);
// The largest integer not above v.
double Int(double v);
// The leading number of a text: blanks anywhere are skipped, then sign,
// digits, one point, an exponent; reading stops at the first character that
// cannot continue.  &H / &O prefixes read hex / octal.  No number: 0.
double Val(const std::string& text);
// Whether the whole text (blanks around it aside) is one number.
bool IsNumeric(const std::string& text);
// Blanks (ASCII 32) removed from both ends / the left / the right.
std::string Trim(const std::string& s);
std::string LTrim(const std::string& s);
std::string RTrim(const std::string& s);
// The number as the classic runtime prints it (15 significant digits).
std::string Str(double v);

}  // namespace common
