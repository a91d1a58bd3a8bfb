#include "runtime/datetime.h"

#include <cctype>
#include <cstdio>

namespace runtime {
namespace {

std::string two(int v) {
  char b[8];
  std::snprintf(b, sizeof b, "%02d", v);
  return b;
}

}  // namespace

std::string Format(const DateTime& t, const std::string& pattern) {
  std::string out;
  bool after_hour = false;
  const std::size_t n = pattern.size();
  for (std::size_t i = 0; i < n;) {
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(pattern[i])));
    std::size_t run = 1;
    while (i + run < n && std::tolower(static_cast<unsigned char>(pattern[i + run])) == c) ++run;
    auto next_code_is_seconds = [&] {
      for (std::size_t j = i + run; j < n; ++j) {
        const char d = static_cast<char>(std::tolower(static_cast<unsigned char>(pattern[j])));
        if (d == 's') return true;
        if (std::isalpha(static_cast<unsigned char>(d))) return false;
      }
      return false;
    };
    switch (c) {
      case 'h':
        out += run >= 2 ? two(t.hour) : std::to_string(t.hour);
        after_hour = true;
        break;
      case 'n':
        out += run >= 2 ? two(t.minute) : std::to_string(t.minute);
        after_hour = false;
        break;
      case 'm':
        if (after_hour || next_code_is_seconds()) {
          out += run >= 2 ? two(t.minute) : std::to_string(t.minute);
        } else {
          out += run >= 2 ? two(t.month) : std::to_string(t.month);
        }
        after_hour = false;
        break;
      case 's':
        out += run >= 2 ? two(t.second) : std::to_string(t.second);
        after_hour = false;
        break;
      case 'd':
        out += run >= 2 ? two(t.day) : std::to_string(t.day);
        after_hour = false;
        break;
      case 'y':
        out += run >= 4 ? std::to_string(t.year) : two(t.year % 100);
        after_hour = false;
        break;
      default:
        out.append(pattern, i, run);
        break;
    }
    i += run;
  }
  return out;
}

float SecondsSinceMidnight(const DateTime& t) {
  return static_cast<float>(t.hour * 3600 + t.minute * 60 + t.second) + static_cast<float>(t.millisecond) / 1000.0f;
}

}  // namespace runtime
