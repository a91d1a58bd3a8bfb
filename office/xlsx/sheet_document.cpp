#include "office/xlsx/sheet_document.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>

#include "office/cell_address.h"
#include "office/cell_text.h"
#include "office/spreadsheet_error.h"
#include "office/xlsx/errors.h"
#include "office/xlsx/limits.h"
#include "office/xlsx/text_escape.h"
#include "office/xlsx/xml.h"

namespace office::xlsx {
namespace {

bool is_main_namespace(std::string_view uri) {
  return uri == "http://schemas.openxmlformats.org/spreadsheetml/2006/main" ||
         uri == "http://purl.oclc.org/ooxml/spreadsheetml/main";
}

// The prefix (with ':') the root uses for the main namespace, which its
// children share.
std::string prefix_for(const scan::Element& root) {
  std::string_view p = prefix_of(root.name);
  std::string decl = p.empty() ? std::string("xmlns") : "xmlns:" + std::string(p);
  auto uri = scan::raw_attribute(root.attributes, decl);
  if (!uri || !is_main_namespace(scan::decode_text(*uri))) damaged("工作表的命名空间不对");
  return p.empty() ? std::string() : std::string(p) + ":";
}

bool parse_int(std::string_view s, int& out) {
  if (s.empty()) return false;
  auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

void check_address(int row, int column) {
  if (row < 1 || row > kMaxRow || column < 1 || column > kMaxColumn) {
    throw base::Error(base::ErrorNumber::kInvalidProcedureCall, "单元格位置超出范围");
  }
}

// Shortest text that reads back as exactly value.
std::string number_for_xml(double value) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, value);
  std::string s(buf, r.ptr);
  for (char& c : s) {
    if (c == 'e') c = 'E';
  }
  return s;
}

bool needs_preserve(std::string_view s) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  return !s.empty() && (blank(s.front()) || blank(s.back()));
}

// The first child of `parent` (in text) named `name`.
std::optional<scan::Element> child(std::string_view text, const scan::Element& parent, const std::string& name) {
  std::size_t pos = parent.content_begin;
  scan::Element e;
  while (scan::next_child(text, pos, parent.content_end, e)) {
    if (e.name == name) return e;
  }
  return std::nullopt;
}

// A start tag with the attribute `name` set to value (added when missing).
std::string with_attribute(std::string_view tag_name, std::string_view attrs, std::string_view name,
                           const std::string& value) {
  std::string out = "<" + std::string(tag_name);
  bool done = false;
  for (const scan::Attribute& a : scan::attributes(attrs)) {
    if (a.name == name) {
      out += " " + std::string(name) + "=\"" + scan::escape_text(value) + "\"";
      done = true;
    } else {
      out += a.whole;
    }
  }
  if (!done) out += " " + std::string(name) + "=\"" + scan::escape_text(value) + "\"";
  return out;
}

// The row's span hint widened to take column in; nothing when it cannot be
// read (the hint is then dropped) or already covers it.
std::optional<std::string> widened_spans(std::string_view s, int column, bool& drop) {
  int lo = 0, hi = 0;
  std::size_t pos = 0;
  drop = false;
  while (pos < s.size()) {
    std::size_t end = s.find(' ', pos);
    if (end == std::string_view::npos) end = s.size();
    std::string_view part = s.substr(pos, end - pos);
    auto colon = part.find(':');
    int a = 0, b = 0;
    if (colon == std::string_view::npos || !parse_int(part.substr(0, colon), a) ||
        !parse_int(part.substr(colon + 1), b)) {
      drop = true;
      return std::nullopt;
    }
    lo = lo == 0 ? a : std::min(lo, a);
    hi = std::max(hi, b);
    pos = end + 1;
  }
  if (lo == 0) {
    drop = true;
    return std::nullopt;
  }
  if (column >= lo && column <= hi) return std::nullopt;
  return std::to_string(std::min(lo, column)) + ":" + std::to_string(std::max(hi, column));
}

}  // namespace

// ---------------------------------------------------------------- strings

std::string string_item_text(std::string_view text, const scan::Element& item, const std::string& prefix) {
  const std::string t_name = prefix + "t", r_name = prefix + "r";
  std::string out;
  std::size_t pos = item.content_begin;
  scan::Element c;
  while (scan::next_child(text, pos, item.content_end, c)) {
    if (c.name == t_name) {
      out += scan::text_content(text, c.content_begin, c.content_end);
    } else if (c.name == r_name) {
      if (auto t = child(text, c, t_name)) out += scan::text_content(text, t->content_begin, t->content_end);
    }
    // <rPh> (phonetic reading) and <phoneticPr> are not part of the value.
  }
  return decode_escapes(out);
}

void SharedStrings::ensure_loaded() {
  if (loaded_) return;
  loaded_ = true;
  if (!load_) return;
  text_ = load_();
  scan::to_utf8(text_);
  scan::Element root = scan::check_document(text_, "共享字符串");
  if (local_name(root.name) != "sst") damaged("共享字符串部件不对");
  std::string_view p = prefix_of(root.name);
  prefix_ = p.empty() ? std::string() : std::string(p) + ":";
  for (const char* attr : {"count", "uniqueCount"}) {
    auto v = scan::raw_attribute(root.attributes, attr);
    if (v && !v->empty() && (v->size() > 9 || std::strtoul(std::string(*v).c_str(), nullptr, 10) > kMaxSharedStrings)) {
      too_large("共享字符串太多");
    }
  }
  const std::string si = prefix_ + "si";
  std::size_t pos = root.content_begin;
  scan::Element e;
  while (scan::next_child(text_, pos, root.content_end, e)) {
    if (e.name != si) continue;
    if (items_.size() >= kMaxSharedStrings) too_large("共享字符串太多");
    items_.push_back(static_cast<std::uint32_t>(e.begin));
  }
}

const std::string& SharedStrings::at(std::size_t index) {
  ensure_loaded();
  if (index >= items_.size()) damaged("共享字符串编号超出范围");
  auto hit = decoded_.find(index);
  if (hit != decoded_.end()) return hit->second;
  std::size_t pos = items_[index];
  scan::Element item;
  scan::next_child(text_, pos, text_.size(), item);
  return decoded_.emplace(index, string_item_text(text_, item, prefix_)).first->second;
}

// ---------------------------------------------------------------- sheet

SheetDocument::SheetDocument(std::string xml, std::string_view part_name) : text_(std::move(xml)), part_(part_name) {
  scan::to_utf8(text_);
  // Whether rows ascend decides whether a lookup may stop early; the check
  // of the document sees every row tag on its way, keeping only the last
  // number.  (The prefix is known only after the root, so rows are told by
  // their local name here and the parent's by the name checked below.)
  struct Order {
    int last = 0;
    bool ordered = true, done = false;
    std::string_view parent;
  } order;
  auto visit = [](void* context, std::string_view parent, const scan::Element& e) {
    auto* o = static_cast<Order*>(context);
    if (!o->ordered || o->done || local_name(parent) != "sheetData" || local_name(e.name) != "row") return;
    if (o->parent.empty()) o->parent = parent;
    if (parent != o->parent) return;
    int number = o->last + 1;
    if (auto r = scan::raw_attribute(e.attributes, "r"); r && !parse_int(*r, number)) {
      o->done = true;  // reported when the row is read
      return;
    }
    if (number <= o->last) o->ordered = false;
    o->last = number;
  };
  scan::Element root = scan::check_document(text_, part_, visit, &order);
  if (local_name(root.name) != "worksheet") damaged("不是工作表：" + part_);
  prefix_ = prefix_for(root);
  row_name_ = q("row");
  c_name_ = q("c");
  f_name_ = q("f");
  v_name_ = q("v");
  is_name_ = q("is");
  t_name_ = q("t");
  ext_name_ = q("extLst");
  std::size_t pos = root.content_begin;
  scan::Element e;
  bool found = false;
  while (scan::next_child(text_, pos, root.content_end, e)) {
    if (e.name == q("dimension") && !found) dimension_ = e;
    if (e.name == q("sheetData")) {
      sheet_data_ = e;
      found = true;
      break;
    }
  }
  if (!found) damaged("工作表缺少 sheetData");
  if (!order.parent.empty() && order.parent != sheet_data_.name) order.ordered = false;
  ordered_ = order.ordered;
  scan_pos_ = sheet_data_.content_begin;
}

void SheetDocument::scan_rows_until(int wanted) {
  scan::Element e;
  while (!scan_done_) {
    if (ordered_ && last_scanned_ >= wanted) return;
    if (!scan::next_child(text_, scan_pos_, sheet_data_.content_end, e)) {
      scan_done_ = true;
      return;
    }
    if (e.name != row_name_) continue;
    int number = last_scanned_ + 1;
    if (auto r = scan::raw_attribute(e.attributes, "r")) {
      if (!parse_int(*r, number)) damaged("行号不对");
    }
    if (number < 1 || number > kMaxRow) damaged("行号超出范围");
    if (number <= last_scanned_) ordered_ = false;
    if (rows_.size() >= kMaxIndexedRows) too_large("工作表的行太多");
    Row row;
    row.begin = e.begin;
    row.end = e.end;
    if (!rows_.emplace(number, std::move(row)).second) damaged("行号重复");
    last_scanned_ = number;
  }
}

SheetDocument::Row* SheetDocument::find_row(int row) {
  auto it = rows_.find(row);
  if (it != rows_.end()) return &it->second;
  // Rows keep ascending order; a sheet that does not is read to the end.
  scan_rows_until(row);
  if (!ordered_) scan_rows_until(kMaxRow + 1);
  it = rows_.find(row);
  return it == rows_.end() ? nullptr : &it->second;
}

std::string_view SheetDocument::row_text(const Row& r) const {
  if (r.edited) return r.text;
  return std::string_view(text_).substr(r.begin, r.end - r.begin);
}

void SheetDocument::index_cells(Row& r) {
  if (r.indexed) return;
  r.cells.clear();
  std::string_view text = row_text(r);
  scan::Element row = scan::whole_element(text);
  std::size_t pos = row.content_begin;
  scan::Element c;
  int prev = 0;
  bool sorted = true;
  while (scan::next_child(text, pos, row.content_end, c)) {
    if (c.name != c_name_) continue;
    int col = prev + 1;
    if (auto ref = scan::raw_attribute(c.attributes, "r")) {
      auto addr = parse_cell_address(*ref);
      if (!addr) damaged("单元格位置不对");
      col = addr->column;
    }
    if (col < 1 || col > kMaxColumn) damaged("列号超出范围");
    if (!r.cells.empty() && col <= r.cells.back().column) sorted = false;
    r.cells.push_back({col, c.begin, c.end});
    prev = col;
  }
  if (!sorted) {
    std::stable_sort(r.cells.begin(), r.cells.end(), [](auto& a, auto& b) { return a.column < b.column; });
    for (std::size_t i = 1; i < r.cells.size(); ++i) {
      if (r.cells[i].column == r.cells[i - 1].column) damaged("单元格重复");
    }
  }
  r.indexed = true;
}

const SheetDocument::CellSpan* SheetDocument::find_cell(Row& r, int column) {
  index_cells(r);
  auto it = std::lower_bound(r.cells.begin(), r.cells.end(), column,
                             [](const CellSpan& e, int col) { return e.column < col; });
  if (it == r.cells.end() || it->column != column) return nullptr;
  return &*it;
}

std::string SheetDocument::cell_text(int row, int column, SharedStrings& strings) {
  check_address(row, column);
  Row* r = find_row(row);
  if (!r) return {};
  const CellSpan* span = find_cell(*r, column);
  if (!span) return {};
  std::string_view text = row_text(*r);
  scan::Element c = scan::whole_element(text.substr(span->begin, span->end - span->begin));
  std::string_view cell = text.substr(span->begin, span->end - span->begin);
  std::string_view type = scan::raw_attribute(c.attributes, "t").value_or("");
  auto v = child(cell, c, v_name_);
  std::string value = v ? scan::text_content(cell, v->content_begin, v->content_end) : std::string();
  if (type == "s") {
    if (!v) return {};
    std::size_t index = 0;
    auto res = std::from_chars(value.data(), value.data() + value.size(), index);
    if (res.ec != std::errc() || res.ptr != value.data() + value.size()) damaged("共享字符串编号不对");
    return strings.at(index);
  }
  if (type == "inlineStr") {
    if (auto is = child(cell, c, is_name_)) return string_item_text(cell, *is, prefix_);
    return decode_escapes(value);
  }
  if (type == "str" || type == "e" || type == "d") return decode_escapes(value);
  if (type == "b") {
    if (!v) return {};
    return value == "1" || value == "true" ? "TRUE" : "FALSE";
  }
  if (!v) return {};
  std::string_view trimmed = value;
  while (!trimmed.empty() && (trimmed.front() == ' ' || trimmed.front() == '+')) trimmed.remove_prefix(1);
  while (!trimmed.empty() && trimmed.back() == ' ') trimmed.remove_suffix(1);
  double d = 0;
  auto res = std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), d);
  if (res.ec != std::errc() || res.ptr != trimmed.data() + trimmed.size()) return value;
  return format_number(d);
}

CellDifficulty SheetDocument::difficulty(int row, int column, bool for_write) {
  check_address(row, column);
  Row* r = find_row(row);
  if (!r) return CellDifficulty::None;
  const CellSpan* span = find_cell(*r, column);
  if (!span) return CellDifficulty::None;
  std::string_view cell = row_text(*r).substr(span->begin, span->end - span->begin);
  scan::Element c = scan::whole_element(cell);
  auto f = child(cell, c, f_name_);
  if (!f) return CellDifficulty::None;
  if (for_write) {
    std::string_view t = scan::raw_attribute(f->attributes, "t").value_or("");
    if ((t == "shared" && scan::raw_attribute(f->attributes, "ref")) || t == "array" || t == "dataTable") {
      return CellDifficulty::FormulaMaster;
    }
    return CellDifficulty::None;
  }
  // Generators write "<v></v>" (or nothing) where no value was computed.
  auto v = child(cell, c, v_name_);
  bool computed = v && !scan::text_content(cell, v->content_begin, v->content_end).empty();
  return computed ? CellDifficulty::None : CellDifficulty::FormulaWithoutValue;
}

SheetDocument::Row& SheetDocument::row_for_write(int row) {
  if (Row* r = find_row(row)) return *r;
  // A new row goes before the first row (in the part's order) numbered
  // above it, or at the end of sheetData.
  std::size_t at = sheet_data_.content_end;
  if (ordered_) {
    auto next = rows_.upper_bound(row);
    if (next != rows_.end()) at = next->second.begin;
  } else {
    for (auto it = rows_.upper_bound(row); it != rows_.end(); ++it) {
      if (!it->second.edited || it->second.begin != it->second.end) at = std::min(at, it->second.begin);
    }
  }
  Row fresh;
  fresh.begin = fresh.end = at;
  fresh.edited = true;
  fresh.text = "<" + row_name_ + " r=\"" + std::to_string(row) + "\"></" + row_name_ + ">";
  if (rows_.size() >= kMaxIndexedRows) too_large("工作表的行太多");
  return rows_.emplace(row, std::move(fresh)).first->second;
}

void SheetDocument::widen_dimension(int row, int column) {
  if (!dimension_) return;
  if (!dimension_now_) {
    std::string_view s = scan::raw_attribute(dimension_->attributes, "ref").value_or("");
    auto colon = s.find(':');
    auto a = parse_cell_address(s.substr(0, colon));
    auto b = colon == std::string_view::npos ? a : parse_cell_address(s.substr(colon + 1));
    if (!a || !b) {
      dimension_now_ = Range{row, column, row, column};
      return;
    }
    // A lone "A1" is what writers put for an empty sheet: then the range is
    // only what is written now.
    bool empty_sheet = false;
    if (colon == std::string_view::npos && a->row == 1 && a->column == 1) {
      scan_rows_until(2);
      empty_sheet = true;
      for (auto& [number, r] : rows_) {
        if (r.begin == r.end && r.edited) continue;  // a row we add
        index_cells(r);
        if (number != 1 || r.cells.size() > 1 || (r.cells.size() == 1 && r.cells[0].column != 1)) empty_sheet = false;
      }
      if (!scan_done_ && last_scanned_ > 1) empty_sheet = false;
    }
    dimension_now_ = empty_sheet ? Range{row, column, row, column}
                                 : Range{std::min(a->row, b->row), std::min(a->column, b->column),
                                         std::max(a->row, b->row), std::max(a->column, b->column)};
  }
  Range& d = *dimension_now_;
  d = {std::min(d.r1, row), std::min(d.c1, column), std::max(d.r2, row), std::max(d.c2, column)};
}

void SheetDocument::set_cell(int row, int column, const CellValue& value) {
  check_address(row, column);
  Row* existing = find_row(row);
  const CellSpan* span = existing ? find_cell(*existing, column) : nullptr;
  if (!span && value.clears()) return;
  if (span) {
    std::string_view cell = row_text(*existing).substr(span->begin, span->end - span->begin);
    scan::Element c = scan::whole_element(cell);
    if (auto f = child(cell, c, f_name_)) {
      std::string_view t = scan::raw_attribute(f->attributes, "t").value_or("");
      if ((t == "shared" && scan::raw_attribute(f->attributes, "ref")) || t == "array" || t == "dataTable") {
        throw SpreadsheetError(SpreadsheetErrorKind::UnsupportedFormat,
                               "不能改写共享公式或数组公式的主单元格 " + format_cell_address(row, column));
      }
    }
  }
  Row& r = row_for_write(row);
  index_cells(r);
  span = find_cell(r, column);
  std::string text(row_text(r));
  modified_ = true;

  // The cell's new text: its own attributes but the value's, its children
  // but formula and value, the new value before any extension list.
  const std::string &c_name = c_name_, &f_name = f_name_, &v_name = v_name_, &is_name = is_name_,
                    &ext_name = ext_name_;
  std::string attrs, children;
  bool had_formula = false, has_style = false, keeps_children = false;
  std::size_t ext_at = std::string::npos;
  if (span) {
    std::string_view cell = std::string_view(text).substr(span->begin, span->end - span->begin);
    scan::Element c = scan::whole_element(cell);
    for (const scan::Attribute& a : scan::attributes(c.attributes)) {
      if (a.name == "t" || a.name == "vm") continue;  // value metadata belongs to the old value
      if (a.name == "s") has_style = true;
      attrs += a.whole;
    }
    std::size_t pos = c.content_begin, last = c.content_begin;
    scan::Element ch;
    while (scan::next_child(cell, pos, c.content_end, ch)) {
      children.append(cell.substr(last, ch.begin - last));
      last = ch.end;
      if (ch.name == f_name) {
        had_formula = true;
      } else if (ch.name != v_name && ch.name != is_name) {
        if (ch.name == ext_name && ext_at == std::string::npos) ext_at = children.size();
        children.append(cell.substr(ch.begin, ch.end - ch.begin));
        keeps_children = true;
      }
    }
    children.append(cell.substr(last, c.content_end - last));
    if (had_formula) {
      removed_formula_ = true;
      // The formula's calculation metadata goes with it.
      std::string kept;
      for (const scan::Attribute& a : scan::attributes(attrs)) {
        if (a.name != "cm") kept += a.whole;
      }
      attrs = kept;
    }
  } else {
    attrs = " r=\"" + format_cell_address(row, column) + "\"";
  }

  std::string value_xml;
  if (value.is_number()) {
    value_xml = "<" + v_name + ">" + number_for_xml(value.as_number()) + "</" + v_name + ">";
  } else if (!value.clears()) {
    attrs += " t=\"inlineStr\"";
    std::string t = scan::escape_text(encode_escapes(value.as_text()));
    value_xml = "<" + is_name + "><" + t_name_ + (needs_preserve(t) ? " xml:space=\"preserve\">" : ">") + t + "</" +
                t_name_ + "></" + is_name + ">";
  }
  std::string cell_xml;
  bool drop = value.clears() && !has_style && !keeps_children;
  if (!drop) {
    if (ext_at == std::string::npos) {
      children += value_xml;
    } else {
      children.insert(ext_at, value_xml);
    }
    cell_xml = children.empty() ? "<" + c_name + attrs + "/>"
                                : "<" + c_name + attrs + ">" + children + "</" + c_name + ">";
  }

  // Splice it into the row.
  scan::Element row_el = scan::whole_element(text);
  if (span) {
    std::size_t begin = span->begin, end = span->end;
    if (drop) {
      // The cell after it counts on from this one when it has no reference.
      auto next = std::upper_bound(r.cells.begin(), r.cells.end(), column,
                                   [](int col, const CellSpan& e) { return col < e.column; });
      if (next != r.cells.end()) {
        std::string_view nc = std::string_view(text).substr(next->begin, next->end - next->begin);
        scan::Element n = scan::whole_element(nc);
        if (!scan::raw_attribute(n.attributes, "r")) {
          std::string named = with_attribute(n.name, n.attributes, "r", format_cell_address(row, next->column)) +
                              std::string(nc.substr(n.content_begin - (n.empty ? 2 : 1)));
          text.replace(next->begin, next->end - next->begin, named);
        }
      }
    }
    text.replace(begin, end - begin, cell_xml);
  } else {
    auto next = std::lower_bound(r.cells.begin(), r.cells.end(), column,
                                 [](const CellSpan& e, int col) { return e.column < col; });
    std::size_t at = next != r.cells.end() ? next->begin : row_el.content_end;
    if (row_el.empty) {
      // "<row .../>" opens up to hold the cell.
      std::string open = "<" + std::string(row_el.name) + std::string(row_el.attributes) + ">";
      text = open + cell_xml + "</" + std::string(row_el.name) + ">";
    } else {
      text.insert(at, cell_xml);
    }
    // Widen the row's span hint when the new cell lies outside it.
    row_el = scan::whole_element(text);
    if (auto spans = scan::raw_attribute(row_el.attributes, "spans")) {
      bool drop_spans = false;
      auto wider = widened_spans(*spans, column, drop_spans);
      if (drop_spans || wider) {
        std::string tag = "<" + std::string(row_el.name);
        for (const scan::Attribute& a : scan::attributes(row_el.attributes)) {
          if (a.name != "spans") {
            tag += a.whole;
          } else if (wider) {
            tag += " spans=\"" + *wider + "\"";
          }
        }
        text.replace(0, row_el.content_begin - 1, tag);
      }
    }
    widen_dimension(row, column);
  }
  r.text = std::move(text);
  r.edited = true;
  r.indexed = false;
}

std::string SheetDocument::serialise() const {
  struct Edit {
    std::size_t begin, end;
    int order;
    std::string_view text;
  };
  std::vector<Edit> edits;
  std::string dimension_text;
  if (dimension_ && dimension_now_) {
    const Range& d = *dimension_now_;
    std::string ref = format_cell_address(d.r1, d.c1);
    if (d.r1 != d.r2 || d.c1 != d.c2) ref += ":" + format_cell_address(d.r2, d.c2);
    std::string_view tag = std::string_view(text_).substr(dimension_->begin, dimension_->content_begin - dimension_->begin);
    std::size_t close = dimension_->empty ? 2 : 1;
    dimension_text = with_attribute(dimension_->name, dimension_->attributes, "ref", ref) +
                     std::string(tag.substr(tag.size() - close));
    edits.push_back({dimension_->begin, dimension_->content_begin, -1, dimension_text});
  }
  bool new_rows = false;
  for (const auto& [number, r] : rows_) {
    if (!r.edited) continue;
    edits.push_back({r.begin, r.end, number, r.text});
    if (r.begin == r.end) new_rows = true;
  }
  std::sort(edits.begin(), edits.end(),
            [](const Edit& a, const Edit& b) { return a.begin != b.begin ? a.begin < b.begin : a.order < b.order; });
  // An empty "<sheetData/>" opens up for new rows.
  std::string opened;
  if (sheet_data_.empty && new_rows) {
    opened = "<" + std::string(sheet_data_.name) + std::string(sheet_data_.attributes) + ">";
    for (Edit& e : edits) {
      if (e.begin == sheet_data_.content_end && e.end == e.begin) e.begin = e.end = sheet_data_.begin;
    }
  }
  std::string out;
  out.reserve(text_.size() + 4096);
  std::size_t pos = 0;
  bool sheet_data_open = false;
  for (const Edit& e : edits) {
    if (!opened.empty() && e.begin == sheet_data_.begin && !sheet_data_open) {
      out.append(text_, pos, sheet_data_.begin - pos);
      out += opened;
      pos = sheet_data_.end;
      sheet_data_open = true;
    }
    if (e.begin >= pos) out.append(text_, pos, e.begin - pos);
    out.append(e.text);
    pos = std::max(pos, e.end);
  }
  if (sheet_data_open) {
    out += "</" + std::string(sheet_data_.name) + ">";
  }
  out.append(text_, pos, std::string::npos);
  return out;
}

}  // namespace office::xlsx
