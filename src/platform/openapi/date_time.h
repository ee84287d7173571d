#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/error.h"

namespace platform::openapi {

// Calendar fields of an instant as seen in some zone offset.
struct CivilTime {
  int year = 1;
  int month = 1;  // 1..12
  int day = 1;    // 1..31
  int hour = 0;
  int minute = 0;
  int second = 0;
  std::int32_t nanos = 0;          // 0..999999999
  std::int32_t offsetSeconds = 0;  // east of UTC
};

// An instant together with the zone offset it was given in. The default value is the zero
// instant, 0001-01-01T00:00:00Z, which stands for "unset".
class DateTime {
 public:
  constexpr DateTime() = default;

  // The instant `seconds` after 1970-01-01T00:00:00Z plus nanos (0..999999999), carried in
  // the given offset.
  static DateTime FromUnix(std::int64_t seconds, std::int32_t nanos = 0, std::int32_t offsetSeconds = 0);
  // The instant the fields name in their offset. Fields are not range-checked; out-of-range
  // values roll over as calendar arithmetic does.
  static DateTime FromCivil(const CivilTime& civil);

  std::int64_t UnixSeconds() const;
  std::int32_t Nanos() const { return nanos_; }
  std::int32_t OffsetSeconds() const { return offset_; }
  // The calendar fields in the value's own offset.
  CivilTime Civil() const;

  bool IsZero() const { return seconds_ == 0 && nanos_ == 0; }

  // Equal when both the instant and the offset are equal.
  bool operator==(const DateTime&) const = default;

 private:
  // Builds its values from fields it has already checked, without FromUnix's carrying.
  friend std::optional<DateTime> ParseUsualDateTime(std::string_view text);

  std::int64_t seconds_ = 0;  // since 0001-01-01T00:00:00Z
  std::int32_t nanos_ = 0;
  std::int32_t offset_ = 0;
};

// Parses the date-time forms the services send, trying in order: date "T" time with seconds
// and a zone (Z, +hh:mm or +hhmm); date "T" time with seconds; date "T" hh:mm followed by Z;
// date "T" hh:mm; date, a space, time with seconds. Seconds may carry a decimal fraction
// (digits past nanoseconds are dropped). A form without a zone is UTC. The empty text is
// 1970-01-01T00:00:00Z. Anything else fails with a message that quotes the text.
Result<DateTime> ParseDateTime(std::string_view text);

// The form services send almost always (2023-05-01T10:20:30.123Z: seconds, an optional
// fraction, Z), read at fixed places; nothing for any other text, which ParseDateTime then
// decides on. Where it gives a value, ParseDateTime gives the same.
std::optional<DateTime> ParseUsualDateTime(std::string_view text);

// RFC 3339 with exactly three fractional digits (truncated) in the value's own offset, Z when
// the offset is zero: 2023-05-01T10:20:30.000Z, 2023-05-01T12:20:30.000+02:00.
std::string FormatDateTime(const DateTime& value);
void AppendDateTime(std::string& out, const DateTime& value);
// The most bytes that text takes, for the widest year and offset.
inline constexpr std::size_t kDateTimeTextMax = 48;
// Writes the same text at out, which has room for kDateTimeTextMax bytes; gives its end.
char* WriteDateTime(char* out, const DateTime& value);
// The size of that text, for the usual values without writing it.
std::size_t DateTimeTextSize(const DateTime& value);

// Whether text is a non-empty date-time that ParseDateTime accepts (the "date-time" format).
bool IsDateTime(std::string_view text);

}  // namespace platform::openapi
