/*
 * Converts between system clock time points and RFC 3339 text in UTC. Formatting cuts to
 * milliseconds and splits the count into days and a time of day; parsing goes the other way,
 * through a day count, and subtracts the zone offset.
 */
#include "devserver/clock.h"

#include <fmt/format.h>

#include <cstdio>

namespace devserver {

namespace {

// Days since 1970-01-01 of a civil date (proleptic Gregorian), and back.
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // The year is taken to start in March, which puts the leap day last. For 1970-01-01, y is 1969,
  // era 4, yoe 369, doy 306 and doe 135080; 4 * 146097 + 135080 - 719468 gives 0.
  y -= m <= 2;
  // Rounds down for negative years too: -1 falls in era -1 with yoe 399.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

}  // namespace

Time SystemNow() { return std::chrono::system_clock::now(); }

std::string FormatTime(Time t) {
  using namespace std::chrono;
  auto ms = duration_cast<milliseconds>(t.time_since_epoch()).count();
  // Rounds down so that rest is never negative: -1 ms gives day -1 and rest 86399999, printed as
  // 1969-12-31T23:59:59.999Z.
  std::int64_t days = ms >= 0 ? ms / 86400000 : (ms - 86399999) / 86400000;
  std::int64_t rest = ms - days * 86400000;
  year_month_day ymd{sys_days{std::chrono::days{days}}};
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:03}Z", static_cast<int>(ymd.year()),
                     static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()), rest / 3600000,
                     rest / 60000 % 60, rest / 1000 % 60, rest % 1000);
}

platform::Result<Time> ParseTime(const std::string& text) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, consumed = 0;
  auto bad = [&] { return platform::Fail(platform::NewError("invalid time " + text)); };
  // %n stores how far the scan got and does not count as a conversion, so six means a full date
  // and time.
  if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%n", &y, &mo, &d, &h, &mi, &s, &consumed) != 6) return bad();
  // Second 60 admits a leap second, which becomes the first second of the next minute.
  if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 60) return bad();
  std::size_t i = static_cast<std::size_t>(consumed);
  std::int64_t micros = 0;
  if (i < text.size() && text[i] == '.') {
    std::int64_t scale = 100000;
    // ".25" gives 200000 + 50000 microseconds. After six digits scale is 0, so further digits are
    // read but add nothing.
    for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, scale /= 10) micros += (text[i] - '0') * scale;
  }
  std::int64_t offset = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    int oh = 0, om = 0;
    // The offset must be the last thing in the text: a sign and five characters.
    if (std::sscanf(text.c_str() + i + 1, "%2d:%2d", &oh, &om) != 2 || i + 6 != text.size()) return bad();
    offset = (text[i] == '+' ? 1 : -1) * (oh * 3600 + om * 60);
  } else if (!(i + 1 == text.size() && (text[i] == 'Z' || text[i] == 'z'))) {
    return bad();
  }
  // Local time is ahead of UTC by the offset, so 12:00+02:00 becomes 10:00Z.
  std::int64_t secs =
      daysFromCivil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d)) * 86400 + h * 3600 + mi * 60 + s - offset;
  return Time{} + std::chrono::duration_cast<Time::duration>(std::chrono::microseconds(secs * 1000000 + micros));
}

// Drops the fraction toward zero, so 1.9 s gives 1.
std::int64_t UnixSeconds(Time t) {
  return std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count();
}

}  // namespace devserver
