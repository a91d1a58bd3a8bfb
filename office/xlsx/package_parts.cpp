#include "office/xlsx/package_parts.h"

#include <pugixml.hpp>

#include "office/xlsx/errors.h"
#include "office/xlsx/xml.h"

namespace office::xlsx {
namespace {

bool ends_with(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

std::string dir_part(std::string_view part) {
  auto slash = part.rfind('/');
  return slash == std::string_view::npos ? std::string() : std::string(part.substr(0, slash));
}

struct Relationship {
  std::string id, type, target;
};

std::vector<Relationship> read_rels(ZipPackage& zip, const std::string& rels_part, std::string_view source_dir) {
  std::vector<Relationship> out;
  if (!zip.contains(rels_part)) return out;
  pugi::xml_document doc;
  parse_xml(doc, zip.read(rels_part), rels_part);
  for (pugi::xml_node r = doc.document_element().first_child(); r; r = r.next_sibling()) {
    if (r.type() != pugi::node_element || local_name(r.name()) != "Relationship") continue;
    if (std::string_view(r.attribute("TargetMode").value()) == "External") continue;
    auto target = resolve_target(source_dir, r.attribute("Target").value());
    if (!target) damaged("关系目标超出了文件包：" + rels_part);
    out.push_back({r.attribute("Id").value(), r.attribute("Type").value(), *target});
  }
  return out;
}

}  // namespace

std::string rels_part_for(std::string_view part) {
  auto slash = part.rfind('/');
  if (slash == std::string_view::npos) return "_rels/" + std::string(part) + ".rels";
  return std::string(part.substr(0, slash)) + "/_rels/" + std::string(part.substr(slash + 1)) + ".rels";
}

std::optional<std::string> resolve_target(std::string_view source_dir, std::string_view target) {
  std::string decoded;
  for (std::size_t i = 0; i < target.size(); ++i) {
    char c = target[i];
    if (c == '%' && i + 2 < target.size()) {
      auto hex = [](char h) -> int {
        if (h >= '0' && h <= '9') return h - '0';
        if (h >= 'a' && h <= 'f') return h - 'a' + 10;
        if (h >= 'A' && h <= 'F') return h - 'A' + 10;
        return -1;
      };
      int a = hex(target[i + 1]), b = hex(target[i + 2]);
      if (a >= 0 && b >= 0) {
        decoded.push_back(static_cast<char>(a * 16 + b));
        i += 2;
        continue;
      }
    }
    decoded.push_back(c == '\\' ? '/' : c);
  }
  if (decoded.empty()) return std::nullopt;
  std::string full = decoded.front() == '/' ? decoded.substr(1)
                                            : (source_dir.empty() ? decoded : std::string(source_dir) + "/" + decoded);
  std::vector<std::string> segments;
  std::size_t start = 0;
  while (start <= full.size()) {
    std::size_t slash = full.find('/', start);
    if (slash == std::string::npos) slash = full.size();
    std::string seg = full.substr(start, slash - start);
    if (seg == "..") {
      if (segments.empty()) return std::nullopt;
      segments.pop_back();
    } else if (!seg.empty() && seg != ".") {
      if (seg.find('\0') != std::string::npos) return std::nullopt;
      segments.push_back(seg);
    }
    start = slash + 1;
  }
  if (segments.empty()) return std::nullopt;
  std::string out;
  for (const auto& s : segments) {
    if (!out.empty()) out.push_back('/');
    out += s;
  }
  return out;
}

PackageParts find_package_parts(ZipPackage& zip) {
  if (!zip.contains("[Content_Types].xml")) {
    unsupported("不是电子表格文件包");
  }
  PackageParts parts;
  for (const auto& r : read_rels(zip, "_rels/.rels", "")) {
    if (ends_with(r.type, "/officeDocument")) {
      parts.workbook = r.target;
      break;
    }
  }
  if (parts.workbook.empty()) unsupported("不是电子表格文件包");
  auto stored = zip.find(parts.workbook);
  if (!stored) damaged("缺少工作簿部件");
  parts.workbook = *stored;
  // A binary workbook (.xlsb) keeps its parts as records, not XML: a
  // format of its own, not a damaged package.
  if (ends_with(ascii_lower(parts.workbook), ".bin")) unsupported("二进制工作簿（.xlsb）");
  pugi::xml_document wb;
  parse_xml(wb, zip.read(parts.workbook), parts.workbook);
  pugi::xml_node root = wb.document_element();
  if (local_name(root.name()) != "workbook") {
    unsupported("不是电子表格工作簿");
  }
  parts.workbook_rels = rels_part_for(parts.workbook);
  if (auto r = zip.find(parts.workbook_rels)) parts.workbook_rels = *r;
  std::vector<Relationship> rels = read_rels(zip, parts.workbook_rels, dir_part(parts.workbook));
  for (const auto& r : rels) {
    auto real = zip.find(r.target);
    if (ends_with(r.type, "/sharedStrings") && real) parts.shared_strings = *real;
    if (ends_with(r.type, "/calcChain") && real) parts.calc_chain = *real;
  }
  for (pugi::xml_node sheets = root.first_child(); sheets; sheets = sheets.next_sibling()) {
    if (sheets.type() != pugi::node_element || local_name(sheets.name()) != "sheets") continue;
    for (pugi::xml_node s = sheets.first_child(); s; s = s.next_sibling()) {
      if (s.type() != pugi::node_element || local_name(s.name()) != "sheet") continue;
      std::string_view id = attribute_ns(s, "relationships", "id");
      for (const auto& r : rels) {
        if (r.id != id) continue;
        // Only worksheets count; chart sheets and macro sheets are not.
        if (ends_with(r.type, "/worksheet")) parts.sheets.push_back({s.attribute("name").value(), r.target});
        break;
      }
    }
  }
  return parts;
}

}  // namespace office::xlsx
