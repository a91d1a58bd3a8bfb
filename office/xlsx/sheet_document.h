#pragma once
// One worksheet part in memory: its XML tree with an index of rows and
// cells, reading a cell as text and writing values into it.
#include <pugixml.hpp>

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "office/spreadsheet.h"

namespace office::xlsx {

class SharedStrings {
 public:
  // Loads the sharedStrings part lazily through `load` on first use.
  explicit SharedStrings(std::function<std::string()> load) : load_(std::move(load)) {}
  const std::string& at(std::size_t index);
  bool empty_part() const { return !load_; }

 private:
  void ensure_loaded();
  std::function<std::string()> load_;
  bool loaded_ = false;
  std::vector<std::string> items_;
};

class SheetDocument {
 public:
  // Damaged when the part is not a worksheet or its rows and cells collide.
  SheetDocument(const std::string& xml, std::string_view part_name);

  std::string cell_text(int row, int column, SharedStrings& strings) const;
  void set_cell(int row, int column, const CellValue& value);

  bool modified() const { return modified_; }
  bool removed_formula() const { return removed_formula_; }
  std::string serialise() const;

 private:
  struct RowEntry {
    pugi::xml_node node;
    std::vector<std::pair<int, pugi::xml_node>> cells;  // sorted by column
  };
  std::string q(const char* local) const;
  pugi::xml_node cell_node(int row, int column) const;
  RowEntry& row_for_write(int row);
  pugi::xml_node cell_for_write(RowEntry& entry, int row, int column);
  void widen_dimension(int row, int column);

  pugi::xml_document doc_;
  std::string prefix_;  // the prefix the part uses for its own namespace, with ':'
  pugi::xml_node sheet_data_;
  std::map<int, RowEntry> rows_;
  bool modified_ = false;
  bool removed_formula_ = false;
};

// Text of a string item (<si> or <is>): plain <t>, or the runs' <t>
// concatenated; phonetic runs are left out; escapes decoded.
std::string string_item_text(pugi::xml_node item, const std::string& prefix);

}  // namespace office::xlsx
