#pragma once
// How cell values turn into text and back, shared by every engine.
#include <optional>
#include <string>
#include <string_view>

namespace office {

// A number as the original runtime prints it: up to 15 significant digits,
// no trailing zeros, exponent form ("1E+16", "1E-05") outside 1E-05 < |x| <
// 1E+15.
std::string format_number(double value);

// The number a whole text denotes, for tools that write what a person typed:
// optional blanks, sign, digits with one decimal point, optional exponent;
// nothing else.  "40" and "-2.5e3" are numbers, "40人", "" and "1,000" not.
std::optional<double> whole_text_number(std::string_view text);

}  // namespace office
