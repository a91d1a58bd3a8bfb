#pragma once
// A1-style cell references ("C7" is row 7, column 3).
#include <optional>
#include <string>
#include <string_view>

namespace office {

struct CellAddress {
  int row = 0;     // from 1
  int column = 0;  // from 1
  bool operator==(const CellAddress&) const = default;
};

// "C7", "c7", "AB12" -> the address; nothing when it is not a plain reference
// within 1..1048576 rows and A..XFD columns ("$" anchors are accepted).
std::optional<CellAddress> parse_cell_address(std::string_view ref);
// 3 -> "C", 28 -> "AB".
std::string column_letters(int column);
std::string format_cell_address(int row, int column);

}  // namespace office
