#pragma once
// The workbook's shared strings (the SST record and its CONTINUE records):
// scanned for where each string starts when one is first asked for (a
// workbook read back to check a save asks for none), each decoded when first
// asked for.
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "office/xls/biff_strings.h"

namespace office::xls {

class SharedStringTable {
 public:
  SharedStringTable() : scanned_(true), in_({}, "共享字符串") {}
  // bodies: the SST record's body, then its CONTINUE records' (views that
  // must outlive the table).
  explicit SharedStringTable(std::vector<std::string_view> bodies);

  // Damaged for an index beyond the table or strings that run past the
  // records, TooLarge beyond the engine's count of shared strings.
  const std::string& at(std::size_t index);

 private:
  void scan();
  bool scanned_ = false;
  bool broken_ = false;  // the scan failed: no string is read
  ContinuedReader in_;
  std::vector<ContinuedReader::Position> starts_;
  std::unordered_map<std::size_t, std::string> decoded_;
};

}  // namespace office::xls
