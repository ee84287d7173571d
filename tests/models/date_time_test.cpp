#include "platform/openapi/date_time.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/rfc3339.h"

namespace platform::openapi {
namespace {

TEST(DateTime, ReadsEveryAcceptedFormAndWritesMilliseconds) {
  struct Case {
    const char* name;
    const char* text;
    const char* written;
  };
  const Case cases[] = {
      {"zone Z", "2023-05-01T10:20:30Z", "2023-05-01T10:20:30.000Z"},
      {"offset with colon is kept", "2023-05-01T10:20:30.123456789+02:00", "2023-05-01T10:20:30.123+02:00"},
      {"offset without colon", "2023-05-01T10:20:30.9999-0530", "2023-05-01T10:20:30.999-05:30"},
      {"zero offset written as Z", "2023-05-01T10:20:30+00:00", "2023-05-01T10:20:30.000Z"},
      {"digits past nanoseconds dropped", "2023-05-01T10:20:30.1239999999999Z", "2023-05-01T10:20:30.123Z"},
      {"seconds without zone is UTC", "2023-05-01T10:20:30.5", "2023-05-01T10:20:30.500Z"},
      {"minutes followed by Z", "2023-05-01T10:20Z", "2023-05-01T10:20:00.000Z"},
      {"minutes without zone", "2023-05-01T10:20", "2023-05-01T10:20:00.000Z"},
      {"space between date and time", "2023-05-01 10:20:30.25", "2023-05-01T10:20:30.250Z"},
      {"leap day", "2024-02-29T23:59:59Z", "2024-02-29T23:59:59.000Z"},
      {"first instant", "0001-01-01T00:00:00Z", "0001-01-01T00:00:00.000Z"},
      {"empty text is the Unix epoch", "", "1970-01-01T00:00:00.000Z"},
  };
  for (const Case& c : cases) {
    auto t = ParseDateTime(c.text);
    ASSERT_TRUE(t) << c.name << ": " << t.error().Text();
    EXPECT_EQ(FormatDateTime(*t), c.written) << c.name;
  }
}

TEST(DateTime, KeepsTheInstantAndTheOffsetApart) {
  auto local = ParseDateTime("2023-05-01T12:20:30+02:00");
  auto utc = ParseDateTime("2023-05-01T10:20:30Z");
  ASSERT_TRUE(local && utc);
  EXPECT_EQ(local->UnixSeconds(), utc->UnixSeconds());
  EXPECT_EQ(local->OffsetSeconds(), 7200);
  EXPECT_EQ(utc->OffsetSeconds(), 0);
  EXPECT_NE(*local, *utc);
  EXPECT_EQ(utc->UnixSeconds(), 1682936430);
}

TEST(DateTime, RejectsTextsOfNoAcceptedForm) {
  const char* texts[] = {
      "2023-05-01",                 // date alone
      "2023-05-01T10:20+02:00",     // minutes take only Z
      "2023-05-01 10:20",           // the space form needs seconds
      "2023-05-01 10:20:30Z",       // and has no zone
      "2023-13-01T00:00:00Z",       // month
      "2023-02-29T00:00:00Z",       // not a leap year
      "2023-04-31T00:00:00Z",       // day of month
      "2023-05-01T24:00:00Z",       // hour
      "2023-05-01T10:60:00Z",       // minute
      "2023-05-01T10:20:60Z",       // second
      "2023-05-01T10:20:30.Z",      // empty fraction
      "2023-05-01t10:20:30z",       // letters are upper case
      "2023-05-01T10:20:30+2:00",   // offset hours have two digits
      "2023-05-01T10:20:30+02:60",  // offset minutes
      " 2023-05-01T10:20:30Z",      // surrounding space
      "2023-05-01T10:20:30Z ",
      "23-05-01T10:20:30Z",  // year of four digits
      "2023-05-01T10:20:30ZZ",
      "yesterday",
  };
  for (const char* text : texts) {
    EXPECT_FALSE(ParseDateTime(text)) << text;
    EXPECT_FALSE(IsDateTime(text)) << text;
  }
  EXPECT_EQ(ParseDateTime("yesterday").error().Text(), R"(parsing time "yesterday": not a valid date-time)");
  EXPECT_FALSE(IsDateTime("")) << "the format needs a text";
}

TEST(DateTime, WritesInItsOwnOffset) {
  struct Case {
    DateTime value;
    const char* written;
  };
  const Case cases[] = {
      {DateTime{}, "0001-01-01T00:00:00.000Z"},
      {DateTime::FromUnix(0, 999'999'999, -3600), "1969-12-31T23:00:00.999-01:00"},
      {DateTime::FromUnix(1682936430, 1'000'000, -(9 * 3600 + 30 * 60)), "2023-05-01T00:50:30.001-09:30"},
      {DateTime::FromUnix(-62135596800), "0001-01-01T00:00:00.000Z"},
      {DateTime::FromUnix(253402300799, 999'999'999), "9999-12-31T23:59:59.999Z"},
      {DateTime::FromUnix(253402300800), "10000-01-01T00:00:00.000Z"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatDateTime(c.value), c.written);
  EXPECT_TRUE(DateTime{}.IsZero());
  EXPECT_TRUE(DateTime::FromUnix(-62135596800).IsZero());
  EXPECT_FALSE(DateTime::FromUnix(0).IsZero());
}

TEST(DateTime, CivilFieldsRoundTrip) {
  CivilTime c{
      .year = 1999, .month = 12, .day = 31, .hour = 23, .minute = 59, .second = 58, .nanos = 5, .offsetSeconds = 3600};
  CivilTime back = DateTime::FromCivil(c).Civil();
  EXPECT_EQ(back.year, 1999);
  EXPECT_EQ(back.month, 12);
  EXPECT_EQ(back.day, 31);
  EXPECT_EQ(back.hour, 23);
  EXPECT_EQ(back.minute, 59);
  EXPECT_EQ(back.second, 58);
  EXPECT_EQ(back.nanos, 5);
  EXPECT_EQ(back.offsetSeconds, 3600);
}

// The fixed-place reader of the usual form must agree with the calendar arithmetic, and leave
// every other text to the general scanner.
TEST(DateTime, UsualFormAgreesWithTheCalendar) {
  struct Case {
    const char* text;
    CivilTime civil;
  };
  const Case cases[] = {
      {"2023-05-01T10:20:30Z", {2023, 5, 1, 10, 20, 30, 0, 0}},
      {"2023-05-01T10:20:30.1Z", {2023, 5, 1, 10, 20, 30, 100'000'000, 0}},
      {"2023-05-01T10:20:30.123456789Z", {2023, 5, 1, 10, 20, 30, 123'456'789, 0}},
      {"2023-05-01T10:20:30.123456789999Z", {2023, 5, 1, 10, 20, 30, 123'456'789, 0}},
      {"2024-02-29T23:59:59.999Z", {2024, 2, 29, 23, 59, 59, 999'000'000, 0}},
      {"0000-01-01T00:00:00Z", {0, 1, 1, 0, 0, 0, 0, 0}},
      {"9999-12-31T23:59:59Z", {9999, 12, 31, 23, 59, 59, 0, 0}},
  };
  for (const Case& c : cases) {
    auto usual = ParseUsualDateTime(c.text);
    ASSERT_TRUE(usual) << c.text;
    EXPECT_EQ(*usual, DateTime::FromCivil(c.civil)) << c.text;
  }
  for (const char* other : {"2023-05-01T10:20:30+02:00", "2023-05-01T10:20Z", "2023-05-01 10:20:30",
                            "2023-05-01T10:20:30.Z", "2023-02-29T00:00:00Z", "2023-05-01T10:20:3xZ"}) {
    EXPECT_FALSE(ParseUsualDateTime(other)) << other;
  }
  // Any one byte of the usual form changed: what the fixed-place reader accepts, the scanner
  // accepts alike (a non-digit or a date out of range is refused by both).
  const std::string usual = "2024-02-29T23:59:59.123Z";
  for (std::size_t at = 0; at < usual.size(); ++at) {
    for (char other : {'0', '3', '9', '/', ':', '-', 'T', 'Z', 'a', ' ', '\x80', '\xff'}) {
      std::string text = usual;
      text[at] = other;
      auto general = ParseDateTime(text);
      auto fixed = ParseUsualDateTime(text);
      if (fixed) {
        ASSERT_TRUE(general) << text;
        EXPECT_EQ(*fixed, *general) << text;
      }
    }
  }
  EXPECT_EQ(ParseDateTime("2023-05-01T12:20:30+02:00")->UnixSeconds(),
            ParseUsualDateTime("2023-05-01T10:20:30Z")->UnixSeconds());
}

// UTC values of years 1 to 9999 are written by a calendar of their own: it must give the dates
// the calendar fields give, on leap days and at century and era ends too, and every size must
// be the size of the text.
TEST(DateTime, WrittenDatesAgreeWithTheCalendarFields) {
  const auto written = [](const DateTime& t) {
    const CivilTime c = t.Civil();
    return fmt::format("{:04d}-{:02d}-{:02d}T{:02d}:{:02d}:{:02d}.{:03d}Z", c.year, c.month, c.day, c.hour, c.minute,
                       c.second, c.nanos / 1'000'000);
  };
  constexpr std::int64_t kDay = 86400;
  constexpr std::int64_t kFirst = -62135596800;  // 0001-01-01T00:00:00Z
  constexpr std::int64_t kEnd = 253402300800;    // 10000-01-01T00:00:00Z
  std::vector<std::int64_t> days;
  for (std::int64_t s = kFirst; s < kEnd; s += 31 * kDay) days.push_back(s);
  for (int year : {1, 4, 100, 400, 1600, 1900, 1969, 1970, 2000, 2024, 2100, 9999}) {
    const std::int64_t start = DateTime::FromCivil({.year = year, .month = 1, .day = 1}).UnixSeconds();
    for (std::int64_t d = -1; d < 367; ++d) days.push_back(start + d * kDay);
  }
  for (std::int64_t start : days) {
    if (start < kFirst || start >= kEnd) continue;
    for (std::int64_t within : {std::int64_t{0}, std::int64_t{kDay - 1}}) {
      const DateTime t = DateTime::FromUnix(start + within, 987'654'321);
      const std::string text = FormatDateTime(t);
      ASSERT_EQ(text, written(t));
      ASSERT_EQ(DateTimeTextSize(t), text.size()) << text;
    }
  }
  for (const DateTime& t : {DateTime::FromUnix(kFirst - 1), DateTime::FromUnix(kEnd), DateTime::FromUnix(0, 0, 3600),
                            DateTime::FromUnix(0, 0, -99 * 3600), DateTime::FromUnix(kEnd * 4)}) {
    EXPECT_EQ(DateTimeTextSize(t), FormatDateTime(t).size()) << FormatDateTime(t);
  }
}

// The fixed-place reader against the general scanner itself (ParseDateTime tries the fixed
// reader first): over every day of years at the calendar's edges, with fractions of every
// length, and with each byte of the usual form changed, whatever the fixed reader accepts the
// scanner reads as the same instant with zone Z, and every such text of the usual shape the
// fixed reader does accept.
TEST(DateTime, UsualFormAgreesWithTheScanner) {
  auto scanned = [](const std::string& text) -> std::optional<DateTime> {
    rfc3339::Scan scan = rfc3339::ScanDateTime(text);
    const rfc3339::Fields& f = scan.fields;
    if (scan.fault != rfc3339::Fault::None || !rfc3339::InRange(f) || f.zone != rfc3339::Zone::Z ||
        f.separator != 'T' || !f.hasSeconds) {
      return std::nullopt;
    }
    return DateTime::FromCivil({f.year, f.month, f.day, f.hour, f.minute, f.second, f.nanos, 0});
  };
  auto agree = [&](const std::string& text) {
    auto fixed = ParseUsualDateTime(text);
    auto general = scanned(text);
    ASSERT_EQ(fixed.has_value(), general.has_value()) << text;
    if (fixed) {
      EXPECT_EQ(*fixed, *general) << text;
    }
  };
  for (int year : {0, 1, 4, 99, 100, 399, 400, 1900, 1969, 1970, 2000, 2023, 2024, 2100, 9999}) {
    for (int month = 0; month <= 13; ++month) {
      for (int day = 0; day <= 32; ++day) {
        agree(fmt::format("{:04d}-{:02d}-{:02d}T23:59:59.999Z", year, month, day));
      }
    }
  }
  for (const char* fraction :
       {"", ".", ".5", ".12", ".123", ".1234", ".12345678", ".123456789", ".1234567891", ".12x", ".1x3", "x123"}) {
    agree(std::string("2023-05-01T10:20:30") + fraction + "Z");
  }
  const std::string usual = "2024-02-29T23:59:59.123Z";
  for (std::size_t at = 0; at < usual.size(); ++at) {
    for (char other : {'0', '1', '2', '3', '5', '6', '9', '/', ':', '-', '.', 'T', 'Z', 'a', ' ', '\x80', '\xff'}) {
      std::string text = usual;
      text[at] = other;
      agree(text);
    }
  }
}

}  // namespace
}  // namespace platform::openapi
