#pragma once
// The readable text of an HTML document, for a window that shows text but
// no markup (the Windows backend's help window): what the body says, each
// block on lines of its own, headings and paragraphs set apart by a blank
// line, list items marked ("• ", or "1. " in a numbered list), the cells
// of a table row apart by tabs, character references decoded, every run of
// white space one blank.  Head, style and script say nothing.  Lines end
// with "\n".  Malformed markup never fails: what cannot be read as a tag
// is text.
#include <string>
#include <string_view>

namespace platform {

std::string html_text(std::string_view html_utf8);

}  // namespace platform
