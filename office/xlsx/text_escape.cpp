#include "office/xlsx/text_escape.h"

#include "office/xlsx/utf16.h"

namespace office::xlsx {
namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The code unit of an escape at text[i] ("_xHHHH_"), or -1.
long escape_at(std::string_view text, std::size_t i) {
  if (i + 7 > text.size() || text[i] != '_' || text[i + 1] != 'x' || text[i + 6] != '_') return -1;
  long v = 0;
  for (std::size_t k = 2; k < 6; ++k) {
    int h = hex_value(text[i + k]);
    if (h < 0) return -1;
    v = v * 16 + h;
  }
  return v;
}

}  // namespace

std::string decode_escapes(std::string_view text) {
  if (text.find("_x") == std::string_view::npos) return std::string(text);
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    long u = escape_at(text, i);
    if (u < 0) {
      out.push_back(text[i++]);
      continue;
    }
    i += 7;
    if (u >= 0xD800 && u <= 0xDBFF) {
      long low = escape_at(text, i);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        i += 7;
        append_utf8(out, static_cast<char32_t>(0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00)));
        continue;
      }
    }
    append_utf8(out, static_cast<char32_t>(u));
  }
  return out;
}

std::string encode_escapes(std::string_view utf8) {
  // Round trip through UTF-16 to drop invalid sequences.
  std::string clean = utf16le_to_utf8(utf8_to_utf16le(utf8));
  std::string out;
  out.reserve(clean.size());
  char buf[8];
  for (std::size_t i = 0; i < clean.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(clean[i]);
    bool control = c < 0x20 && c != '\t' && c != '\n';
    if (control) {
      std::snprintf(buf, sizeof buf, "_x%04X_", c);
      out += buf;
    } else if (c == '_' && escape_at(clean, i) >= 0) {
      out += "_x005F_";
    } else if (c == 0xEF && i + 2 < clean.size() && static_cast<unsigned char>(clean[i + 1]) == 0xBF &&
               (static_cast<unsigned char>(clean[i + 2]) == 0xBE ||
                static_cast<unsigned char>(clean[i + 2]) == 0xBF)) {
      out += static_cast<unsigned char>(clean[i + 2]) == 0xBE ? "_xFFFE_" : "_xFFFF_";
      i += 2;
    } else {
      out.push_back(clean[i]);
    }
  }
  return out;
}

}  // namespace office::xlsx
