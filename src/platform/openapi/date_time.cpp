#include "platform/openapi/date_time.h"

#include <fmt/format.h>

#include <optional>

#include "platform/rfc3339.h"
#include "platform/strings.h"

namespace platform::openapi {

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;
// Days from 0001-01-01 to 1970-01-01 in the proleptic Gregorian calendar.
constexpr std::int64_t kDaysToUnixEpoch = 719162;

std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// Days since 1970-01-01 of a date with month 1..12 (the well-known era-based algorithm).
std::int64_t daysFromCivil(std::int64_t y, std::int64_t m, std::int64_t d) {
  y -= m <= 2 ? 1 : 0;
  const std::int64_t era = floorDiv(y, 400);
  const std::int64_t yoe = y - era * 400;
  const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

struct Date {
  std::int64_t year;
  int month;
  int day;
};

Date civilFromDays(std::int64_t z) {
  z += 719468;
  const std::int64_t era = floorDiv(z, 146097);
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const auto day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const auto month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  return {yoe + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

// Whether the scanned pieces make up one of the accepted forms.
bool isAcceptedForm(const rfc3339::Scan& scan) {
  const rfc3339::Fields& f = scan.fields;
  if (scan.fault != rfc3339::Fault::None || !rfc3339::InRange(f)) return false;
  if (f.separator == ' ') return f.hasSeconds && f.zone == rfc3339::Zone::None;
  if (f.hasSeconds) return true;           // with or without a zone
  return f.zone != rfc3339::Zone::Offset;  // hh:mm, alone or followed by Z
}

// Two digits at t[i], or -1.
[[gnu::always_inline]] inline int twoDigits(std::string_view t, std::size_t i) {
  auto a = static_cast<unsigned>(t[i] - '0');
  auto b = static_cast<unsigned>(t[i + 1] - '0');
  return a > 9 || b > 9 ? -1 : static_cast<int>(a * 10 + b);
}

// The form the services send almost always, date "T" time with seconds, an optional fraction
// and Z, read at fixed places; nothing for any other text, which the general scanner then
// reads (and may still accept). Whatever this accepts, the scanner accepts alike.
std::optional<CivilTime> scanUsual(std::string_view t) {
  if (t.size() < 20 || t.back() != 'Z' || t[4] != '-' || t[7] != '-' || t[10] != 'T' || t[13] != ':' || t[16] != ':') {
    return std::nullopt;
  }
  int century = twoDigits(t, 0), yy = twoDigits(t, 2);
  int month = twoDigits(t, 5), day = twoDigits(t, 8);
  int hour = twoDigits(t, 11), minute = twoDigits(t, 14), second = twoDigits(t, 17);
  if (century < 0 || yy < 0 || month < 1 || month > 12 || day < 1 || hour < 0 || hour > 23 || minute < 0 ||
      minute > 59 || second < 0 || second > 59) {
    return std::nullopt;
  }
  CivilTime c{century * 100 + yy, month, day, hour, minute, second, 0, 0};
  if (day > rfc3339::DaysInMonth(c.year, month)) return std::nullopt;
  const std::size_t zone = t.size() - 1;
  if (zone == 19) return c;
  if (t[19] != '.' || zone == 20) return std::nullopt;
  std::int32_t nanos = 0;
  for (std::size_t i = 20; i < zone; ++i) {
    auto d = static_cast<unsigned>(t[i] - '0');
    if (d > 9) return std::nullopt;
    if (i < 29) nanos = nanos * 10 + static_cast<std::int32_t>(d);
  }
  for (std::size_t i = zone; i < 29; ++i) nanos *= 10;
  c.nanos = nanos;
  return c;
}

}  // namespace

DateTime DateTime::FromUnix(std::int64_t seconds, std::int32_t nanos, std::int32_t offsetSeconds) {
  DateTime t;
  std::int64_t carry = floorDiv(nanos, 1'000'000'000);
  t.seconds_ = seconds + carry + kDaysToUnixEpoch * kSecondsPerDay;
  t.nanos_ = static_cast<std::int32_t>(nanos - carry * 1'000'000'000);
  t.offset_ = offsetSeconds;
  return t;
}

DateTime DateTime::FromCivil(const CivilTime& c) {
  std::int64_t months = static_cast<std::int64_t>(c.year) * 12 + (c.month - 1);
  std::int64_t year = floorDiv(months, 12);
  std::int64_t month = months - year * 12 + 1;
  std::int64_t days = daysFromCivil(year, month, 1) + (c.day - 1);
  std::int64_t local = days * kSecondsPerDay + std::int64_t{c.hour} * 3600 + std::int64_t{c.minute} * 60 + c.second;
  return FromUnix(local - c.offsetSeconds, c.nanos, c.offsetSeconds);
}

std::int64_t DateTime::UnixSeconds() const { return seconds_ - kDaysToUnixEpoch * kSecondsPerDay; }

CivilTime DateTime::Civil() const {
  std::int64_t local = UnixSeconds() + offset_;
  std::int64_t days = floorDiv(local, kSecondsPerDay);
  std::int64_t rest = local - days * kSecondsPerDay;
  Date date = civilFromDays(days);
  CivilTime c;
  c.year = static_cast<int>(date.year);
  c.month = date.month;
  c.day = date.day;
  c.hour = static_cast<int>(rest / 3600);
  c.minute = static_cast<int>(rest / 60 % 60);
  c.second = static_cast<int>(rest % 60);
  c.nanos = nanos_;
  c.offsetSeconds = offset_;
  return c;
}

Result<DateTime> ParseDateTime(std::string_view text) {
  if (text.empty()) return DateTime::FromUnix(0);
  if (auto usual = ParseUsualDateTime(text)) return *usual;
  auto scan = rfc3339::ScanDateTime(text);
  if (!isAcceptedForm(scan)) {
    return Fail(NewError(fmt::format("parsing time {}: not a valid date-time", Quote(text))));
  }
  const rfc3339::Fields& f = scan.fields;
  return DateTime::FromCivil({f.year, f.month, f.day, f.hour, f.minute, f.second, f.nanos, f.offsetSeconds});
}

std::optional<DateTime> ParseUsualDateTime(std::string_view text) {
  auto c = scanUsual(text);
  if (!c) return std::nullopt;
  // The fields are in range and the offset is zero: no roll-over to work out.
  std::int64_t days = daysFromCivil(c->year, c->month, c->day);
  return DateTime::FromUnix(days * kSecondsPerDay + c->hour * 3600 + c->minute * 60 + c->second, c->nanos);
}

namespace {

// Writes value, which has at most `width` digits, as exactly `width` digits at p.
void putDigits(char* p, int width, int value) {
  for (int i = width - 1; i >= 0; --i) {
    p[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
}

}  // namespace

void AppendDateTime(std::string& out, const DateTime& value) {
  CivilTime c = value.Civil();
  auto it = std::back_inserter(out);
  if (c.year >= 0 && c.year <= 9999 && c.nanos >= 0 && c.nanos < 1'000'000'000) {
    // Digits at fixed places: a listing writes one of these per row, and the general
    // formatter costs several times the rest of the row.
    char text[] = "0000-00-00T00:00:00.000";
    putDigits(text, 4, c.year);
    putDigits(text + 5, 2, c.month);
    putDigits(text + 8, 2, c.day);
    putDigits(text + 11, 2, c.hour);
    putDigits(text + 14, 2, c.minute);
    putDigits(text + 17, 2, c.second);
    putDigits(text + 20, 3, c.nanos / 1'000'000);
    out.append(text, sizeof text - 1);
  } else {
    fmt::format_to(it, "{:04d}-{:02d}-{:02d}T{:02d}:{:02d}:{:02d}.{:03d}", c.year, c.month, c.day, c.hour, c.minute,
                   c.second, c.nanos / 1'000'000);
  }
  if (c.offsetSeconds == 0) {
    out += 'Z';
    return;
  }
  int minutes = (c.offsetSeconds < 0 ? -c.offsetSeconds : c.offsetSeconds) / 60;
  fmt::format_to(it, "{}{:02d}:{:02d}", c.offsetSeconds < 0 ? '-' : '+', minutes / 60, minutes % 60);
}

std::string FormatDateTime(const DateTime& value) {
  std::string out;
  AppendDateTime(out, value);
  return out;
}

bool IsDateTime(std::string_view text) { return !text.empty() && ParseDateTime(text).has_value(); }

}  // namespace platform::openapi
