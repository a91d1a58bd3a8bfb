#include "office/xlsx/xml.h"

#include <sstream>

#include "office/xlsx/errors.h"
#include "office/xlsx/limits.h"
#include "office/xlsx/xml_scan.h"

namespace office::xlsx {
void parse_xml(pugi::xml_document& doc, const std::string& bytes, std::string_view what) {
  auto broken = [&](const char* why) { damaged(std::string(what) + "：" + why); };
  // The same check as for the parts read in place: references only the
  // predefined ones and character references, no document type.
  std::string text = bytes;
  scan::to_utf8(text);
  scan::check_document(text, what);
  // A tree costs tens of bytes per element and attribute: bound their count,
  // not only the bytes.
  std::size_t nodes = 0;
  for (char ch : text) nodes += (ch == '<') + (ch == '=');
  if (nodes > kMaxXmlNodes) {
    too_large(std::string(what) + "：元素太多");
  }
  unsigned options = pugi::parse_default | pugi::parse_ws_pcdata | pugi::parse_declaration |
                     pugi::parse_doctype;
  pugi::xml_parse_result r = doc.load_buffer(bytes.data(), bytes.size(), options, pugi::encoding_auto);
  if (!r) broken("XML 格式错误");
  for (pugi::xml_node n = doc.first_child(); n; n = n.next_sibling()) {
    if (n.type() == pugi::node_doctype) broken("含有文档类型声明");
  }
  if (!doc.document_element()) broken("XML 没有根元素");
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
