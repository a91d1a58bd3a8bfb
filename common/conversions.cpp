#include "common/conversions.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "base/error.h"

namespace common {
namespace {

[[noreturn]] void overflow() { throw base::Error(base::ErrorNumber::kOverflow, "溢出"); }

bool is_blank_at(const std::string& s, std::size_t i, std::size_t& len) {
  const unsigned char c = static_cast<unsigned char>(s[i]);
  if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
    len = 1;
    return true;
  }
  // U+3000 ideographic space: E3 80 80
  if (c == 0xE3 && i + 2 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0x80 &&
      static_cast<unsigned char>(s[i + 2]) == 0x80) {
    len = 3;
    return true;
  }
  return false;
}

}  // namespace

double round_half_even(double v) {
  const double f = std::floor(v);
  const double diff = v - f;
  if (diff > 0.5) return f + 1;
  if (diff < 0.5) return f;
  return std::fmod(f, 2.0) == 0 ? f : f + 1;
}

std::int16_t CInt(double v) {
  if (std::isnan(v)) overflow();
  const double r = round_half_even(v);
  if (r < -32768.0 || r > 32767.0) overflow();
  return static_cast<std::int16_t>(r);
}

std::int32_t CLng(double v) {
  if (std::isnan(v)) overflow();
  const double r = round_half_even(v);
  if (r < -2147483648.0 || r > 2147483647.0) overflow();
  return static_cast<std::int32_t>(r);
}

std::int16_t add16(std::int16_t a, int b) {
  const int r = static_cast<int>(a) + b;
  if (r < -32768 || r > 32767) overflow();
  return static_cast<std::int16_t>(r);
}

double Int(double v) { return std::floor(v); }

double Val(const std::string& text) {
  // Collect the characters that can continue a number, skipping blanks.
  std::string num;
  std::size_t i = 0;
  const std::size_t n = text.size();
  auto skip_blanks = [&] {
    std::size_t len = 0;
    while (i < n && is_blank_at(text, i, len)) i += len;
  };
  skip_blanks();
  if (i + 1 < n && text[i] == '&') {
    const char k = static_cast<char>(text[i + 1] | 0x20);
    if (k == 'h' || k == 'o') {
      i += 2;
      long long value = 0;
      bool any = false;
      for (; i < n; ++i) {
        const char c = static_cast<char>(text[i] | 0x20);
        int d = -1;
        if (c >= '0' && c <= '9') d = c - '0';
        if (k == 'h' && c >= 'a' && c <= 'f') d = c - 'a' + 10;
        if (k == 'o' && d > 7) d = -1;
        if (d < 0) break;
        value = value * (k == 'h' ? 16 : 8) + d;
        any = true;
        if (value > 0xFFFFFFFFLL) break;
      }
      if (!any) return 0;
      if (value <= 0xFFFF) return static_cast<double>(static_cast<std::int16_t>(value));
      return static_cast<double>(static_cast<std::int32_t>(static_cast<std::uint32_t>(value)));
    }
  }
  bool digits = false, point = false, exp = false, exp_digits = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) {
    num += text[i];
    ++i;
  }
  for (;;) {
    skip_blanks();
    if (i >= n) break;
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      num += c;
      if (exp) {
        exp_digits = true;
      } else {
        digits = true;
      }
    } else if (c == '.' && !point && !exp) {
      num += c;
      point = true;
    } else if ((c == 'e' || c == 'E' || c == 'd' || c == 'D') && !exp && digits) {
      // Only an exponent if something numeric can follow.
      std::size_t j = i + 1, len = 0;
      while (j < n && is_blank_at(text, j, len)) j += len;
      if (j < n && (text[j] == '+' || text[j] == '-')) {
        ++j;
        while (j < n && is_blank_at(text, j, len)) j += len;
      }
      if (j >= n || text[j] < '0' || text[j] > '9') break;
      num += 'e';
      exp = true;
      ++i;
      skip_blanks();
      if (i < n && (text[i] == '+' || text[i] == '-')) num += text[i++];
      continue;
    } else {
      break;
    }
    ++i;
  }
  (void)exp_digits;
  if (!digits) return 0;
  return std::strtod(num.c_str(), nullptr);
}

bool IsNumeric(const std::string& text) {
  const std::string t = Trim(text);
  if (t.empty()) return false;
  char* end = nullptr;
  std::strtod(t.c_str(), &end);
  if (end != t.c_str() + t.size()) return false;
  // strtod accepts hex, inf and nan, which are not numbers here.
  for (char c : t) {
    if (!((c >= '0' && c <= '9') || c == '.' || c == '+' || c == '-' || c == 'e' || c == 'E')) return false;
  }
  return true;
}

std::string LTrim(const std::string& s) {
  const auto p = s.find_first_not_of(' ');
  return p == std::string::npos ? std::string{} : s.substr(p);
}

std::string RTrim(const std::string& s) {
  const auto p = s.find_last_not_of(' ');
  return p == std::string::npos ? std::string{} : s.substr(0, p + 1);
}

std::string Trim(const std::string& s) { return LTrim(RTrim(s)); }

std::string Str(double v) {
  if (v == 0) return "0";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.15G", v);
  std::string s = buf;
  // %G gives "1E+16" and "1E-05" already; strip trailing zeros of a mantissa.
  const auto e = s.find('E');
  std::string mant = e == std::string::npos ? s : s.substr(0, e);
  std::string ex = e == std::string::npos ? "" : s.substr(e);
  if (mant.find('.') != std::string::npos) {
    while (!mant.empty() && mant.back() == '0') mant.pop_back();
    if (!mant.empty() && mant.back() == '.') mant.pop_back();
  }
  if (!ex.empty()) {
    // Exponent with at least two digits: E+16, E-05.
    const char sign = ex[1];
    std::string digits = ex.substr(2);
    while (digits.size() > 2 && digits[0] == '0') digits.erase(0, 1);
    if (digits.size() < 2) digits.insert(0, 2 - digits.size(), '0');
    ex = std::string("E") + sign + digits;
  }
  return mant + ex;
}

}  // namespace common
