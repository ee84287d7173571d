#pragma once

#include <cstdint>
#include <string_view>

namespace platform::rfc3339 {

enum class Zone { None, Z, Offset };

// Where a scan stopped short: the date and clock (digits and separators), the fraction (a '.'
// without digits), the zone offset, or text after the zone.
enum class Fault { None, Form, Fraction, Zone, Trailing };

// The pieces of "YYYY-MM-DD(T| )hh:mm[:ss[.fraction]][Z|(+|-)hh[:]mm]", as written. Each caller
// decides which combinations it accepts.
struct Fields {
  int year = 0;
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
  std::int32_t nanos = 0;  // digits past the ninth are dropped
  char separator = 'T';
  bool hasSeconds = false;
  Zone zone = Zone::None;
  std::int32_t offsetSeconds = 0;  // east of UTC
  bool offsetColon = false;        // the offset was written hh:mm, not hhmm
};

struct Scan {
  Fields fields;
  Fault fault = Fault::None;
};

// Reads text from the start; fields read before a fault keep their values. Only the zone's
// hours (0..23) and minutes (0..59) are range-checked here; see InRange for the rest.
Scan ScanDateTime(std::string_view text);

// Whether the date names a real day and the clock a real time (seconds 0..59).
bool InRange(const Fields& fields);

// Days in the month (1..12) of the proleptic Gregorian year; inline for the date-time fast path.
inline int DaysInMonth(int year, int month) {
  constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

}  // namespace platform::rfc3339
