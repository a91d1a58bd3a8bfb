#pragma once
// One worksheet part in memory, kept as its own text: rows and cells are
// found in it on demand, so rows nobody reads cost nothing but the one pass
// that checks the document.  An edit replaces the text of its row only;
// every other byte of the part stays as it was.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "office/spreadsheet.h"
#include "office/xlsx/xml_scan.h"

namespace office::xlsx {

class SharedStrings {
 public:
  // Loads the sharedStrings part lazily through `load` on first use; each
  // item is decoded when it is first asked for.
  explicit SharedStrings(std::function<std::string()> load) : load_(std::move(load)) {}
  const std::string& at(std::size_t index);
  bool empty_part() const { return !load_; }

 private:
  void ensure_loaded();
  std::function<std::string()> load_;
  bool loaded_ = false;
  std::string text_;
  std::string prefix_;
  std::vector<std::uint32_t> items_;  // where each <si> starts
  std::unordered_map<std::size_t, std::string> decoded_;
};

// What a cell holds that the embedded engine cannot handle as the
// spreadsheet application would (the caller may hand the workbook on).
enum class CellDifficulty {
  None,
  FormulaWithoutValue,  // a formula nobody has computed yet
  FormulaMaster,        // writing would cut off cells that share its formula
  UnknownLayout,        // the sheet holds records among its cells that a write could not put back in place
};

class SheetDocument {
 public:
  // Damaged when the part is not a well-formed worksheet.
  SheetDocument(std::string xml, std::string_view part_name);

  std::string cell_text(int row, int column, SharedStrings& strings);
  void set_cell(int row, int column, const CellValue& value);
  // Why the engine would not give the application's answer for reading
  // (or, with for_write, writing) this cell.
  CellDifficulty difficulty(int row, int column, bool for_write);

  bool modified() const { return modified_; }
  bool removed_formula() const { return removed_formula_; }
  std::string serialise() const;

 private:
  struct CellSpan {
    int column;
    std::size_t begin, end;  // in the row's current text
  };
  struct Row {
    std::size_t begin = 0, end = 0;  // in the part's text; equal for a new row (where it goes)
    bool edited = false;             // `text` replaces the original
    std::string text;
    bool indexed = false;
    std::vector<CellSpan> cells;  // sorted by column
  };
  std::string q(std::string_view local) const { return prefix_ + std::string(local); }
  Row* find_row(int row);
  void scan_rows_until(int row);
  std::string_view row_text(const Row& r) const;
  void index_cells(Row& r);
  const CellSpan* find_cell(Row& r, int column);
  Row& row_for_write(int row);
  void widen_dimension(int row, int column);

  std::string text_;
  std::string part_;
  std::string prefix_;  // the prefix the part uses for its own namespace, with ':'
  std::string row_name_, c_name_, f_name_, v_name_, is_name_, t_name_, ext_name_;  // with the prefix
  scan::Element sheet_data_;
  std::optional<scan::Element> dimension_;
  std::map<int, Row> rows_;
  std::size_t scan_pos_ = 0;  // where the next unread row is looked for
  int last_scanned_ = 0;
  bool scan_done_ = false;
  bool ordered_ = true;  // rows so far in ascending order
  struct Range {
    int r1, c1, r2, c2;
  };
  std::optional<Range> dimension_now_;  // when new cells widened it
  bool modified_ = false;
  bool removed_formula_ = false;
};

// Text of a string item (<si> or <is>) of a checked document: plain <t>, or
// the runs' <t> concatenated; phonetic runs are left out; escapes decoded.
std::string string_item_text(std::string_view text, const scan::Element& item, const std::string& prefix);

}  // namespace office::xlsx
