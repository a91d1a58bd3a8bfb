#pragma once
// Reading XML in place, for the parts that can be large (worksheets, shared
// strings): one pass checks the whole document without building anything,
// then elements are found on demand as spans of the text.  Nothing is
// allocated per element that is never looked at.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace office::xlsx::scan {

struct Element {
  std::string_view name;        // qualified, as written
  std::string_view attributes;  // the start tag's text after the name, before '>' or "/>"
  std::size_t begin = 0;          // its '<'
  std::size_t content_begin = 0;  // after the start tag
  std::size_t content_end = 0;    // the end tag's '<' (content_begin for an empty element)
  std::size_t end = 0;            // after the end tag
  bool empty = false;             // written "<x .../>"
};

// Makes a UTF-16 document UTF-8 (its declaration then says so); a UTF-8 one
// is left as it is.
void to_utf8(std::string& text);

// Checks the whole document (tags nested and matched, attributes quoted,
// comments, CDATA and processing instructions closed, references only the
// predefined ones and character references, no document type declaration,
// one root) and returns its root.  Damaged, naming `what`, otherwise.
// grandchild, when given, sees the start of every element two levels below
// the root with the name of its parent (only name and attributes are set).
using GrandchildVisitor = void (*)(void* context, std::string_view parent, const Element& e);
Element check_document(std::string_view text, std::string_view what, GrandchildVisitor grandchild = nullptr,
                       void* context = nullptr);

// The element that text is exactly (a span next_child found before).
Element whole_element(std::string_view text);

// The next child element of a parent whose content ends at content_end,
// starting at pos, which moves past it.  False when there is none.  Only
// for checked documents.
bool next_child(std::string_view text, std::size_t& pos, std::size_t content_end, Element& out);

struct Attribute {
  std::string_view name;
  std::string_view raw_value;  // between the quotes, undecoded
  std::string_view whole;      // with its leading blanks: ` name="value"`
};
std::vector<Attribute> attributes(std::string_view attributes);
// The raw (undecoded) value of an attribute, or nothing.
std::optional<std::string_view> raw_attribute(std::string_view attributes, std::string_view name);

// Character data with references decoded and line ends normalised as an XML
// reader gives it.
std::string decode_text(std::string_view raw);
// The character data directly in [begin, end) of text: text and CDATA;
// comments, processing instructions and child elements left out.
std::string text_content(std::string_view text, std::size_t begin, std::size_t end);
// Text made safe as element content (and in double-quoted attributes).
std::string escape_text(std::string_view s);

}  // namespace office::xlsx::scan
