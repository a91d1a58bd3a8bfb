#include "office/xlsx/xml.h"

#include <sstream>

#include "office/spreadsheet_error.h"
#include "office/xlsx/limits.h"

namespace office::xlsx {
namespace {

bool known_reference(std::string_view text, std::size_t amp) {
  std::size_t semi = text.find(';', amp);
  if (semi == std::string_view::npos || semi - amp > 12) return false;
  std::string_view name = text.substr(amp + 1, semi - amp - 1);
  if (name == "amp" || name == "lt" || name == "gt" || name == "quot" || name == "apos") return true;
  if (name.size() >= 2 && name[0] == '#') {
    std::size_t i = 1;
    bool hex = name[1] == 'x';
    if (hex) ++i;
    if (i >= name.size()) return false;
    for (; i < name.size(); ++i) {
      char c = name[i];
      bool digit = c >= '0' && c <= '9';
      bool hexdigit = (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
      if (!digit && !(hex && hexdigit)) return false;
    }
    return true;
  }
  return false;
}

}  // namespace

void parse_xml(pugi::xml_document& doc, const std::string& bytes, std::string_view what) {
  auto damaged = [&](const char* why) {
    throw SpreadsheetError(SpreadsheetErrorKind::Damaged, std::string(what) + "：" + why);
  };
  // Entity references are checked on the raw text: outside CDATA and
  // comments an '&' must start one of the predefined or character references.
  std::string_view text(bytes);
  for (std::size_t i = text.find_first_of("&<"); i != std::string_view::npos;
       i = text.find_first_of("&<", i + 1)) {
    if (text[i] == '&') {
      if (!known_reference(text, i)) damaged("含有未定义的实体引用");
      continue;
    }
    if (text.compare(i, 4, "<!--") == 0) {
      std::size_t end = text.find("-->", i + 4);
      if (end == std::string_view::npos) damaged("注释没有结束");
      i = end + 2;
    } else if (text.compare(i, 9, "<![CDATA[") == 0) {
      std::size_t end = text.find("]]>", i + 9);
      if (end == std::string_view::npos) damaged("CDATA 没有结束");
      i = end + 2;
    } else if (text.compare(i, 2, "<!") == 0) {
      damaged("含有文档类型声明");
    }
  }
  // A tree costs tens of bytes per element and attribute: bound their count,
  // not only the bytes.
  std::size_t nodes = 0;
  for (char ch : text) nodes += (ch == '<') + (ch == '=');
  if (nodes > kMaxXmlNodes) {
    throw SpreadsheetError(SpreadsheetErrorKind::TooLarge, std::string(what) + "：元素太多");
  }
  unsigned options = pugi::parse_default | pugi::parse_ws_pcdata | pugi::parse_declaration |
                     pugi::parse_doctype;
  pugi::xml_parse_result r = doc.load_buffer(bytes.data(), bytes.size(), options, pugi::encoding_auto);
  if (!r) damaged("XML 格式错误");
  for (pugi::xml_node n = doc.first_child(); n; n = n.next_sibling()) {
    if (n.type() == pugi::node_doctype) damaged("含有文档类型声明");
  }
  if (!doc.document_element()) damaged("XML 没有根元素");
}

std::string serialise_xml(const pugi::xml_document& doc) {
  struct Writer : pugi::xml_writer {
    std::string out;
    void write(const void* data, size_t size) override {
      out.append(static_cast<const char*>(data), size);
    }
  } w;
  w.out.reserve(1 << 16);
  doc.save(w, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
  return std::move(w.out);
}

std::string_view local_name(std::string_view qname) {
  auto colon = qname.find(':');
  return colon == std::string_view::npos ? qname : qname.substr(colon + 1);
}

std::string_view prefix_of(std::string_view qname) {
  auto colon = qname.find(':');
  return colon == std::string_view::npos ? std::string_view() : qname.substr(0, colon);
}

std::string_view namespace_of(pugi::xml_node node, std::string_view prefix) {
  std::string attr = prefix.empty() ? std::string("xmlns") : "xmlns:" + std::string(prefix);
  for (pugi::xml_node n = node; n && n.type() == pugi::node_element; n = n.parent()) {
    if (pugi::xml_attribute a = n.attribute(attr.c_str())) return a.value();
  }
  if (prefix == "xml") return "http://www.w3.org/XML/1998/namespace";
  return {};
}

std::string_view attribute_ns(pugi::xml_node node, std::string_view uri_suffix,
                              std::string_view local) {
  for (pugi::xml_attribute a : node.attributes()) {
    std::string_view name = a.name();
    if (local_name(name) != local) continue;
    std::string_view prefix = prefix_of(name);
    if (prefix.empty() || prefix == "xmlns") continue;
    std::string_view uri = namespace_of(node, prefix);
    if (uri.size() >= uri_suffix.size() &&
        uri.substr(uri.size() - uri_suffix.size()) == uri_suffix) {
      return a.value();
    }
  }
  return {};
}

}  // namespace office::xlsx
