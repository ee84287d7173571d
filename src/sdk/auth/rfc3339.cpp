#include "sdk/auth/rfc3339.h"

#include <ctime>
#include <limits>
#include <optional>

#include <fmt/format.h>

#include "platform/strings.h"

namespace sdk::auth {

namespace {

using namespace std::chrono;

constexpr std::string_view kZeroText = "0001-01-01T00:00:00Z";
// Seconds from the year-1 instant to the Unix epoch.
constexpr std::int64_t kYearOneSeconds = -62135596800;

std::string fraction(std::int64_t nanos) {
  if (nanos == 0) return "";
  std::string digits = fmt::format("{:09d}", nanos);
  while (digits.back() == '0') digits.pop_back();
  return "." + digits;
}

std::string offsetText(long gmtoff) {
  if (gmtoff == 0) return "Z";
  const char sign = gmtoff < 0 ? '-' : '+';
  const long abs = gmtoff < 0 ? -gmtoff : gmtoff;
  return fmt::format("{}{:02d}:{:02d}", sign, abs / 3600, (abs / 60) % 60);
}

// Reads a run of exactly n digits at text[pos].
std::optional<int> digits(std::string_view text, std::size_t pos, std::size_t n) {
  if (pos + n > text.size()) return std::nullopt;
  int value = 0;
  for (std::size_t i = pos; i < pos + n; ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

platform::Error badTime(std::string_view text, std::string_view why) {
  return platform::NewError(fmt::format("parsing time {} as RFC 3339: {}", platform::Quote(text), why));
}

}  // namespace

std::string FormatRfc3339(Clock::time_point t) {
  if (t == Clock::time_point{}) return std::string(kZeroText);
  const auto since = t.time_since_epoch();
  auto secs = floor<seconds>(since);
  const std::int64_t nanos = duration_cast<nanoseconds>(since - secs).count();
  std::time_t tt = static_cast<std::time_t>(secs.count());
  std::tm local{};
  localtime_r(&tt, &local);
  return fmt::format("{:04d}-{:02d}-{:02d}T{:02d}:{:02d}:{:02d}{}{}", local.tm_year + 1900, local.tm_mon + 1,
                     local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, fraction(nanos),
                     offsetText(local.tm_gmtoff));
}

platform::Result<Clock::time_point> ParseRfc3339(std::string_view text) {
  auto year = digits(text, 0, 4);
  auto month = digits(text, 5, 2);
  auto day = digits(text, 8, 2);
  auto hour = digits(text, 11, 2);
  auto minute = digits(text, 14, 2);
  auto second = digits(text, 17, 2);
  if (!year || !month || !day || !hour || !minute || !second || text[4] != '-' || text[7] != '-' || text[10] != 'T' ||
      text[13] != ':' || text[16] != ':') {
    return platform::Fail(badTime(text, "not in the form YYYY-MM-DDTHH:MM:SS"));
  }
  const year_month_day ymd{std::chrono::year{*year}, std::chrono::month{static_cast<unsigned>(*month)},
                           std::chrono::day{static_cast<unsigned>(*day)}};
  if (!ymd.ok() || *hour > 23 || *minute > 59 || *second > 59) {
    return platform::Fail(badTime(text, "a field is out of range"));
  }
  std::size_t pos = 19;
  std::int64_t nanos = 0;
  if (pos < text.size() && text[pos] == '.') {
    std::size_t start = ++pos;
    std::int64_t scale = 100000000;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
      nanos += (text[pos] - '0') * scale;  // digits past the ninth carry no weight
      scale /= 10;
      ++pos;
    }
    if (pos == start) return platform::Fail(badTime(text, "empty fraction"));
  }
  std::int64_t offset = 0;
  if (pos < text.size() && text[pos] == 'Z') {
    ++pos;
  } else {
    auto oh = digits(text, pos + 1, 2);
    auto om = digits(text, pos + 4, 2);
    if (pos >= text.size() || (text[pos] != '+' && text[pos] != '-') || !oh || !om || text[pos + 3] != ':' ||
        *oh > 23 || *om > 59) {
      return platform::Fail(badTime(text, "missing or malformed zone offset"));
    }
    offset = (*oh * 3600 + *om * 60) * (text[pos] == '-' ? -1 : 1);
    pos += 6;
  }
  if (pos != text.size()) return platform::Fail(badTime(text, "extra text after the time"));

  const std::int64_t secs =
      sys_days(ymd).time_since_epoch().count() * 86400 + *hour * 3600 + *minute * 60 + *second - offset;
  if (secs == kYearOneSeconds && nanos == 0) return Clock::time_point{};
  constexpr std::int64_t kLimit = std::numeric_limits<std::int64_t>::max() / 1000000000 - 1;
  if (secs > kLimit || secs < -kLimit) return platform::Fail(badTime(text, "time out of range"));
  return Clock::time_point{duration_cast<Clock::duration>(seconds{secs} + nanoseconds{nanos})};
}

}  // namespace sdk::auth
