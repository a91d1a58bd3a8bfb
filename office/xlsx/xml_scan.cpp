#include "office/xlsx/xml_scan.h"

#include <cstring>

#include "office/xlsx/bytes.h"
#include "office/xlsx/errors.h"
#include "office/xlsx/utf16.h"

namespace office::xlsx::scan {
namespace {

constexpr std::size_t kMaxDepth = 256;

bool blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool name_char(char c) {
  return !blank(c) && c != '/' && c != '>' && c != '<' && c != '=' && c != '"' && c != '\'' && c != '&';
}

// The length of a predefined or character reference at text[amp] ('&'), or 0.
std::size_t reference_length(std::string_view text, std::size_t amp) {
  std::size_t semi = text.find(';', amp);
  if (semi == std::string_view::npos || semi - amp > 12) return 0;
  std::string_view name = text.substr(amp + 1, semi - amp - 1);
  if (name == "amp" || name == "lt" || name == "gt" || name == "quot" || name == "apos") return semi - amp + 1;
  if (name.size() < 2 || name[0] != '#') return 0;
  std::size_t i = 1;
  bool hex = name[1] == 'x';
  if (hex) ++i;
  if (i >= name.size()) return 0;
  for (; i < name.size(); ++i) {
    char c = name[i];
    bool digit = c >= '0' && c <= '9';
    bool hexdigit = (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!digit && !(hex && hexdigit)) return 0;
  }
  return semi - amp + 1;
}

struct Checker {
  std::string_view text;
  std::string what;

  [[noreturn]] void fail(const char* why) const { damaged(what + "：" + why); }

  void check_references(std::size_t from, std::size_t to) const {
    std::string_view part = text.substr(from, to - from);
    for (std::size_t i = part.find('&'); i != std::string_view::npos; i = part.find('&', i + 1)) {
      if (reference_length(text, from + i) == 0) fail("含有未定义的实体引用");
    }
  }

  std::size_t find_or_fail(std::string_view what_to_find, std::size_t from, const char* why) const {
    std::size_t at = text.find(what_to_find, from);
    if (at == std::string_view::npos) fail(why);
    return at;
  }
};

// Parses a start tag at text[lt] ('<' then a name).  Damaged through fail.
template <typename Fail>
void parse_start_tag(std::string_view text, std::size_t lt, Element& e, Fail&& fail, bool check_values) {
  std::size_t p = lt + 1;
  while (p < text.size() && name_char(text[p])) ++p;
  if (p == lt + 1 || (text[lt + 1] >= '0' && text[lt + 1] <= '9') || text[lt + 1] == '-' || text[lt + 1] == '.') {
    fail("元素名不对");
  }
  e.name = text.substr(lt + 1, p - lt - 1);
  std::size_t attrs_begin = p;
  for (;;) {
    while (p < text.size() && blank(text[p])) ++p;
    if (p >= text.size()) fail("标签没有结束");
    if (text[p] == '>') {
      e.attributes = text.substr(attrs_begin, p - attrs_begin);
      e.empty = false;
      e.content_begin = p + 1;
      return;
    }
    if (text[p] == '/') {
      if (p + 1 >= text.size() || text[p + 1] != '>') fail("标签没有结束");
      e.attributes = text.substr(attrs_begin, p - attrs_begin);
      e.empty = true;
      e.content_begin = e.content_end = e.end = p + 2;
      return;
    }
    std::size_t name_begin = p;
    while (p < text.size() && name_char(text[p])) ++p;
    if (p == name_begin) fail("属性不对");
    while (p < text.size() && blank(text[p])) ++p;
    if (p >= text.size() || text[p] != '=') fail("属性不对");
    ++p;
    while (p < text.size() && blank(text[p])) ++p;
    if (p >= text.size() || (text[p] != '"' && text[p] != '\'')) fail("属性值没有引号");
    std::size_t close = text.find(text[p], p + 1);
    if (close == std::string_view::npos) fail("属性值没有结束");
    if (check_values) {
      std::string_view value = text.substr(p + 1, close - p - 1);
      if (value.find('<') != std::string_view::npos) fail("属性值里有“<”");
      for (std::size_t i = value.find('&'); i != std::string_view::npos; i = value.find('&', i + 1)) {
        if (reference_length(value, i) == 0) fail("含有未定义的实体引用");
      }
    }
    p = close + 1;
  }
}

// Skips a comment, CDATA section or processing instruction at text[lt];
// the position after it, or npos when text[lt] starts none of them.
std::size_t skip_special(std::string_view text, std::size_t lt) {
  // Most tags are elements: one look at the second character settles it.
  if (lt + 1 >= text.size() || (text[lt + 1] != '!' && text[lt + 1] != '?')) return std::string_view::npos;
  if (text.compare(lt, 4, "<!--") == 0) {
    std::size_t end = text.find("-->", lt + 4);
    return end == std::string_view::npos ? text.size() : end + 3;
  }
  if (text.compare(lt, 9, "<![CDATA[") == 0) {
    std::size_t end = text.find("]]>", lt + 9);
    return end == std::string_view::npos ? text.size() : end + 3;
  }
  if (text.compare(lt, 2, "<?") == 0) {
    std::size_t end = text.find("?>", lt + 2);
    return end == std::string_view::npos ? text.size() : end + 2;
  }
  return std::string_view::npos;
}

[[noreturn]] void unchecked(const char*) { damaged("XML 格式错误"); }

void append_reference(std::string& out, std::string_view ref) {
  // ref is "&...;", already known to be valid
  std::string_view name = ref.substr(1, ref.size() - 2);
  if (name == "amp") out.push_back('&');
  else if (name == "lt") out.push_back('<');
  else if (name == "gt") out.push_back('>');
  else if (name == "quot") out.push_back('"');
  else if (name == "apos") out.push_back('\'');
  else {
    bool hex = name[1] == 'x';
    char32_t cp = 0;
    for (std::size_t i = hex ? 2 : 1; i < name.size(); ++i) {
      char c = name[i];
      int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c - 'A' + 10;
      cp = cp * (hex ? 16 : 10) + static_cast<char32_t>(d);
      if (cp > 0x10FFFF) cp = 0xFFFD;
    }
    append_utf8(out, cp);
  }
}

}  // namespace

void to_utf8(std::string& text) {
  if (text.size() < 2) return;
  // The first two bytes as a little-endian unit: a byte-order mark, or the
  // '<' every document starts with, in one of the two byte orders.
  std::uint16_t first = ByteReader(text, "XML").u16(0);
  bool le = first == 0xFEFF || first == 0x003C;
  bool be = first == 0xFFFE || first == 0x3C00;
  if (!le && !be) return;
  std::string units = text;
  if (be) {
    for (std::size_t i = 0; i + 1 < units.size(); i += 2) std::swap(units[i], units[i + 1]);
  }
  std::size_t start = first == 0xFEFF || first == 0xFFFE ? 2 : 0;
  text = utf16le_to_utf8(std::string_view(units).substr(start));
  // The declaration must no longer name UTF-16.
  if (text.compare(0, 5, "<?xml") == 0) {
    std::size_t end = text.find("?>");
    if (end != std::string::npos) text.replace(0, end + 2, "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>");
  }
}

Element check_document(std::string_view text, std::string_view what, GrandchildVisitor grandchild, void* context) {
  Checker c{text, std::string(what)};
  std::vector<std::string_view> open;
  Element root;
  bool have_root = false, root_done = false;
  std::size_t pos = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  auto fail = [&](const char* why) { c.fail(why); };
  for (;;) {
    std::size_t lt = text.find('<', pos);
    std::size_t stop = lt == std::string_view::npos ? text.size() : lt;
    if (open.empty()) {
      for (std::size_t i = pos; i < stop; ++i) {
        if (!blank(text[i])) c.fail("根元素之外有文字");
      }
    } else {
      c.check_references(pos, stop);
    }
    if (lt == std::string_view::npos) break;
    char next = lt + 1 < text.size() ? text[lt + 1] : '\0';
    if (next != '!' && next != '?' && next != '/') {
      if (root_done) c.fail("有不止一个根元素");
      Element e;
      e.begin = lt;
      parse_start_tag(text, lt, e, fail, true);
      if (!have_root) {
        root = e;
        have_root = true;
        if (e.empty) root_done = true;
      }
      if (grandchild && open.size() == 2) grandchild(context, open.back(), e);
      if (!e.empty) {
        if (open.size() >= kMaxDepth) c.fail("元素嵌套太深");
        open.push_back(e.name);
      }
      pos = e.content_begin;
    } else if (text.compare(lt, 4, "<!--") == 0) {
      pos = c.find_or_fail("-->", lt + 4, "注释没有结束") + 3;
    } else if (text.compare(lt, 9, "<![CDATA[") == 0) {
      if (open.empty()) c.fail("根元素之外有 CDATA");
      pos = c.find_or_fail("]]>", lt + 9, "CDATA 没有结束") + 3;
    } else if (text.compare(lt, 2, "<?") == 0) {
      pos = c.find_or_fail("?>", lt + 2, "处理指令没有结束") + 2;
    } else if (text.compare(lt, 2, "<!") == 0) {
      c.fail("含有文档类型声明");
    } else if (text.compare(lt, 2, "</") == 0) {
      std::size_t gt = c.find_or_fail(">", lt, "标签没有结束");
      std::string_view name = text.substr(lt + 2, gt - lt - 2);
      while (!name.empty() && blank(name.back())) name.remove_suffix(1);
      if (open.empty() || open.back() != name) c.fail("标签不配对");
      open.pop_back();
      pos = gt + 1;
      if (open.empty()) {
        root.content_end = lt;
        root.end = pos;
        root_done = true;
      }
    }
  }
  if (!open.empty()) c.fail("元素没有结束");
  if (!have_root) c.fail("XML 没有根元素");
  return root;
}

bool next_child(std::string_view text, std::size_t& pos, std::size_t content_end, Element& out) {
  while (pos < content_end) {
    std::size_t lt = text.find('<', pos);
    if (lt == std::string_view::npos || lt >= content_end) break;
    std::size_t skipped = skip_special(text, lt);
    if (skipped != std::string_view::npos) {
      pos = skipped;
      continue;
    }
    if (text[lt + 1] == '/') break;
    out = Element{};
    out.begin = lt;
    parse_start_tag(text, lt, out, unchecked, false);
    if (!out.empty) {
      // The matching end tag: count nesting, the document being checked.
      std::size_t depth = 1, p = out.content_begin;
      for (;;) {
        std::size_t l = text.find('<', p);
        if (l == std::string_view::npos) unchecked("");
        std::size_t s = skip_special(text, l);
        if (s != std::string_view::npos) {
          p = s;
          continue;
        }
        if (text[l + 1] == '/') {
          std::size_t gt = text.find('>', l);
          if (gt == std::string_view::npos) unchecked("");
          if (--depth == 0) {
            out.content_end = l;
            out.end = gt + 1;
            break;
          }
          p = gt + 1;
          continue;
        }
        Element inner;
        parse_start_tag(text, l, inner, unchecked, false);
        if (!inner.empty) ++depth;
        p = inner.content_begin;
      }
    }
    pos = out.end;
    return true;
  }
  pos = content_end;
  return false;
}

Element whole_element(std::string_view text) {
  Element e;
  parse_start_tag(text, 0, e, unchecked, false);
  if (!e.empty) {
    e.content_end = text.rfind('<');
    e.end = text.size();
  }
  return e;
}

namespace {

// The attribute at a[p] onwards (p moves past it); false at the end.  Only
// for start tags of a checked document.
bool next_attribute(std::string_view a, std::size_t& p, Attribute& out) {
  std::size_t start = p;
  while (p < a.size() && blank(a[p])) ++p;
  if (p >= a.size()) return false;
  std::size_t name_begin = p;
  while (p < a.size() && name_char(a[p])) ++p;
  std::string_view name = a.substr(name_begin, p - name_begin);
  while (p < a.size() && a[p] != '"' && a[p] != '\'') ++p;
  if (p >= a.size()) return false;
  std::size_t close = a.find(a[p], p + 1);
  if (close == std::string_view::npos) return false;
  out = {name, a.substr(p + 1, close - p - 1), a.substr(start, close + 1 - start)};
  p = close + 1;
  return true;
}

}  // namespace

std::vector<Attribute> attributes(std::string_view a) {
  std::vector<Attribute> out;
  std::size_t p = 0;
  for (Attribute at; next_attribute(a, p, at);) out.push_back(at);
  return out;
}

std::optional<std::string_view> raw_attribute(std::string_view a, std::string_view name) {
  std::size_t p = 0;
  for (Attribute at; next_attribute(a, p, at);) {
    if (at.name == name) return at.raw_value;
  }
  return std::nullopt;
}

std::string decode_text(std::string_view raw) {
  std::string out;
  out.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size(); ++i) {
    char ch = raw[i];
    if (ch == '&') {
      std::size_t n = reference_length(raw, i);
      if (n) {
        append_reference(out, raw.substr(i, n));
        i += n - 1;
        continue;
      }
    } else if (ch == '\r') {
      out.push_back('\n');
      if (i + 1 < raw.size() && raw[i + 1] == '\n') ++i;
      continue;
    }
    out.push_back(ch);
  }
  return out;
}

std::string text_content(std::string_view text, std::size_t begin, std::size_t end) {
  std::string out;
  std::size_t pos = begin;
  std::size_t depth = 0;
  while (pos < end) {
    std::size_t lt = text.find('<', pos);
    std::size_t stop = lt == std::string_view::npos || lt > end ? end : lt;
    if (depth == 0) out += decode_text(text.substr(pos, stop - pos));
    if (stop == end) break;
    if (text.compare(lt, 9, "<![CDATA[") == 0) {
      std::size_t close = text.find("]]>", lt + 9);
      if (close == std::string_view::npos || close > end) break;
      if (depth == 0) out.append(text.substr(lt + 9, close - lt - 9));
      pos = close + 3;
      continue;
    }
    std::size_t skipped = skip_special(text, lt);
    if (skipped != std::string_view::npos) {
      pos = skipped;
      continue;
    }
    std::size_t gt = text.find('>', lt);
    if (gt == std::string_view::npos) break;
    if (text[lt + 1] == '/') {
      if (depth > 0) --depth;
    } else {
      Element inner;
      parse_start_tag(text, lt, inner, unchecked, false);
      gt = inner.content_begin - 1;
      if (!inner.empty) ++depth;
    }
    pos = gt + 1;
  }
  return out;
}

std::string escape_text(std::string_view s) {
  std::string out;
  out.reserve(s.size() + 16);
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\r': out += "&#13;"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

}  // namespace office::xlsx::scan
