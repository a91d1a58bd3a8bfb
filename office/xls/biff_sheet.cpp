#include "office/xls/biff_sheet.h"

#include <algorithm>
#include <bit>

#include "base/error.h"
#include "office/cell_text.h"
#include "office/xls/biff_records.h"
#include "office/xls/biff_strings.h"
#include "office/xlsx/bytes.h"
#include "office/xlsx/errors.h"
#include "office/xlsx/limits.h"

namespace office::xls {
namespace {

constexpr char kWhat[] = "工作表";
constexpr std::uint16_t kDefaultXf = 15;       // the default cell format of every BIFF8 workbook
constexpr std::uint16_t kWindow2 = 0x023E;
constexpr std::size_t kRowsPerBlock = 32;
constexpr std::size_t kMaxLabelChars = 255;
constexpr std::uint8_t kGhostDirty = 0x80;   // in the ROW record's flags: the row has a format of its own
constexpr std::uint16_t kRowFlags = 0x0100;  // a plain row
constexpr std::size_t kRowBody = 16;

void check_address(int row, int column) {
  if (row < 1 || row > xlsx::kMaxRow || column < 1 || column > xlsx::kMaxColumn) {
    throw base::Error(base::ErrorNumber::kInvalidProcedureCall, "单元格位置超出范围");
  }
}

bool is_cell_record(std::uint16_t type) {
  switch (type) {
    case rt::kBlank:
    case rt::kMulBlank:
    case rt::kNumber:
    case rt::kRk:
    case rt::kMulRk:
    case rt::kLabelSst:
    case rt::kLabel:
    case rt::kRString:
    case rt::kBoolErr:
    case rt::kFormula:
      return true;
    default:
      return false;
  }
}

double rk_value(std::uint32_t rk) {
  double v = 0;
  if (rk & 0x02) {
    v = static_cast<double>(static_cast<std::int32_t>(rk) >> 2);
  } else {
    v = std::bit_cast<double>(static_cast<std::uint64_t>(rk & 0xFFFFFFFCu) << 32);
  }
  return (rk & 0x01) ? v / 100 : v;
}

std::string error_text(std::uint8_t code) {
  switch (code) {
    case 0x00: return "#NULL!";
    case 0x07: return "#DIV/0!";
    case 0x0F: return "#VALUE!";
    case 0x17: return "#REF!";
    case 0x1D: return "#NAME?";
    case 0x24: return "#NUM!";
    case 0x2B: return "#GETTING_DATA";
    default: return "#N/A";
  }
}

// A record with its header, from the fields of its body.
std::string record(std::uint16_t type, const xlsx::ByteWriter& body) {
  std::string out;
  append_record(out, type, body.str());
  return out;
}

xlsx::ByteWriter cell_head(std::uint32_t row, std::uint16_t col, std::uint16_t xf) {
  xlsx::ByteWriter w;
  w.u16(static_cast<std::uint16_t>(row)).u16(col).u16(xf);
  return w;
}

// The body of the first record of bytes (a cell, a row).
std::string_view first_body(std::string_view bytes) {
  xlsx::ByteReader in(bytes, kWhat);
  return in.bytes(4, in.u16(2));
}

}  // namespace

void BiffSheet::Range::add(std::uint32_t row, std::uint16_t col) {
  if (empty) {
    row_first = row_last = row;
    col_first = col_last = col;
    empty = false;
    return;
  }
  row_first = std::min(row_first, row);
  row_last = std::max(row_last, row);
  col_first = std::min(col_first, col);
  col_last = std::max(col_last, col);
}

BiffSheet::BiffSheet(std::string_view segment, std::size_t start, SharedStringTable& strings)
    : segment_(segment), strings_(strings), original_start_(start) {
  parse();
}

void BiffSheet::parse() {
  RecordWalker walk(segment_);
  Record r;
  if (!walk.next(r) || r.type != rt::kBof) xlsx::damaged(kWhat, "没有以 BOF 记录开始");
  xlsx::ByteReader bof(r.body, kWhat);
  if (bof.u16(0) != kBiff8) xlsx::unsupported("工作表不是 BIFF8 格式");
  if (bof.u16(2) != kWorksheetSubstream) xlsx::unsupported("不是普通工作表");

  enum class Prev { Other, RowRecord, Cell, Formula, String };
  Prev prev = Prev::Other;
  std::optional<std::uint32_t> prev_row;  // of the ROW record just before
  bool interleaved = true;
  bool in_table = false, other_in_table = false;
  std::optional<std::size_t> window2_at, eof_at;
  // The cell that records after a FORMULA belong to.
  std::size_t owner_row = 0, owner_index = 0;
  // Rows by number while they are gathered (a row number is 16 bits),
  // each with room for the cells a first pass counted: a sheet may hold a
  // million cells, and vectors grown one cell at a time would leave much of
  // the memory they went through unusable.
  std::vector<std::uint32_t> counts;  // by row number, as far as the highest one
  {
    RecordWalker count(segment_);
    Record c;
    std::vector<bool> seen;
    std::size_t rows = 0;
    int nested = 0;
    count.next(c);  // the BOF
    while (count.next(c)) {
      if (c.type == rt::kBof) ++nested;
      if (c.type == rt::kEof && nested-- == 0) break;
      if (nested > 0 || c.body.size() < 2 || (c.type != rt::kRow && !is_cell_record(c.type))) continue;
      const std::uint16_t number = xlsx::ByteReader(c.body, kWhat).u16(0);
      if (number >= counts.size()) {
        counts.resize(number + 1u, 0);
        seen.resize(number + 1u, false);
      }
      if (!seen[number]) ++rows;
      seen[number] = true;
      if (c.type != rt::kRow) ++counts[number];
    }
    rows_.reserve(rows);
  }
  std::vector<std::int32_t> slot(counts.size(), -1);
  auto row_at = [&](std::uint32_t number) -> std::size_t {
    if (number >= slot.size()) {  // not counted (the passes agree; kept safe anyway)
      slot.resize(number + 1u, -1);
      counts.resize(number + 1u, 0);
    }
    if (slot[number] < 0) {
      slot[number] = static_cast<std::int32_t>(rows_.size());
      rows_.push_back(Row{number, std::nullopt, {}});
      rows_.back().cells.reserve(counts[number]);
    }
    return static_cast<std::size_t>(slot[number]);
  };
  int depth = 0;  // substreams inside this one (a chart's)
  auto table_record = [&](const Record& rec) {
    if (!in_table) table_begin_ = rec.offset;
    if (other_in_table) unknown_records_ = true;
    in_table = true;
    table_end_ = rec.end();
  };
  while (walk.next(r)) {
    xlsx::ByteReader in(r.body, kWhat);
    if (depth > 0 || r.type == rt::kBof) {
      if (r.type == rt::kBof) ++depth;
      if (r.type == rt::kEof) --depth;
      if (in_table) other_in_table = true;
      prev = Prev::Other;
      continue;
    }
    if (r.type == rt::kEof) {
      eof_at = r.offset;
      break;
    }
    if (r.type == rt::kRow) {
      if (r.body.size() < kRowBody) xlsx::damaged(kWhat, "行记录太短");
      table_record(r);
      std::uint32_t row = in.u16(0);
      Row& target = rows_[row_at(row)];
      if (target.record) unknown_records_ = true;  // two records for one row
      target.record = Span{static_cast<std::uint32_t>(r.offset), static_cast<std::uint32_t>(r.end() - r.offset), 0};
      row_records_ = true;
      prev = Prev::RowRecord;
      prev_row = row;
      continue;
    }
    if (r.type == rt::kDbCell) {
      table_record(r);
      dbcells_ = true;
      prev = Prev::Other;
      continue;
    }
    if (is_cell_record(r.type)) {
      table_record(r);
      std::uint32_t row = in.u16(0);
      Cell cell;
      cell.type = r.type;
      cell.first = cell.last = in.u16(2);
      std::size_t need = 6;
      switch (r.type) {
        case rt::kNumber: need = 14; break;
        case rt::kRk:
        case rt::kLabelSst: need = 10; break;
        case rt::kBoolErr: need = 8; break;
        case rt::kFormula: need = 20; break;
        case rt::kLabel:
        case rt::kRString:
          need = 9;
          unicode_string_at(r.body, 6, kWhat);  // checked now, so a read cannot fail later
          break;
        case rt::kMulRk:
        case rt::kMulBlank: {
          std::size_t entry = r.type == rt::kMulRk ? 6 : 2;
          if (r.body.size() < 6 + entry || (r.body.size() - 6) % entry) xlsx::damaged(kWhat, "多单元格记录的长度不对");
          std::size_t n = (r.body.size() - 6) / entry;
          if (in.u16(r.body.size() - 2) != cell.first + n - 1) xlsx::damaged(kWhat, "多单元格记录的列不对");
          cell.last = static_cast<std::uint16_t>(cell.first + n - 1);
          break;
        }
        default: break;
      }
      if (r.body.size() < need) xlsx::damaged(kWhat, "单元格记录太短");
      if (prev == Prev::RowRecord && prev_row != row) interleaved = false;
      cell.bytes = Span{static_cast<std::uint32_t>(r.offset), static_cast<std::uint32_t>(r.end() - r.offset), 0};
      owner_row = row_at(row);
      rows_[owner_row].cells.push_back(cell);
      owner_index = rows_[owner_row].cells.size() - 1;
      prev = r.type == rt::kFormula ? Prev::Formula : Prev::Cell;
      continue;
    }
    // What follows a formula: its shared or array part, its string result.
    bool follows_formula = (prev == Prev::Formula || prev == Prev::String) &&
                           (r.type == rt::kShrFmla || r.type == rt::kArray || r.type == rt::kTable ||
                            r.type == rt::kString);
    if (follows_formula || (prev == Prev::String && r.type == rt::kContinue)) {
      table_record(r);
      Cell& owner = rows_[owner_row].cells[owner_index];
      owner.bytes.size = static_cast<std::uint32_t>(r.end() - owner.bytes.at) & 0x7FFFFFFF;
      if (r.type != rt::kString && r.type != rt::kContinue) owner.heads_formula = true;
      prev = r.type == rt::kString || r.type == rt::kContinue ? Prev::String : Prev::Formula;
      continue;
    }
    prev = Prev::Other;
    if (in_table) other_in_table = true;
    if (r.type == rt::kIndex && !in_table) index_at_ = r.offset;
    if (r.type == rt::kDimensions && !in_table && r.body.size() >= 14) dimensions_at_ = r.offset;
    if (r.type == rt::kDefColWidth && !in_table) defcolwidth_at_ = r.offset;
    if (r.type == rt::kDefaultRowHeight && r.body.size() >= 4) default_row_height_ = in.u16(2);
    if (r.type == rt::kColInfo && r.body.size() >= 12) col_info_.push_back({in.u16(0), in.u16(2), in.u16(6)});
    if (r.type == kWindow2 && !window2_at) window2_at = r.offset;
  }
  if (!eof_at) xlsx::damaged(kWhat, "没有 EOF 记录");
  blocked_ = !interleaved;
  if (!in_table) {
    // Where new cells go in a sheet that has none: after DIMENSIONS, as
    // in the sheets spreadsheet applications write.
    std::size_t at = *eof_at;
    if (window2_at) at = *window2_at;
    if (dimensions_at_) at = *dimensions_at_ + 4 + 14;
    table_begin_ = table_end_ = at;
    if (index_at_ && *index_at_ >= at) index_at_.reset();
    if (defcolwidth_at_ && *defcolwidth_at_ >= at) defcolwidth_at_.reset();
  }
  if (!dimensions_at_ && in_table) unknown_records_ = true;  // nowhere to record a wider sheet

  // Cells by column; of two records for one cell, the later one counts (as
  // in the applications that read them one after the other), and the
  // sheet is then not ours to lay out again.
  std::sort(rows_.begin(), rows_.end(), [](const Row& a, const Row& b) { return a.number < b.number; });
  for (Row& data : rows_) {
    std::vector<Cell>& cells = data.cells;
    auto by_column = [](const Cell& a, const Cell& b) { return a.first < b.first; };
    if (!std::is_sorted(cells.begin(), cells.end(), by_column)) std::stable_sort(cells.begin(), cells.end(), by_column);
    std::size_t kept = 0;
    for (std::size_t i = 0; i < cells.size(); ++i) {
      if (kept > 0 && cells[i].first <= cells[kept - 1].last) {
        unknown_records_ = true;
        if (cells[i].bytes.at < cells[kept - 1].bytes.at) continue;  // the kept one came later
        --kept;
      }
      if (kept != i) cells[kept] = std::move(cells[i]);
      ++kept;
    }
    cells.resize(kept);
  }
}

BiffSheet::Span BiffSheet::own(std::string b) {
  const auto size = static_cast<std::uint32_t>(b.size());
  owned_.push_back(std::move(b));
  return Span{static_cast<std::uint32_t>(owned_.size() - 1), size, 1};
}

const BiffSheet::Row* BiffSheet::find_row(std::uint32_t row) const {
  auto it = std::lower_bound(rows_.begin(), rows_.end(), row, [](const Row& r, std::uint32_t n) { return r.number < n; });
  return it != rows_.end() && it->number == row ? &*it : nullptr;
}

BiffSheet::Row* BiffSheet::find_row(std::uint32_t row) {
  return const_cast<Row*>(static_cast<const BiffSheet*>(this)->find_row(row));
}

BiffSheet::Row& BiffSheet::row_for_write(std::uint32_t row) {
  auto it = std::lower_bound(rows_.begin(), rows_.end(), row, [](const Row& r, std::uint32_t n) { return r.number < n; });
  if (it != rows_.end() && it->number == row) return *it;
  return *rows_.insert(it, Row{row, std::nullopt, {}});
}

BiffSheet::Cell* BiffSheet::find(std::uint32_t row, std::uint16_t col) {
  Row* r = find_row(row);
  if (!r) return nullptr;
  std::vector<Cell>& cells = r->cells;
  auto at = std::upper_bound(cells.begin(), cells.end(), col, [](std::uint16_t c, const Cell& cell) { return c < cell.first; });
  if (at == cells.begin()) return nullptr;
  --at;
  return col <= at->last ? &*at : nullptr;
}

std::string BiffSheet::cell_text(int row, int column) {
  check_address(row, column);
  if (row > kMaxBiffRow || column > 0xFFFF) return {};
  const auto col = static_cast<std::uint16_t>(column - 1);
  Cell* cell = find(static_cast<std::uint32_t>(row - 1), col);
  return cell ? cell_text_of(*cell, col) : std::string();
}

std::string BiffSheet::cell_text_of(const Cell& cell, std::uint16_t col) {
  std::string_view all = bytes(cell.bytes);
  std::string_view body = first_body(all);
  xlsx::ByteReader in(body, kWhat);
  switch (cell.type) {
    case rt::kBlank:
    case rt::kMulBlank:
      return {};
    case rt::kNumber:
      return format_number(std::bit_cast<double>(in.u64(6)));
    case rt::kRk:
      return format_number(rk_value(in.u32(6)));
    case rt::kMulRk:
      return format_number(rk_value(in.u32(4 + 6 * static_cast<std::size_t>(col - cell.first) + 2)));
    case rt::kLabelSst:
      return strings_.at(in.u32(6));
    case rt::kLabel:
    case rt::kRString:
      return unicode_string_at(body, 6, kWhat);
    case rt::kBoolErr:
      if (in.u8(7)) return error_text(in.u8(6));
      return in.u8(6) ? "TRUE" : "FALSE";
    case rt::kFormula:
      break;
    default:
      return {};
  }
  if (in.u16(12) != 0xFFFF) return format_number(std::bit_cast<double>(in.u64(6)));
  switch (in.u8(6)) {
    case 1: return in.u8(8) ? "TRUE" : "FALSE";
    case 2: return error_text(in.u8(8));
    case 0: break;  // a string, in the STRING record that follows
    default: return {};
  }
  RecordWalker walk(all);
  Record r;
  walk.next(r);  // the formula
  std::vector<std::string_view> bodies;
  while (walk.next(r)) {
    if (r.type == rt::kString && bodies.empty()) {
      bodies.push_back(r.body);
    } else if (r.type == rt::kContinue && !bodies.empty()) {
      bodies.push_back(r.body);
    } else if (!bodies.empty()) {
      break;
    }
  }
  if (bodies.empty()) return {};
  ContinuedReader text(std::move(bodies), kWhat);
  return read_unicode_string(text);
}

xlsx::CellDifficulty BiffSheet::difficulty(int row, int column, bool for_write, bool formulas_computed) {
  check_address(row, column);
  if (row > kMaxBiffRow || column > kMaxBiffColumn) return xlsx::CellDifficulty::None;
  Cell* cell = find(static_cast<std::uint32_t>(row - 1), static_cast<std::uint16_t>(column - 1));
  if (for_write) {
    if (unknown_records_) return xlsx::CellDifficulty::UnknownLayout;
    if (cell && cell->heads_formula) return xlsx::CellDifficulty::FormulaMaster;
    return xlsx::CellDifficulty::None;
  }
  if (cell && cell->type == rt::kFormula && !formulas_computed) return xlsx::CellDifficulty::FormulaWithoutValue;
  return xlsx::CellDifficulty::None;
}

std::uint16_t BiffSheet::default_xf(std::uint32_t row, std::uint16_t col) const {
  const Row* r = find_row(row);
  if (r && r->record) {
    xlsx::ByteReader in(first_body(bytes(*r->record)), kWhat);
    if (in.u8(12) & kGhostDirty) return in.u16(14) & 0x0FFF;
  }
  for (const ColInfo& c : col_info_) {
    if (c.first <= col && col <= c.last) return c.xf;
  }
  return kDefaultXf;
}

void BiffSheet::set_cell(int row, int column, const CellValue& value) {
  check_address(row, column);
  if (row > kMaxBiffRow || column > kMaxBiffColumn) {
    xlsx::unsupported("超出旧版工作表（.xls）的范围：最多 65536 行、256 列");
  }
  if (unknown_records_) xlsx::unsupported("工作表的单元格之间有内置引擎不能重排的记录");
  const auto r0 = static_cast<std::uint32_t>(row - 1);
  const auto c0 = static_cast<std::uint16_t>(column - 1);
  Cell* cell = find(r0, c0);
  if (cell && cell->heads_formula) xlsx::unsupported("共享公式或数组公式的第一格不能改写");

  auto xf_of = [&](const Cell& c, std::uint16_t at) {
    xlsx::ByteReader in(first_body(bytes(c.bytes)), kWhat);
    if (c.type == rt::kMulRk) return in.u16(4 + 6 * static_cast<std::size_t>(at - c.first));
    if (c.type == rt::kMulBlank) return in.u16(4 + 2 * static_cast<std::size_t>(at - c.first));
    return in.u16(4);
  };
  const std::uint16_t xf = cell ? xf_of(*cell, c0) : default_xf(r0, c0);
  std::optional<Cell> made;
  if (value.is_number()) {
    made.emplace();
    made->type = rt::kNumber;
    made->bytes = own(record(rt::kNumber, cell_head(r0, c0, xf).u64(std::bit_cast<std::uint64_t>(value.as_number()))));
  } else if (!value.clears()) {
    std::optional<std::string> text = encode_unicode_string(value.as_text(), kMaxLabelChars);
    if (!text) xlsx::unsupported("文字太长：旧版工作表（.xls）的一个单元格这样最多写 255 个字");
    made.emplace();
    made->type = rt::kLabel;
    made->bytes = own(record(rt::kLabel, cell_head(r0, c0, xf).bytes(*text)));
  } else {
    if (!cell || cell->type == rt::kBlank || cell->type == rt::kMulBlank) return;  // already empty
    if (xf != default_xf(r0, c0)) {  // the cell keeps its format
      made.emplace();
      made->type = rt::kBlank;
      made->bytes = own(record(rt::kBlank, cell_head(r0, c0, xf)));
    }
  }
  if (made) made->first = made->last = c0;

  Row& target = row_for_write(r0);
  std::vector<Cell>& cells = target.cells;
  if (cell) {
    const std::size_t k = static_cast<std::size_t>(cell - cells.data());
    std::vector<Cell> parts;
    // A run of cells keeps its other cells, in shorter runs on either side.
    auto part = [&](std::uint16_t from, std::uint16_t to) {
      if (from > to) return;
      xlsx::ByteReader in(first_body(bytes(cell->bytes)), kWhat);
      const bool rk = cell->type == rt::kMulRk;
      const std::size_t entry = rk ? 6 : 2;
      Cell p;
      p.first = from;
      p.last = to;
      std::string_view entries = in.bytes(4 + entry * static_cast<std::size_t>(from - cell->first),
                                          entry * static_cast<std::size_t>(to - from + 1));
      xlsx::ByteWriter w;
      w.u16(static_cast<std::uint16_t>(r0)).u16(from).bytes(entries);
      if (from == to) {
        p.type = rk ? rt::kRk : rt::kBlank;
      } else {
        p.type = cell->type;
        w.u16(to);
      }
      p.bytes = own(record(p.type, w));
      parts.push_back(p);
    };
    if (cell->first != cell->last && c0 > cell->first) part(cell->first, static_cast<std::uint16_t>(c0 - 1));
    if (made) parts.push_back(*made);
    if (cell->first != cell->last && c0 < cell->last) part(static_cast<std::uint16_t>(c0 + 1), cell->last);
    cells.erase(cells.begin() + static_cast<std::ptrdiff_t>(k));
    cells.insert(cells.begin() + static_cast<std::ptrdiff_t>(k), parts.begin(), parts.end());
  } else {
    auto at = std::upper_bound(cells.begin(), cells.end(), c0, [](std::uint16_t c, const Cell& x) { return c < x.first; });
    cells.insert(at, *made);
  }
  modified_ = true;
  if (target.cells.empty() && !target.record) {
    rows_.erase(rows_.begin() + (&target - rows_.data()));
    return;
  }
  if (!made) return;

  written_.add(r0, c0);
  if (!target.record && row_records_) {
    xlsx::ByteWriter w;
    w.u16(static_cast<std::uint16_t>(r0)).u16(c0).u16(static_cast<std::uint16_t>(c0 + 1)).u16(default_row_height_);
    w.u16(0).u16(0).u16(kRowFlags).u16(kDefaultXf);
    target.record = own(record(rt::kRow, w));
  } else if (target.record) {
    std::string row_bytes(bytes(*target.record));
    xlsx::ByteReader in(row_bytes, kWhat);
    std::uint16_t mic = in.u16(6), mac = in.u16(8);
    if (mic >= mac) {
      mic = c0;
      mac = static_cast<std::uint16_t>(c0 + 1);
    }
    mic = std::min(mic, c0);
    mac = std::max(mac, static_cast<std::uint16_t>(c0 + 1));
    xlsx::ByteWriter w(std::move(row_bytes));
    w.set_u16(6, mic);
    w.set_u16(8, mac);
    target.record = own(w.take());
  }
}

std::vector<std::pair<int, int>> BiffSheet::cells() const {
  std::vector<std::pair<int, int>> out;
  for (const Row& data : rows_) {
    for (const Cell& c : data.cells) {
      for (int col = c.first; col <= c.last; ++col) out.emplace_back(static_cast<int>(data.number) + 1, col + 1);
    }
  }
  return out;
}

bool BiffSheet::same_records(const BiffSheet& other) const {
  if (rows_.size() != other.rows_.size()) return false;
  for (std::size_t k = 0; k < rows_.size(); ++k) {
    const Row& a = rows_[k];
    const Row& b = other.rows_[k];
    if (a.number != b.number || a.cells.size() != b.cells.size() || a.record.has_value() != b.record.has_value()) {
      return false;
    }
    if (a.record && bytes(*a.record) != other.bytes(*b.record)) return false;
    for (std::size_t i = 0; i < a.cells.size(); ++i) {
      if (bytes(a.cells[i].bytes) != other.bytes(b.cells[i].bytes)) return false;
    }
  }
  return true;
}

std::size_t BiffSheet::block_count() const {
  std::size_t n = 0;
  std::optional<std::uint32_t> last;
  for (const Row& data : rows_) {
    if (!data.record && data.cells.empty()) continue;
    std::uint32_t block = data.number / kRowsPerBlock;
    if (!last || *last != block) ++n;
    last = block;
  }
  return n;
}

void BiffSheet::append_cell_table(std::string& out, std::int64_t to_stream, std::vector<std::size_t>& dbcells) const {
  auto it = rows_.begin();
  while (it != rows_.end()) {
    const std::uint32_t block = it->number / kRowsPerBlock;
    std::vector<const Row*> rows;
    for (; it != rows_.end() && it->number / kRowsPerBlock == block; ++it) {
      if (it->record || !it->cells.empty()) rows.push_back(&*it);
    }
    if (rows.empty()) continue;
    std::optional<std::size_t> first_row_at, first_row_end;
    std::vector<std::size_t> first_cells;  // of each row that has a ROW record
    auto put_record = [&](const Row& row) {
      if (!row.record) return;
      if (!first_row_at) first_row_at = out.size();
      out.append(bytes(*row.record));
      if (!first_row_end) first_row_end = out.size();
    };
    auto put_cells = [&](const Row& row) {
      if (row.record) first_cells.push_back(out.size());
      for (const Cell& c : row.cells) out.append(bytes(c.bytes));
    };
    if (blocked_) {
      for (const Row* row : rows) put_record(*row);
      for (const Row* row : rows) put_cells(*row);
    } else {
      for (const Row* row : rows) {
        put_record(*row);
        put_cells(*row);
      }
    }
    if (!dbcells_) continue;
    const std::size_t at = out.size();
    dbcells.push_back(static_cast<std::size_t>(static_cast<std::int64_t>(at) + to_stream));
    xlsx::ByteWriter w;
    w.u32(first_row_at ? static_cast<std::uint32_t>(at - *first_row_at) : 0);
    std::size_t ref = first_row_end.value_or(at);
    for (std::size_t c : first_cells) {
      w.u16(static_cast<std::uint16_t>(std::min<std::size_t>(c - ref, 0xFFFF)));
      ref = c;
    }
    append_record(out, rt::kDbCell, w.str());
  }
}

namespace {

// Adds delta to the stream positions an INDEX record holds (its DBCELL
// records' and the DEFCOLWIDTH record's).
void shift_index(std::string& body, std::int64_t delta) {
  if (body.size() < 16) return;
  xlsx::ByteWriter w(std::move(body));
  xlsx::ByteReader in(w.str(), kWhat);
  auto shift = [&](std::size_t at) { w.set_u32(at, static_cast<std::uint32_t>(in.u32(at) + delta)); };
  if (in.u32(12) != 0) shift(12);
  for (std::size_t at = 16; at + 4 <= w.size(); at += 4) shift(at);
  body = w.take();
}

}  // namespace

std::string moved_substream(std::string_view segment, std::int64_t delta) {
  std::string out(segment);
  if (delta == 0) return out;
  // The INDEX record comes right after the substream's own BOF, ahead of
  // any cell; a substream inside this one (a chart's) has none.
  RecordWalker walk(segment);
  Record r;
  int depth = 0;
  while (walk.next(r)) {
    if (r.type == rt::kBof) ++depth;
    if (r.type == rt::kEof && --depth <= 0) break;
    if (depth != 1) continue;
    if (r.type == rt::kRow || is_cell_record(r.type)) break;
    if (r.type != rt::kIndex) continue;
    std::string body(r.body);
    shift_index(body, delta);
    out.replace(r.offset + 4, body.size(), body);
    break;
  }
  return out;
}

std::string BiffSheet::serialise(std::size_t start) const {
  std::string out;
  serialise_into(out, start);
  return out;
}

void BiffSheet::serialise_into(std::string& out, std::size_t start) const {
  const std::int64_t delta = static_cast<std::int64_t>(start) - static_cast<std::int64_t>(original_start_);
  if (!modified_) {
    out.append(moved_substream(segment_, delta));
    return;
  }
  const std::size_t base = out.size();
  const std::int64_t to_stream = static_cast<std::int64_t>(start) - static_cast<std::int64_t>(base);
  out.reserve(base + segment_.size() + segment_.size() / 16 + 4096);

  // The records ahead of the cell table, INDEX sized for the new blocks.
  const std::size_t blocks = dbcells_ ? block_count() : 0;
  std::optional<std::size_t> index_at, defcolwidth_at, dimensions_at;  // in out
  RecordWalker walk(segment_, 0, table_begin_);
  Record r;
  while (walk.next(r)) {
    if (index_at_ && r.offset == *index_at_) {
      index_at = out.size();
      std::string body(r.body.substr(0, std::min<std::size_t>(16, r.body.size())));
      body.resize(16 + 4 * blocks, '\0');
      append_record(out, rt::kIndex, body);
      continue;
    }
    if (defcolwidth_at_ && r.offset == *defcolwidth_at_) defcolwidth_at = out.size();
    if (dimensions_at_ && r.offset == *dimensions_at_) dimensions_at = out.size();
    out.append(segment_.substr(r.offset, r.end() - r.offset));
  }
  out.append(segment_.substr(walk.position(), table_begin_ - walk.position()));

  std::vector<std::size_t> dbcells;
  append_cell_table(out, to_stream, dbcells);
  out.append(segment_.substr(table_end_));

  // The used range takes in what was written.
  Range used = written_;
  xlsx::ByteWriter w(std::move(out));
  if (dimensions_at && !written_.empty) {
    xlsx::ByteReader in(w.str(), kWhat);
    std::size_t b = *dimensions_at + 4;
    std::uint32_t row_first = in.u32(b), row_mac = in.u32(b + 4);
    std::uint16_t col_first = in.u16(b + 8), col_mac = in.u16(b + 10);
    if (row_mac > row_first && col_mac > col_first) {
      used.add(row_first, col_first);
      used.add(row_mac - 1, static_cast<std::uint16_t>(col_mac - 1));
    }
    w.set_u32(b, used.row_first);
    w.set_u32(b + 4, used.row_last + 1);
    w.set_u16(b + 8, used.col_first);
    w.set_u16(b + 10, static_cast<std::uint16_t>(used.col_last + 1));
  }
  if (index_at) {
    xlsx::ByteReader in(w.str(), kWhat);
    std::size_t b = *index_at + 4;
    if (!written_.empty) {
      std::uint32_t mic = in.u32(b + 4), mac = in.u32(b + 8);
      if (mac <= mic) {
        mic = written_.row_first;
        mac = written_.row_last + 1;
      }
      w.set_u32(b + 4, std::min(mic, written_.row_first));
      w.set_u32(b + 8, std::max(mac, written_.row_last + 1));
    }
    if (defcolwidth_at) {
      w.set_u32(b + 12, static_cast<std::uint32_t>(static_cast<std::int64_t>(*defcolwidth_at) + to_stream));
    } else if (in.u32(b + 12) != 0) {
      w.set_u32(b + 12, static_cast<std::uint32_t>(in.u32(b + 12) + delta));
    }
    for (std::size_t i = 0; i < dbcells.size() && i < blocks; ++i) {
      w.set_u32(b + 16 + 4 * i, static_cast<std::uint32_t>(dbcells[i]));
    }
  }
  out = w.take();
}

}  // namespace office::xls
