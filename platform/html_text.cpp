#include "platform/html_text.h"

#include <cstdint>
#include <vector>

namespace platform {
namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_alnum(char c) { return is_alpha(c) || (c >= '0' && c <= '9'); }
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool starts_with_nocase(std::string_view s, std::size_t at, std::string_view what) {
  if (s.size() - at < what.size()) return false;
  for (std::size_t i = 0; i < what.size(); ++i)
    if (lower(s[at + i]) != what[i]) return false;
  return true;
}

void append_utf8(std::string& out, std::uint32_t cp) {
  if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

struct NamedReference {
  std::string_view name;
  std::uint32_t cp;
};
constexpr NamedReference kNamed[] = {
    {"amp", '&'},      {"lt", '<'},       {"gt", '>'},       {"quot", '"'},     {"apos", '\''},
    {"nbsp", 0xA0},    {"ensp", 0x2002},  {"emsp", 0x2003},  {"ndash", 0x2013}, {"mdash", 0x2014},
    {"lsquo", 0x2018}, {"rsquo", 0x2019}, {"ldquo", 0x201C}, {"rdquo", 0x201D}, {"hellip", 0x2026},
    {"middot", 0xB7},  {"times", 0xD7},   {"laquo", 0xAB},   {"raquo", 0xBB},   {"copy", 0xA9},
    {"rarr", 0x2192},  {"larr", 0x2190},
};

// The character of the reference that starts at html[at] ('&'), and where
// the reference ends; nothing when it is no reference we know.
bool decode_reference(std::string_view html, std::size_t at, std::uint32_t& cp, std::size_t& end) {
  const std::size_t semi = html.find(';', at + 1);
  if (semi == std::string_view::npos || semi - at > 12) return false;
  const std::string_view body = html.substr(at + 1, semi - at - 1);
  if (body.size() >= 2 && body[0] == '#') {
    const bool hex = body[1] == 'x' || body[1] == 'X';
    const std::string_view digits = body.substr(hex ? 2 : 1);
    if (digits.empty()) return false;
    std::uint32_t v = 0;
    for (char c : digits) {
      int d;
      if (c >= '0' && c <= '9') d = c - '0';
      else if (hex && lower(c) >= 'a' && lower(c) <= 'f') d = lower(c) - 'a' + 10;
      else return false;
      v = v * (hex ? 16 : 10) + static_cast<std::uint32_t>(d);
      if (v > 0x10FFFF) v = 0x110000;  // out of range, kept so
    }
    cp = v;
    end = semi + 1;
    return true;
  }
  for (const NamedReference& r : kNamed) {
    if (body == r.name) {
      cp = r.cp;
      end = semi + 1;
      return true;
    }
  }
  return false;
}

// What a tag does to the lines: 2 sets its block apart by a blank line, 1
// puts it on a line of its own.
int breaks_of(std::string_view name) {
  for (std::string_view n : {"p", "h1", "h2", "h3", "h4", "h5", "h6", "table", "ul", "ol", "dl", "blockquote", "pre",
                             "header", "footer", "nav", "section", "article", "main", "aside", "figure", "div", "hr"})
    if (name == n) return 2;
  for (std::string_view n : {"li", "tr", "dt", "dd", "caption", "figcaption", "address"})
    if (name == n) return 1;
  return 0;
}

bool hidden_content(std::string_view name) {
  return name == "style" || name == "script" || name == "title" || name == "template";
}

class TextOut {
 public:
  void space() { space_ = true; }
  void want_breaks(int n) {
    if (n > breaks_) breaks_ = n;
  }
  // A line break of its own (<br>): one more, even at the start of a line.
  void line_break() {
    flush();
    out_ += '\n';
    space_ = false;
  }
  void prefix(std::string p) { prefix_ = std::move(p); }
  // Text that is never merged with the blank before it (a cell's tab).
  void raw(std::string_view s) {
    flush();
    out_ += s;
    space_ = false;
  }
  void text(std::string_view s) {
    flush();
    out_ += s;
  }
  std::string take() {
    while (!out_.empty() && (out_.back() == '\n' || out_.back() == ' ' || out_.back() == '\t')) out_.pop_back();
    if (!out_.empty()) out_ += '\n';
    return std::move(out_);
  }

 private:
  void flush() {
    if (breaks_ > 0 && !out_.empty()) {
      int have = 0;
      for (auto it = out_.rbegin(); it != out_.rend() && *it == '\n' && have < 2; ++it) ++have;
      for (int i = have; i < breaks_; ++i) out_ += '\n';
      space_ = false;
    }
    breaks_ = 0;
    if (!prefix_.empty()) {
      out_ += prefix_;
      prefix_.clear();
      space_ = false;
    }
    if (space_ && !out_.empty() && out_.back() != '\n' && out_.back() != '\t') out_ += ' ';
    space_ = false;
  }

  std::string out_;
  std::string prefix_;
  int breaks_ = 0;
  bool space_ = false;
};

struct List {
  bool numbered = false;
  int items = 0;
};

}  // namespace

std::string html_text(std::string_view html) {
  TextOut out;
  std::vector<List> lists;
  std::vector<int> cells{0};  // cells so far in the row, per open table
  std::size_t i = 0;
  const std::size_t n = html.size();
  while (i < n) {
    const char c = html[i];
    if (c == '&') {
      std::uint32_t cp = 0;
      std::size_t end = 0;
      if (decode_reference(html, i, cp, end)) {
        std::string s;
        append_utf8(s, cp);
        out.text(s);
        i = end;
      } else {
        out.text("&");
        ++i;
      }
      continue;
    }
    if (c != '<') {
      if (is_space(c)) out.space();
      else out.text(std::string_view(&html[i], 1));
      ++i;
      continue;
    }
    // Comments, declarations and processing instructions say nothing.
    if (html.compare(i, 4, "<!--") == 0) {
      const std::size_t end = html.find("-->", i + 4);
      i = end == std::string_view::npos ? n : end + 3;
      continue;
    }
    if (i + 1 < n && (html[i + 1] == '!' || html[i + 1] == '?')) {
      const std::size_t end = html.find('>', i);
      i = end == std::string_view::npos ? n : end + 1;
      continue;
    }
    const bool closing = i + 1 < n && html[i + 1] == '/';
    std::size_t p = i + (closing ? 2 : 1);
    if (p >= n || !is_alpha(html[p])) {
      out.text("<");
      ++i;
      continue;
    }
    std::string name;
    while (p < n && is_alnum(html[p])) name += lower(html[p++]);
    // The end of the tag, past quoted attribute values.
    char quote = 0;
    while (p < n && (quote || html[p] != '>')) {
      if (quote) {
        if (html[p] == quote) quote = 0;
      } else if (html[p] == '"' || html[p] == '\'') {
        quote = html[p];
      }
      ++p;
    }
    if (p >= n) {
      out.text("<");
      ++i;
      continue;
    }
    i = p + 1;

    if (!closing && hidden_content(name)) {
      std::size_t end = i;
      while (end < n && !(html[end] == '<' && end + 1 < n && html[end + 1] == '/' &&
                          starts_with_nocase(html, end + 2, name)))
        ++end;
      const std::size_t gt = end < n ? html.find('>', end) : std::string_view::npos;
      i = gt == std::string_view::npos ? n : gt + 1;
      continue;
    }
    if (name == "br") {
      if (!closing) out.line_break();
      continue;
    }
    const int breaks = breaks_of(name);
    // A list inside a list item follows its line without a blank one.
    const bool inner_list = (name == "ul" || name == "ol") && lists.size() > (closing ? 1u : 0u);
    if (breaks) out.want_breaks(inner_list ? 1 : breaks);
    if (name == "ul" || name == "ol") {
      if (closing) {
        if (!lists.empty()) lists.pop_back();
      } else {
        lists.push_back(List{name == "ol", 0});
      }
    } else if (name == "li" && !closing) {
      std::string mark(lists.size() > 1 ? 2 * (lists.size() - 1) : 0, ' ');
      if (!lists.empty() && lists.back().numbered) {
        mark += std::to_string(++lists.back().items) + ". ";
      } else {
        mark += "\xE2\x80\xA2 ";  // •
      }
      out.prefix(mark);
    } else if (name == "table") {
      if (closing) {
        if (cells.size() > 1) cells.pop_back();
      } else {
        cells.push_back(0);
      }
    } else if (name == "tr" && !closing) {
      cells.back() = 0;
    } else if ((name == "td" || name == "th") && !closing) {
      if (cells.back()++ > 0) out.raw("\t");
    }
  }
  return out.take();
}

}  // namespace platform
