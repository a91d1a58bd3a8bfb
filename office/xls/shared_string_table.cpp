#include "office/xls/shared_string_table.h"

#include <algorithm>

#include "office/xlsx/errors.h"
#include "office/xlsx/limits.h"

namespace office::xls {

SharedStringTable::SharedStringTable(std::vector<std::string_view> bodies) : in_(std::move(bodies), "共享字符串") {}

void SharedStringTable::scan() {
  in_.u32();  // the count of uses
  std::uint32_t unique = in_.u32();
  if (unique > xlsx::kMaxSharedStrings) xlsx::too_large("共享字符串太多");
  // Each string takes at least three bytes, so a count the data cannot
  // hold is found before anything is reserved for it.
  starts_.reserve(std::min<std::size_t>(unique, 1u << 16));
  for (std::uint32_t i = 0; i < unique; ++i) {
    // Some writers count more strings than they write: the table ends with
    // the data.
    if (in_.at_end()) break;
    starts_.push_back(in_.position());
    skip_rich_extended_string(in_);
  }
}

const std::string& SharedStringTable::at(std::size_t index) {
  if (!scanned_) {
    scanned_ = true;
    try {
      scan();
    } catch (...) {
      broken_ = true;
      starts_.clear();
      throw;
    }
  }
  if (broken_) xlsx::damaged("共享字符串", "读取越界");
  if (index >= starts_.size()) xlsx::damaged("共享字符串", "编号超出范围");
  auto it = decoded_.find(index);
  if (it != decoded_.end()) return it->second;
  in_.seek(starts_[index]);
  return decoded_.emplace(index, read_rich_extended_string(in_)).first->second;
}

}  // namespace office::xls
