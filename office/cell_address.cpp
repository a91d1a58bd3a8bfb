#include "office/cell_address.h"

namespace office {

std::optional<CellAddress> parse_cell_address(std::string_view ref) {
  std::size_t i = 0;
  if (i < ref.size() && ref[i] == '$') ++i;
  long column = 0;
  std::size_t letters = 0;
  for (; i < ref.size(); ++i, ++letters) {
    char c = ref[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c < 'A' || c > 'Z') break;
    if (letters == 3) return std::nullopt;
    column = column * 26 + (c - 'A' + 1);
  }
  if (letters == 0) return std::nullopt;
  if (i < ref.size() && ref[i] == '$') ++i;
  long row = 0;
  std::size_t digits = 0;
  for (; i < ref.size(); ++i, ++digits) {
    char c = ref[i];
    if (c < '0' || c > '9' || digits == 7) return std::nullopt;
    row = row * 10 + (c - '0');
  }
  if (digits == 0 || row < 1 || row > 1048576 || column > 16384) return std::nullopt;
  return CellAddress{static_cast<int>(row), static_cast<int>(column)};
}

std::string column_letters(int column) {
  std::string out;
  while (column > 0) {
    int rem = (column - 1) % 26;
    out.insert(out.begin(), static_cast<char>('A' + rem));
    column = (column - 1) / 26;
  }
  return out;
}

std::string format_cell_address(int row, int column) {
  return column_letters(column) + std::to_string(row);
}

}  // namespace office
