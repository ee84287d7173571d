#include "platform/openapi/date_time.h"

#include <fmt/format.h>

#include <array>
#include <bit>
#include <cstring>
#include <optional>
#include <utility>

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

// Inside an era every quantity is small and not negative, so the arithmetic there is unsigned
// and 32 bits wide, which makes its divisions cheap multiplications.
Date civilFromDays(std::int64_t z) {
  z += 719468;
  const std::int64_t era =
      z >= 0 ? static_cast<std::int64_t>(static_cast<std::uint64_t>(z) / 146097) : floorDiv(z, 146097);
  const auto doe = static_cast<std::uint32_t>(z - era * 146097);
  const std::uint32_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::uint32_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::uint32_t mp = (5 * doy + 2) / 153;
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

// The bytes of "YYYY-MM-DDTHH:MM:" as two words: where digits go and what the other bytes hold.
struct UsualShape {
  std::uint64_t digits;  // 0x0f in each byte that holds a digit
  std::uint64_t fixed;   // the separators, in their bytes
};
constexpr UsualShape shapeOf(std::string_view pattern) {
  UsualShape s{0, 0};
  for (std::size_t i = 0; i < 8; ++i) {
    if (pattern[i] == '9') {
      s.digits |= std::uint64_t{0x0f} << (8 * i);
    } else {
      s.fixed |= static_cast<std::uint64_t>(static_cast<unsigned char>(pattern[i])) << (8 * i);
    }
  }
  return s;
}
constexpr UsualShape kDateShape = shapeOf("9999-99-");
constexpr UsualShape kClockShape = shapeOf("99T99:99");
constexpr UsualShape kMillisShape = shapeOf(":99.999Z");

// Whether w holds digits where shape wants them and its separators elsewhere (a word read
// from memory in little-endian order); the digits' values are then w & shape.digits.
bool fitsShape(std::uint64_t w, const UsualShape& shape) {
  const std::uint64_t high = shape.digits << 4;  // the upper halves of the digit bytes
  const std::uint64_t separators = ~(shape.digits | high);
  // A digit byte is 0x30..0x39: its upper half is 3, and adding 6 to its lower half does not
  // carry into the upper half.
  const bool digits = (w & high) == (high & 0x3333333333333333ULL) &&
                      (((w & shape.digits) + (shape.digits & 0x0606060606060606ULL)) & high) == 0;
  return digits && (w & separators) == shape.fixed;
}

// Each pair of digit values in w (one a byte, in reading order) as the two-digit number it
// starts: a byte's value times ten plus the next byte's. No byte carries into another, for
// none grows past 99.
std::uint64_t digitPairs(std::uint64_t digits) { return digits * 10 + (digits >> 8); }

int byteAt(std::uint64_t w, int i) { return static_cast<int>((w >> (8 * i)) & 0xff); }

// Powers of ten that scale a fraction of n digits (n < 10) to nanoseconds.
constexpr std::int32_t kNanosScale[] = {1'000'000'000, 100'000'000, 10'000'000, 1'000'000, 100'000,
                                        10'000,        1'000,       100,        10,        1};

// daysFromCivil for the years four digits can hold, in unsigned arithmetic: the year is counted
// from 400 years earlier so that it never goes below zero (which spares floorDiv), and the
// days before each month (in a year that starts with March) come from a table.
std::int64_t daysFromUsualDate(unsigned year, unsigned month, unsigned day) {
  static constexpr unsigned kDaysBefore[] = {306, 337, 0, 31, 61, 92, 122, 153, 184, 214, 245, 275};
  const unsigned y = year + 400 - (month <= 2 ? 1 : 0);
  const unsigned era = y / 400;
  const unsigned yoe = y - era * 400;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + kDaysBefore[month - 1] + day - 1;
  return std::int64_t{era} * 146097 + doe - 719468 - 146097;
}

// The word of eight bytes at p, read in little-endian order whatever the machine's.
std::uint64_t wordAt(const char* p) {
  static_assert(std::endian::native == std::endian::little || std::endian::native == std::endian::big);
  std::uint64_t w;
  std::memcpy(&w, p, sizeof w);
  if constexpr (std::endian::native == std::endian::big) w = std::byteswap(w);
  return w;
}

// The seconds and nanoseconds of ":ss[.fraction]Z" at t[16..]: milliseconds, the common case,
// as one word; any other fraction digit by digit.
std::optional<std::pair<int, std::int32_t>> readSeconds(std::string_view t) {
  if (t.size() == 24) {
    const std::uint64_t tail = wordAt(t.data() + 16);
    if (!fitsShape(tail, kMillisShape)) return std::nullopt;
    const std::uint64_t digits = tail & kMillisShape.digits;
    const std::uint64_t pairs = digitPairs(digits);
    return std::pair{byteAt(pairs, 1), (byteAt(pairs, 4) * 10 + byteAt(digits, 6)) * 1'000'000};
  }
  const auto s0 = static_cast<unsigned>(t[17] - '0');
  const auto s1 = static_cast<unsigned>(t[18] - '0');
  if (t[16] != ':' || s0 > 9 || s1 > 9) return std::nullopt;
  const std::size_t zone = t.size() - 1;
  std::int32_t nanos = 0;
  if (zone != 19) {
    if (t[19] != '.' || zone == 20) return std::nullopt;
    for (std::size_t i = 20; i < zone; ++i) {
      auto d = static_cast<unsigned>(t[i] - '0');
      if (d > 9) return std::nullopt;
      if (i < 29) nanos = nanos * 10 + static_cast<std::int32_t>(d);
    }
    nanos *= kNanosScale[zone < 29 ? zone - 20 : 9];
  }
  return std::pair{static_cast<int>(s0 * 10 + s1), nanos};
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
  // Seconds since 0001-01-01 in the value's own offset: from year 1 on not negative, where
  // unsigned division is cheaper.
  const std::int64_t local = seconds_ + offset_;
  const std::int64_t days = local >= 0 ? static_cast<std::int64_t>(static_cast<std::uint64_t>(local) / kSecondsPerDay)
                                       : floorDiv(local, kSecondsPerDay);
  const auto rest = static_cast<std::uint32_t>(local - days * kSecondsPerDay);
  const Date date = civilFromDays(days - kDaysToUnixEpoch);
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

// Date "T" time with seconds, an optional fraction and Z, read at fixed places, the first
// sixteen bytes as two words (and milliseconds with the seconds as a third); any other text is
// left to the general scanner, which may still accept it. Whatever this accepts, the scanner
// accepts alike.
std::optional<DateTime> ParseUsualDateTime(std::string_view t) {
  if (t.size() < 20 || t.back() != 'Z') return std::nullopt;
  const std::uint64_t date = wordAt(t.data());
  const std::uint64_t clock = wordAt(t.data() + 8);
  if (!fitsShape(date, kDateShape) || !fitsShape(clock, kClockShape)) return std::nullopt;
  const auto seconds = readSeconds(t);
  if (!seconds) return std::nullopt;
  // "YYYY-MM-" and "DDTHH:MM": the pairs start at bytes 0 and 2 (year), 5 (month); 0 (day),
  // 3 (hour) and 6 (minute).
  const std::uint64_t datePairs = digitPairs(date & kDateShape.digits);
  const std::uint64_t clockPairs = digitPairs(clock & kClockShape.digits);
  const int year = byteAt(datePairs, 0) * 100 + byteAt(datePairs, 2);
  const int month = byteAt(datePairs, 5);
  const int day = byteAt(clockPairs, 0);
  const int hour = byteAt(clockPairs, 3);
  const int minute = byteAt(clockPairs, 6);
  const auto [second, nanos] = *seconds;
  // Every month has 28 days: only a later day needs the calendar. (The texts read here are
  // mostly valid: marked so, the compiler does not take the arithmetic for a rare path and
  // divide the slow way.)
  if (month < 1 || month > 12 || day < 1 || hour > 23 || minute > 59 || second > 59 ||
      (day > 28 && day > rfc3339::DaysInMonth(year, month))) [[unlikely]] {
    return std::nullopt;
  }
  // The fields are in range and the offset is zero: no roll-over to work out.
  const std::int64_t days = daysFromUsualDate(year, month, day) + kDaysToUnixEpoch;
  DateTime value;
  value.seconds_ = days * kSecondsPerDay + hour * 3600 + minute * 60 + second;
  value.nanos_ = nanos;
  return value;
}

namespace {

// The two digits of each number below 100, one pair after the other.
constexpr auto kDigitPairs = [] {
  std::array<char, 200> pairs{};
  for (int i = 0; i < 100; ++i) {
    pairs[2 * i] = static_cast<char>('0' + i / 10);
    pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
  }
  return pairs;
}();

// Writes value (0..99) as two digits at p.
void putPair(char* p, int value) { std::memcpy(p, &kDigitPairs[2 * static_cast<std::size_t>(value)], 2); }

// 0000-01-01T00:00:00Z and 10000-01-01T00:00:00Z: between them, in UTC, the text has its
// fixed form.
constexpr std::int64_t kUnixYear0 = -62167219200;
constexpr std::int64_t kUnixYear10000 = 253402300800;

// The date of a day counted from 1970-01-01 within about ±2.9 million years, by Neri and
// Schneider's Euclidean affine functions: the same dates as civilFromDays in a third of the
// instructions, for the dates a listing writes one of per row. The count is shifted by 82 eras
// of 400 years so that all of the arithmetic is unsigned and 32 bits wide.
struct UsualDate {
  std::uint32_t year;
  std::uint32_t month;
  std::uint32_t day;
};
UsualDate usualDateFromDays(std::int32_t days) {
  constexpr std::uint32_t kEras = 82;
  constexpr std::uint32_t kShift = 719468 + 146097 * kEras;
  const std::uint32_t n = static_cast<std::uint32_t>(days) + kShift;
  const std::uint32_t n1 = 4 * n + 3;
  const std::uint32_t century = n1 / 146097;
  const std::uint32_t dayOfCentury = n1 % 146097 / 4;
  const std::uint64_t p2 = std::uint64_t{2939745} * (4 * dayOfCentury + 3);
  const auto yearOfCentury = static_cast<std::uint32_t>(p2 >> 32);
  const std::uint32_t dayOfYear = static_cast<std::uint32_t>(p2) / 2939745 / 4;  // from March 1
  const std::uint32_t n3 = 2141 * dayOfYear + 197913;
  const std::uint32_t month = n3 >> 16;
  const std::uint32_t day = (n3 & 0xffff) / 2141 + 1;
  const bool january = dayOfYear >= 306;  // January or February, of the next year
  return {100 * century + yearOfCentury - 400 * kEras + (january ? 1 : 0), january ? month - 12 : month, day};
}

// Writes "YYYY-MM-DDTHH:MM:SS.mmm" for a year of four digits: a listing writes one of these per
// row, and the general formatter costs several times the rest of the row. Gives the end.
char* writeFixedPlaces(char* out, unsigned year, unsigned month, unsigned day, unsigned hour, unsigned minute,
                       unsigned second, unsigned millis) {
  putPair(out, static_cast<int>(year / 100));
  putPair(out + 2, static_cast<int>(year % 100));
  out[4] = '-';
  putPair(out + 5, static_cast<int>(month));
  out[7] = '-';
  putPair(out + 8, static_cast<int>(day));
  out[10] = 'T';
  putPair(out + 11, static_cast<int>(hour));
  out[13] = ':';
  putPair(out + 14, static_cast<int>(minute));
  out[16] = ':';
  putPair(out + 17, static_cast<int>(second));
  out[19] = '.';
  out[20] = static_cast<char>('0' + millis / 100);
  putPair(out + 21, static_cast<int>(millis % 100));
  return out + 23;
}

// The fixed form of a UTC value from year 1 to 9999, its fields worked out with unsigned
// arithmetic alone.
char* writeUsual(char* out, std::uint64_t sinceYear1, std::uint32_t nanos) {
  const std::uint64_t days = sinceYear1 / kSecondsPerDay;
  const auto rest = static_cast<std::uint32_t>(sinceYear1 - days * kSecondsPerDay);
  const UsualDate date =
      usualDateFromDays(static_cast<std::int32_t>(static_cast<std::int64_t>(days) - kDaysToUnixEpoch));
  const std::uint32_t minutes = rest / 60;
  out = writeFixedPlaces(out, date.year, date.month, date.day, minutes / 60, minutes % 60, rest - minutes * 60,
                         nanos / 1'000'000);
  *out = 'Z';
  return out + 1;
}

}  // namespace

char* WriteDateTime(char* out, const DateTime& value) {
  const std::int64_t seconds = value.UnixSeconds();
  const std::int64_t sinceYear1 = seconds + kDaysToUnixEpoch * kSecondsPerDay;
  if (value.OffsetSeconds() == 0 && sinceYear1 >= 0 && seconds < kUnixYear10000) {
    return writeUsual(out, static_cast<std::uint64_t>(sinceYear1), static_cast<std::uint32_t>(value.Nanos()));
  }
  const CivilTime c = value.Civil();
  char* const end = out + kDateTimeTextMax;
  if (c.year >= 0 && c.year <= 9999 && c.nanos >= 0 && c.nanos < 1'000'000'000) {
    out = writeFixedPlaces(out, static_cast<unsigned>(c.year), static_cast<unsigned>(c.month),
                           static_cast<unsigned>(c.day), static_cast<unsigned>(c.hour), static_cast<unsigned>(c.minute),
                           static_cast<unsigned>(c.second), static_cast<unsigned>(c.nanos / 1'000'000));
  } else {
    out = fmt::format_to_n(out, static_cast<std::size_t>(end - out), "{:04d}-{:02d}-{:02d}T{:02d}:{:02d}:{:02d}.{:03d}",
                           c.year, c.month, c.day, c.hour, c.minute, c.second, c.nanos / 1'000'000)
              .out;
  }
  if (c.offsetSeconds == 0) {
    *out++ = 'Z';
    return out;
  }
  const int minutes = (c.offsetSeconds < 0 ? -c.offsetSeconds : c.offsetSeconds) / 60;
  return fmt::format_to_n(out, static_cast<std::size_t>(end - out), "{}{:02d}:{:02d}", c.offsetSeconds < 0 ? '-' : '+',
                          minutes / 60, minutes % 60)
      .out;
}

std::size_t DateTimeTextSize(const DateTime& value) {
  const std::int64_t seconds = value.UnixSeconds();
  if (value.OffsetSeconds() == 0 && seconds >= kUnixYear0 && seconds < kUnixYear10000) return 24;
  char text[kDateTimeTextMax];
  return static_cast<std::size_t>(WriteDateTime(text, value) - text);
}

void AppendDateTime(std::string& out, const DateTime& value) {
  char text[kDateTimeTextMax];
  out.append(text, WriteDateTime(text, value));
}

std::string FormatDateTime(const DateTime& value) {
  std::string out;
  AppendDateTime(out, value);
  return out;
}

bool IsDateTime(std::string_view text) { return !text.empty() && ParseDateTime(text).has_value(); }

}  // namespace platform::openapi
