#pragma once
// One worksheet substream of a BIFF8 workbook stream, from its BOF to the
// next substream: its cells found by row and column, read as text, and
// written.  Only the cell table is laid out again for a write (the written
// cells' records, the row records and the row blocks' DBCELL records, in
// the order the sheet had them), with the INDEX and DIMENSIONS records that
// describe it; every other record keeps its bytes.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "office/spreadsheet.h"
#include "office/xls/shared_string_table.h"
#include "office/xlsx/sheet_document.h"

namespace office::xls {

// The cells of a sheet that BIFF8 can hold (1-based).
inline constexpr int kMaxBiffRow = 65536;
inline constexpr int kMaxBiffColumn = 256;

// A substream read nowhere else, placed `delta` bytes from where it was:
// its INDEX record's stream positions moved with it.
std::string moved_substream(std::string_view segment, std::int64_t delta);

class BiffSheet {
 public:
  // segment: the substream's bytes (decrypted), found at `start` in the
  // workbook stream; they must outlive this object.  Damaged when its
  // records are broken; UnsupportedFormat when it is not a worksheet.
  BiffSheet(std::string_view segment, std::size_t start, SharedStringTable& strings);

  // Rows and columns from 1, within the limits of any workbook
  // (kInvalidProcedureCall otherwise); cells beyond BIFF8's limits read "".
  std::string cell_text(int row, int column);
  // UnsupportedFormat for a cell beyond BIFF8's limits, text longer than a
  // cell record holds, a cell that heads a shared or array formula, or a
  // sheet whose cell table holds records this engine cannot lay out.
  void set_cell(int row, int column, const CellValue& value);
  // formulas_computed: whether the workbook's writer computed formula
  // values (a spreadsheet application does; some libraries write none).
  xlsx::CellDifficulty difficulty(int row, int column, bool for_write, bool formulas_computed);

  bool modified() const { return modified_; }
  // The substream, placed at `start` in the new workbook stream (the INDEX
  // record holds positions in the stream).  The original bytes, but for
  // the INDEX record's positions, while nothing was written.
  std::string serialise(std::size_t start) const;
  // The same appended to out, where it starts at stream position start.
  void serialise_into(std::string& out, std::size_t start) const;

  // Every cell that has a record, (row, column) from 1.
  std::vector<std::pair<int, int>> cells() const;
  // Whether other has the same row and cell records, byte for byte.
  bool same_records(const BiffSheet& other) const;

 private:
  // Where a run of whole records is: in the segment, or among the bytes
  // made here.  Kept small: a sheet may hold a million cells.
  struct Span {
    std::uint32_t at = 0;
    std::uint32_t size : 31 = 0;
    std::uint32_t owned : 1 = 0;
  };
  // A cell record (one cell, or a run of cells of one row in a MULRK or
  // MULBLANK), with the records that belong to it (a formula's shared or
  // array part, its string result).
  struct Cell {
    Span bytes;
    std::uint16_t first = 0, last = 0;  // columns, from 0
    std::uint16_t type = 0;
    bool heads_formula = false;         // followed by SHRFMLA, ARRAY or TABLE
  };
  struct Row {
    std::uint32_t number = 0;  // from 0
    std::optional<Span> record;  // the ROW record
    std::vector<Cell> cells;     // by column
  };
  struct Range {
    std::uint32_t row_first = 0, row_last = 0;  // inclusive, from 0
    std::uint16_t col_first = 0, col_last = 0;
    bool empty = true;
    void add(std::uint32_t row, std::uint16_t col);
  };

  void parse();
  std::string_view bytes(const Span& span) const {
    return span.owned ? std::string_view(owned_[span.at]) : segment_.substr(span.at, span.size);
  }
  Span own(std::string bytes);
  Row* find_row(std::uint32_t row);
  const Row* find_row(std::uint32_t row) const;
  Row& row_for_write(std::uint32_t row);
  Cell* find(std::uint32_t row, std::uint16_t col);
  std::uint16_t default_xf(std::uint32_t row, std::uint16_t col) const;
  std::string cell_text_of(const Cell& cell, std::uint16_t col);
  // Appends the cell table; a byte at k in out is at k + to_stream in the
  // stream.  dbcells: the stream positions of the DBCELL records written.
  void append_cell_table(std::string& out, std::int64_t to_stream, std::vector<std::size_t>& dbcells) const;
  std::size_t block_count() const;

  std::string_view segment_;
  SharedStringTable& strings_;
  std::size_t original_start_ = 0;

  // Layout: the records before the cell table, the table, those after it.
  std::size_t table_begin_ = 0, table_end_ = 0;
  std::optional<std::size_t> index_at_, dimensions_at_, defcolwidth_at_;  // record offsets in the segment
  std::uint16_t default_row_height_ = 0x00FF;
  struct ColInfo {
    std::uint16_t first, last, xf;
  };
  std::vector<ColInfo> col_info_;
  bool blocked_ = true;          // row records come in runs ahead of their cells
  bool row_records_ = false;     // rows have ROW records
  bool dbcells_ = false;         // the table has DBCELL records
  bool unknown_records_ = false;  // the table holds records we cannot place

  std::vector<Row> rows_;           // by number
  std::deque<std::string> owned_;   // bytes made here, where their references stay
  Range written_;  // cells added by writes, for DIMENSIONS and INDEX
  bool modified_ = false;
};

}  // namespace office::xls
