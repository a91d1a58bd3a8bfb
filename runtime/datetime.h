#pragma once
// The current time and its formatting ("hh:mm", "hh:mm:ss", ...).
#include <string>

#include "platform/platform.h"

namespace runtime {

struct DateTime {
  int year = 2000, month = 1, day = 1, hour = 0, minute = 0, second = 0, millisecond = 0;
  static DateTime from(const platform::LocalTime& t) {
    return DateTime{t.year, t.month, t.day, t.hour, t.minute, t.second, t.millisecond};
  }
};

// Format with the classic date/time codes: hh/h hours, nn minutes (mm after
// an hour code or before a seconds code means minutes, otherwise months),
// ss/s seconds, yyyy/yy year, dd/d day.  Other characters are copied.
std::string Format(const DateTime& t, const std::string& pattern);

// Seconds since midnight, as the classic `Timer` function gives them.
float SecondsSinceMidnight(const DateTime& t);

}  // namespace runtime
