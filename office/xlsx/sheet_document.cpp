#include "office/xlsx/sheet_document.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>

#include "office/cell_address.h"
#include "office/cell_text.h"
#include "office/spreadsheet_error.h"
#include "office/xlsx/limits.h"
#include "office/xlsx/text_escape.h"
#include "office/xlsx/xml.h"

namespace office::xlsx {
namespace {

[[noreturn]] void damaged(const std::string& why) {
  throw SpreadsheetError(SpreadsheetErrorKind::Damaged, why);
}

bool is_main_namespace(std::string_view uri) {
  return uri == "http://schemas.openxmlformats.org/spreadsheetml/2006/main" ||
         uri == "http://purl.oclc.org/ooxml/spreadsheetml/main";
}

std::string prefix_for(pugi::xml_node root) {
  std::string_view p = prefix_of(root.name());
  if (!is_main_namespace(namespace_of(root, p))) damaged("工作表的命名空间不对");
  return p.empty() ? std::string() : std::string(p) + ":";
}

bool parse_int(std::string_view s, int& out) {
  if (s.empty()) return false;
  auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

void check_address(int row, int column) {
  if (row < 1 || row > kMaxRow || column < 1 || column > kMaxColumn) {
    throw runtime::Error(runtime::ErrorNumber::kInvalidProcedureCall, "单元格位置超出范围");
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

struct Range {
  int r1, c1, r2, c2;
};

}  // namespace

// ---------------------------------------------------------------- strings

std::string string_item_text(pugi::xml_node item, const std::string& prefix) {
  std::string t_name = prefix + "t";
  std::string r_name = prefix + "r";
  std::string out;
  for (pugi::xml_node c = item.first_child(); c; c = c.next_sibling()) {
    if (c.type() != pugi::node_element) continue;
    if (t_name == c.name()) {
      out += c.text().get();
    } else if (r_name == c.name()) {
      for (pugi::xml_node t = c.first_child(); t; t = t.next_sibling()) {
        if (t_name == t.name()) out += t.text().get();
      }
    }
    // <rPh> (phonetic reading) and <phoneticPr> are not part of the value.
  }
  return decode_escapes(out);
}

void SharedStrings::ensure_loaded() {
  if (loaded_) return;
  loaded_ = true;
  if (!load_) return;
  pugi::xml_document doc;
  parse_xml(doc, load_(), "共享字符串");
  pugi::xml_node root = doc.document_element();
  if (local_name(root.name()) != "sst") damaged("共享字符串部件不对");
  std::string prefix = prefix_for(root);
  for (const char* attr : {"count", "uniqueCount"}) {
    std::string_view v = root.attribute(attr).value();
    if (!v.empty() && (v.size() > 9 || std::strtoul(std::string(v).c_str(), nullptr, 10) > kMaxSharedStrings)) {
      throw SpreadsheetError(SpreadsheetErrorKind::TooLarge, "共享字符串太多");
    }
  }
  std::string si = prefix + "si";
  for (pugi::xml_node c = root.first_child(); c; c = c.next_sibling()) {
    if (si != c.name()) continue;
    if (items_.size() >= kMaxSharedStrings) throw SpreadsheetError(SpreadsheetErrorKind::TooLarge, "共享字符串太多");
    items_.push_back(string_item_text(c, prefix));
  }
}

const std::string& SharedStrings::at(std::size_t index) {
  ensure_loaded();
  if (index >= items_.size()) damaged("共享字符串编号超出范围");
  return items_[index];
}

// ---------------------------------------------------------------- sheet

std::string SheetDocument::q(const char* local) const { return prefix_ + local; }

SheetDocument::SheetDocument(const std::string& xml, std::string_view part_name) {
  parse_xml(doc_, xml, part_name);
  pugi::xml_node root = doc_.document_element();
  if (local_name(root.name()) != "worksheet") damaged("不是工作表：" + std::string(part_name));
  prefix_ = prefix_for(root);
  sheet_data_ = root.child(q("sheetData").c_str());
  if (!sheet_data_) damaged("工作表缺少 sheetData");
  const std::string row_name = q("row"), c_name = q("c");
  int prev_row = 0;
  char ref[16];
  for (pugi::xml_node r = sheet_data_.first_child(); r; r = r.next_sibling()) {
    if (r.type() != pugi::node_element || row_name != r.name()) continue;
    int row = prev_row + 1;
    pugi::xml_attribute ra = r.attribute("r");
    if (ra) {
      if (!parse_int(ra.value(), row)) damaged("行号不对");
    } else {
      // Rows without a number follow the previous one; give them their
      // number so that rows inserted later cannot shift them.
      r.append_attribute("r").set_value(row);
    }
    if (row < 1 || row > kMaxRow) damaged("行号超出范围");
    auto [it, fresh] = rows_.try_emplace(row);
    if (!fresh) damaged("行号重复");
    it->second.node = r;
    prev_row = row;
    int prev_col = 0;
    auto& cells = it->second.cells;
    bool sorted = true;
    for (pugi::xml_node c = r.first_child(); c; c = c.next_sibling()) {
      if (c.type() != pugi::node_element || c_name != c.name()) continue;
      int col = prev_col + 1;
      pugi::xml_attribute ca = c.attribute("r");
      if (ca) {
        auto addr = parse_cell_address(ca.value());
        if (!addr) damaged("单元格位置不对");
        col = addr->column;
      } else {
        std::snprintf(ref, sizeof ref, "%s%d", column_letters(col).c_str(), row);
        c.append_attribute("r").set_value(ref);
      }
      if (col < 1 || col > kMaxColumn) damaged("列号超出范围");
      if (!cells.empty() && col <= cells.back().first) sorted = false;
      cells.emplace_back(col, c);
      prev_col = col;
    }
    if (!sorted) {
      std::stable_sort(cells.begin(), cells.end(), [](auto& a, auto& b) { return a.first < b.first; });
      for (std::size_t i = 1; i < cells.size(); ++i) {
        if (cells[i].first == cells[i - 1].first) damaged("单元格重复");
      }
    }
  }
}

pugi::xml_node SheetDocument::cell_node(int row, int column) const {
  auto it = rows_.find(row);
  if (it == rows_.end()) return {};
  const auto& cells = it->second.cells;
  auto c = std::lower_bound(cells.begin(), cells.end(), column, [](const auto& e, int col) { return e.first < col; });
  if (c == cells.end() || c->first != column) return {};
  return c->second;
}

std::string SheetDocument::cell_text(int row, int column, SharedStrings& strings) const {
  check_address(row, column);
  pugi::xml_node c = cell_node(row, column);
  if (!c) return {};
  std::string_view type = c.attribute("t").value();
  pugi::xml_node v = c.child(q("v").c_str());
  std::string_view value = v.text().get();
  if (type == "s") {
    if (!v) return {};
    std::size_t index = 0;
    auto r = std::from_chars(value.data(), value.data() + value.size(), index);
    if (r.ec != std::errc() || r.ptr != value.data() + value.size()) damaged("共享字符串编号不对");
    return strings.at(index);
  }
  if (type == "inlineStr") {
    pugi::xml_node is = c.child(q("is").c_str());
    if (is) return string_item_text(is, prefix_);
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
  auto r = std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), d);
  if (r.ec != std::errc() || r.ptr != trimmed.data() + trimmed.size()) return std::string(value);
  return format_number(d);
}

SheetDocument::RowEntry& SheetDocument::row_for_write(int row) {
  auto it = rows_.lower_bound(row);
  if (it != rows_.end() && it->first == row) return it->second;
  const std::string row_name = q("row");
  pugi::xml_node node = it != rows_.end() ? sheet_data_.insert_child_before(row_name.c_str(), it->second.node)
                                          : sheet_data_.append_child(row_name.c_str());
  node.append_attribute("r").set_value(row);
  auto ins = rows_.emplace_hint(it, row, RowEntry{node, {}});
  return ins->second;
}

pugi::xml_node SheetDocument::cell_for_write(RowEntry& entry, int row, int column) {
  auto& cells = entry.cells;
  auto it = std::lower_bound(cells.begin(), cells.end(), column, [](const auto& e, int col) { return e.first < col; });
  if (it != cells.end() && it->first == column) return it->second;
  const std::string c_name = q("c");
  pugi::xml_node node = it != cells.end() ? entry.node.insert_child_before(c_name.c_str(), it->second)
                                          : entry.node.append_child(c_name.c_str());
  node.append_attribute("r").set_value(format_cell_address(row, column).c_str());
  cells.insert(it, {column, node});
  // Widen the row's span hint when the new cell lies outside it.
  if (pugi::xml_attribute spans = entry.node.attribute("spans")) {
    int lo = 0, hi = 0;
    std::string_view s = spans.value();
    std::size_t pos = 0;
    bool ok = true;
    while (pos < s.size() && ok) {
      std::size_t end = s.find(' ', pos);
      if (end == std::string_view::npos) end = s.size();
      std::string_view part = s.substr(pos, end - pos);
      auto colon = part.find(':');
      int a = 0, b = 0;
      if (colon == std::string_view::npos || !parse_int(part.substr(0, colon), a) ||
          !parse_int(part.substr(colon + 1), b)) {
        ok = false;
        break;
      }
      lo = lo == 0 ? a : std::min(lo, a);
      hi = std::max(hi, b);
      pos = end + 1;
    }
    if (!ok || lo == 0) {
      entry.node.remove_attribute(spans);
    } else if (column < lo || column > hi) {
      std::string v = std::to_string(std::min(lo, column)) + ":" + std::to_string(std::max(hi, column));
      spans.set_value(v.c_str());
    }
  }
  widen_dimension(row, column);
  return node;
}

void SheetDocument::widen_dimension(int row, int column) {
  pugi::xml_node dim = doc_.document_element().child(q("dimension").c_str());
  if (!dim) return;
  pugi::xml_attribute ref = dim.attribute("ref");
  std::string_view s = ref.value();
  auto colon = s.find(':');
  auto a = parse_cell_address(s.substr(0, colon));
  auto b = colon == std::string_view::npos ? a : parse_cell_address(s.substr(colon + 1));
  if (!a || !b) {
    ref.set_value(format_cell_address(row, column).c_str());
    return;
  }
  // A lone "A1" is what writers put for an empty sheet.
  bool empty_sheet = colon == std::string_view::npos && a->row == 1 && a->column == 1 &&
                     (rows_.empty() || (rows_.size() == 1 && rows_.begin()->second.cells.size() <= 1));
  Range r{std::min(a->row, b->row), std::min(a->column, b->column), std::max(a->row, b->row),
          std::max(a->column, b->column)};
  if (empty_sheet) r = {row, column, row, column};
  Range w{std::min(r.r1, row), std::min(r.c1, column), std::max(r.r2, row), std::max(r.c2, column)};
  std::string v = format_cell_address(w.r1, w.c1);
  if (w.r1 != w.r2 || w.c1 != w.c2) v += ":" + format_cell_address(w.r2, w.c2);
  ref.set_value(v.c_str());
}

void SheetDocument::set_cell(int row, int column, const CellValue& value) {
  check_address(row, column);
  pugi::xml_node c = cell_node(row, column);
  if (!c && value.clears()) return;
  if (c) {
    if (pugi::xml_node f = c.child(q("f").c_str())) {
      std::string_view t = f.attribute("t").value();
      if ((t == "shared" && f.attribute("ref")) || t == "array" || t == "dataTable") {
        throw SpreadsheetError(SpreadsheetErrorKind::UnsupportedFormat,
                               "不能改写共享公式或数组公式的主单元格 " + format_cell_address(row, column));
      }
    }
  }
  RowEntry& entry = row_for_write(row);
  c = cell_for_write(entry, row, column);
  modified_ = true;

  const std::string f_name = q("f"), v_name = q("v"), is_name = q("is");
  bool had_formula = false;
  for (pugi::xml_node ch = c.first_child(); ch;) {
    pugi::xml_node next = ch.next_sibling();
    if (f_name == ch.name()) {
      had_formula = true;
      c.remove_child(ch);
    } else if (v_name == ch.name() || is_name == ch.name()) {
      c.remove_child(ch);
    }
    ch = next;
  }
  c.remove_attribute("t");
  c.remove_attribute("vm");  // value metadata belongs to the old value
  if (had_formula) {
    removed_formula_ = true;
    c.remove_attribute("cm");
  }

  // The value goes before any extension list (child order f, v, is, extLst).
  pugi::xml_node ext = c.child(q("extLst").c_str());
  auto add = [&](const std::string& name) {
    return ext ? c.insert_child_before(name.c_str(), ext) : c.append_child(name.c_str());
  };
  if (value.clears()) {
    bool keep = c.attribute("s") || c.first_child();
    if (!keep) {
      auto& cells = entry.cells;
      cells.erase(std::find_if(cells.begin(), cells.end(), [&](const auto& e) { return e.first == column; }));
      entry.node.remove_child(c);
    }
    return;
  }
  if (value.is_number()) {
    add(v_name).append_child(pugi::node_pcdata).set_value(number_for_xml(value.as_number()).c_str());
    return;
  }
  c.append_attribute("t").set_value("inlineStr");
  pugi::xml_node t = add(is_name).append_child(q("t").c_str());
  std::string text = encode_escapes(value.as_text());
  if (needs_preserve(text)) t.append_attribute("xml:space").set_value("preserve");
  t.append_child(pugi::node_pcdata).set_value(text.c_str());
}

std::string SheetDocument::serialise() const { return serialise_xml(doc_); }

}  // namespace office::xlsx
