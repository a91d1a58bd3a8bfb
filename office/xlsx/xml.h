#pragma once
// Parsing package XML safely and matching names whatever prefix a writer
// chose for a namespace.
#include <pugixml.hpp>

#include <string>
#include <string_view>

namespace office::xlsx {

// Parses bytes into doc, keeping whitespace-only text and the declaration so
// that a re-serialised part differs only where it was edited.  Refuses
// document type declarations and entity references other than the five
// predefined ones and character references (Damaged).
void parse_xml(pugi::xml_document& doc, const std::string& bytes, std::string_view what);

// The part without any change the parser may have made, as written out.
std::string serialise_xml(const pugi::xml_document& doc);

// The local part of a qualified name ("x:row" -> "row").
std::string_view local_name(std::string_view qname);
// The prefix of a qualified name ("x:row" -> "x", "row" -> "").
std::string_view prefix_of(std::string_view qname);
// The namespace URI bound to prefix at node (walking up the ancestors).
std::string_view namespace_of(pugi::xml_node node, std::string_view prefix);

// The value of the attribute with local name `local` in namespace `uri` on
// node; empty when absent.
std::string_view attribute_ns(pugi::xml_node node, std::string_view uri_suffix,
                              std::string_view local);

}  // namespace office::xlsx
