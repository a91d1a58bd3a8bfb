#pragma once
// The workbook's shared strings (the SST record and its CONTINUE records):
// scanned once for where each string starts, each decoded when first asked
// for.
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "office/xls/biff_strings.h"

namespace office::xls {

class SharedStringTable {
 public:
  SharedStringTable() : in_({}, "共享字符串") {}
  // bodies: the SST record's body, then its CONTINUE records' (views that
  // must outlive the table).  Damaged when the strings run past them,
  // TooLarge beyond the engine's count of shared strings.
  explicit SharedStringTable(std::vector<std::string_view> bodies);

  std::size_t size() const { return starts_.size(); }
  // Damaged for an index beyond the table.
  const std::string& at(std::size_t index);

 private:
  ContinuedReader in_;
  std::vector<ContinuedReader::Position> starts_;
  std::unordered_map<std::size_t, std::string> decoded_;
};

}  // namespace office::xls
