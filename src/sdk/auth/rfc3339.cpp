/*
 * Converts between the clock's time points and RFC 3339 text. Formatting splits a time point into
 * whole seconds and nanoseconds and takes the date and offset from the local zone. Parsing leaves
 * the splitting of the text to the platform scanner, then rejects faults in a fixed order before
 * it computes an instant. Both directions treat the year-1 instant as the zero time point, so an
 * unset expiry survives a round trip.
 */
#include "sdk/auth/rfc3339.h"

#include <ctime>
#include <limits>

#include <fmt/format.h>

#include "platform/rfc3339.h"
#include "platform/strings.h"

namespace sdk::auth {

namespace {

using namespace std::chrono;

constexpr std::string_view kZeroText = "0001-01-01T00:00:00Z";
// Seconds from the year-1 instant to the Unix epoch.
constexpr std::int64_t kYearOneSeconds = -62135596800;

// Padding to nine digits keeps the place value: 5000000 becomes "005000000" and then ".005". The
// early return for zero also guarantees the loop a nonzero digit to stop at.
std::string fraction(std::int64_t nanos) {
  if (nanos == 0) return "";
  std::string digits = fmt::format("{:09d}", nanos);
  while (digits.back() == '0') digits.pop_back();
  return "." + digits;
}

// The sign is taken off before dividing, so that hours and minutes both come out positive: -12600
// gives "-03:30".
std::string offsetText(long gmtoff) {
  if (gmtoff == 0) return "Z";
  const char sign = gmtoff < 0 ? '-' : '+';
  const long abs = gmtoff < 0 ? -gmtoff : gmtoff;
  return fmt::format("{}{:02d}:{:02d}", sign, abs / 3600, (abs / 60) % 60);
}

platform::Error badTime(std::string_view text, std::string_view why) {
  return platform::NewError(fmt::format("parsing time {} as RFC 3339: {}", platform::Quote(text), why));
}

}  // namespace

std::string FormatRfc3339(Clock::time_point t) {
  if (t == Clock::time_point{}) return std::string(kZeroText);
  const auto since = t.time_since_epoch();
  // Rounds down, not toward zero, so the nanoseconds stay non-negative before 1970: -0.25 s
  // becomes second -1 plus 750000000 ns.
  auto secs = floor<seconds>(since);
  const std::int64_t nanos = duration_cast<nanoseconds>(since - secs).count();
  std::time_t tt = static_cast<std::time_t>(secs.count());
  std::tm local{};
  localtime_r(&tt, &local);
  return fmt::format("{:04d}-{:02d}-{:02d}T{:02d}:{:02d}:{:02d}{}{}", local.tm_year + 1900, local.tm_mon + 1,
                     local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, fraction(nanos),
                     offsetText(local.tm_gmtoff));
}

// Only "T", seconds and a zone (Z or ±hh:mm) are accepted, each fault with its own reason.
platform::Result<Clock::time_point> ParseRfc3339(std::string_view text) {
  namespace r = platform::rfc3339;
  const r::Scan scan = r::ScanDateTime(text);
  const r::Fields& f = scan.fields;
  if (scan.fault == r::Fault::Form || f.separator != 'T' || !f.hasSeconds) {
    return platform::Fail(badTime(text, "not in the form YYYY-MM-DDTHH:MM:SS"));
  }
  // Checked before the fraction and the zone, so a text with several faults reports the range
  // first.
  if (!r::InRange(f)) return platform::Fail(badTime(text, "a field is out of range"));
  if (scan.fault == r::Fault::Fraction) return platform::Fail(badTime(text, "empty fraction"));
  if (scan.fault == r::Fault::Zone || f.zone == r::Zone::None || (f.zone == r::Zone::Offset && !f.offsetColon)) {
    return platform::Fail(badTime(text, "missing or malformed zone offset"));
  }
  if (scan.fault == r::Fault::Trailing) return platform::Fail(badTime(text, "extra text after the time"));
  const year_month_day ymd{std::chrono::year{f.year}, std::chrono::month{static_cast<unsigned>(f.month)},
                           std::chrono::day{static_cast<unsigned>(f.day)}};
  const std::int64_t offset = f.offsetSeconds;
  const std::int64_t nanos = f.nanos;

  // The offset is subtracted to reach UTC: 12:00:00+02:00 counts as 43200 - 7200 = 36000 seconds
  // into its day, 10:00 UTC.
  const std::int64_t secs =
      sys_days(ymd).time_since_epoch().count() * 86400 + f.hour * 3600 + f.minute * 60 + f.second - offset;
  // Must come before the limit check, which would refuse this instant as far too early.
  if (secs == kYearOneSeconds && nanos == 0) return Clock::time_point{};
  // The seconds that fit in 64-bit nanoseconds, 9223372036, less one, so that adding the fraction
  // below cannot overflow.
  constexpr std::int64_t kLimit = std::numeric_limits<std::int64_t>::max() / 1000000000 - 1;
  if (secs > kLimit || secs < -kLimit) return platform::Fail(badTime(text, "time out of range"));
  return Clock::time_point{duration_cast<Clock::duration>(seconds{secs} + nanoseconds{nanos})};
}

}  // namespace sdk::auth
