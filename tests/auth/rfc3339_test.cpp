/*
 * Checks the conversion between clock times and RFC 3339 text in both directions, including the
 * reasons given for bad input. Formatting depends on the process's time zone, so those cases set
 * one; parsing takes the offset from the text and needs none.
 */
#include "sdk/auth/rfc3339.h"

#include <gtest/gtest.h>

#include <optional>

#include "support/files.h"

namespace sdk::auth {
namespace {

using namespace std::chrono_literals;
using qel::testing::ScopedTimeZone;

TEST(Rfc3339, Format) {
  struct Case {
    const char* zone;
    Clock::duration sinceEpoch;
    std::string want;
  };
  // The fraction appears only when it is not zero and loses its trailing zeros, so 500 ms gives
  // ".5". A zone with no offset at that moment is written as "Z", as London is in winter. One
  // second before the epoch must roll back to 1969.
  const Case cases[] = {
      {"UTC", 0s + 1ns, "1970-01-01T00:00:00.000000001Z"},
      {"UTC", 1767225600s, "2026-01-01T00:00:00Z"},
      {"UTC", 1767225600s + 500ms, "2026-01-01T00:00:00.5Z"},
      {"UTC", 1767225600s + 123456789ns, "2026-01-01T00:00:00.123456789Z"},
      {"UTC", -1s, "1969-12-31T23:59:59Z"},
      {"Asia/Kolkata", 1767225600s, "2026-01-01T05:30:00+05:30"},
      {"America/St_Johns", 1767225600s, "2025-12-31T20:30:00-03:30"},
      {"Europe/London", 1767225600s, "2026-01-01T00:00:00Z"},
  };
  for (const auto& c : cases) {
    ScopedTimeZone zone(c.zone);
    EXPECT_EQ(FormatRfc3339(Clock::time_point{c.sinceEpoch}), c.want) << c.zone;
  }
}

TEST(Rfc3339, Parse) {
  struct Case {
    std::string_view text;
    std::optional<Clock::duration> want;  // none: must fail
  };
  // Digits past the ninth are cut, not rounded. Year 1 at midnight maps to the clock's zero value,
  // a special case: one second later is refused because the clock cannot hold it. Dates are
  // checked against the calendar, so 30 February fails.
  const Case cases[] = {
      {"2026-01-01T05:30:00+05:30", 1767225600s},
      {"2026-01-01T00:00:00.5Z", 1767225600s + 500ms},
      {"2026-01-01T00:00:00.1234567891Z", 1767225600s + 123456789ns},
      {"2025-12-31T20:30:00-03:30", 1767225600s},
      {"0001-01-01T00:00:00Z", 0s},
      {"2026-01-01 00:00:00Z", std::nullopt},
      {"2026-01-01T00:00:00", std::nullopt},
      {"2026-02-30T00:00:00Z", std::nullopt},
      {"2026-01-01T24:00:00Z", std::nullopt},
      {"2026-01-01T00:00:00.Z", std::nullopt},
      {"2026-01-01T00:00:00+0530", std::nullopt},
      {"2026-01-01T00:00:00Zjunk", std::nullopt},
      {"0001-01-01T00:00:01Z", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    auto got = ParseRfc3339(c.text);
    if (c.want) {
      ASSERT_TRUE(got) << c.text << ": " << got.error().Text();
      EXPECT_EQ(got->time_since_epoch(), *c.want) << c.text;
    } else {
      EXPECT_FALSE(got) << c.text;
    }
  }
}

TEST(Rfc3339, ParseFailuresSayWhy) {
  // Seconds stop at 59, so a leap second written as 60 is refused. Year 9999 is well formed but
  // too far away for a 64-bit count of nanoseconds, which ends in 2262.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"2026-01-01 00:00:00Z", "not in the form YYYY-MM-DDTHH:MM:SS"},
      {"2026-01-01T00:00Z", "not in the form YYYY-MM-DDTHH:MM:SS"},
      {"2026-13-01T00:00:00Z", "a field is out of range"},
      {"2026-01-01T00:00:60Z", "a field is out of range"},
      {"2026-01-01T00:00:00.Z", "empty fraction"},
      {"2026-01-01T00:00:00", "missing or malformed zone offset"},
      {"2026-01-01T00:00:00+0530", "missing or malformed zone offset"},
      {"2026-01-01T00:00:00+24:00", "missing or malformed zone offset"},
      {"2026-01-01T00:00:00junk", "missing or malformed zone offset"},
      {"2026-01-01T00:00:00+05:30junk", "extra text after the time"},
      {"9999-12-31T23:59:59Z", "time out of range"},
  };
  for (const auto& [text, why] : cases) {
    auto got = ParseRfc3339(text);
    ASSERT_FALSE(got) << text;
    EXPECT_EQ(got.error().Text(), "parsing time \"" + std::string(text) + "\" as RFC 3339: " + std::string(why));
  }
}

}  // namespace
}  // namespace sdk::auth
