/*
 * Checks the credential cache through its file: what Read refuses, what Write stores and refuses,
 * where the file lives and which permissions it gets. The fixture points HOME at a temporary
 * directory, so tests can plant, inspect or delete the file directly. Times are passed in as fixed
 * values, which lets the tests compare the stored text and the 24-hour limit exactly.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "platform/os/env.h"
#include "sdk/auth/cache.h"
#include "support/files.h"
#include "support/process.h"
#include "support/text_match.h"

namespace sdk::auth {
namespace {

using namespace std::chrono_literals;
using qel::testing::FileMode;
using qel::testing::ReadAll;
using qel::testing::ScopedTimeZone;

struct CacheFixture : ::testing::Test {
  // Must stay ahead of env, which is built from its path.
  qel::testing::TempDir home;
  platform::os::MapEnvironment env{{"HOME=" + home.path()}};
  std::string file() const { return home / ".config/yrt/credentials.json"; }
};

// A point in time with a fraction, so the nine digits are exercised.
Clock::time_point sampleTime() {
  // 1767225600 s is 2026-01-01T00:00:00Z. The fraction ends in two zeros on purpose: 123456700 ns
  // must be written as .1234567, with the trailing zeros dropped. The cast lets this compile even
  // where the clock's tick is coarser than a nanosecond.
  return Clock::time_point{std::chrono::duration_cast<Clock::duration>(1767225600s + 123456700ns)};
}

TEST_F(CacheFixture, ReadFailures) {
  struct Case {
    const char* name;
    std::optional<std::string> content;  // none: no file
    std::string want;                    // exact text, or a prefix when it ends in "…"
  };
  // Together the cases fix the order of the checks: JSON syntax and field types first, then the
  // access token, then the refresh token, then the token's shape. An empty object therefore
  // reports the access token, although both are absent.
  const Case cases[] = {
      {"no file", std::nullopt,
       "failed to read file from user's credential path: open " + file() + ": no such file or directory"},
      {"empty object", "{}", "bad format: failed to get cache access token"},
      {"refresh token missing", R"({"access_token":"a.b.c"})", "bad format: failed to get cache refresh token"},
      {"access token empty", R"({"access_token":"","refresh_token":"r"})",
       "bad format: failed to get cache access token"},
      {"truncated file", R"({"access_token":"a.b)", "bad format: failed to unmarshal the raw data to json: …"},
      {"empty file", "", "bad format: failed to unmarshal the raw data to json: …"},
      {"token of the wrong type", R"({"access_token":5,"refresh_token":"r"})",
       "bad format: failed to unmarshal the raw data to json: cannot decode number into field access_token of "
       "type string"},
      {"malformed time", R"({"access_token":"a.b.c","refresh_token":"r","session_expiry":"yesterday"})",
       "bad format: failed to unmarshal the raw data to json: parsing time \"yesterday\" as RFC 3339: …"},
      {"not an object", R"(["a.b.c"])",
       "bad format: failed to unmarshal the raw data to json: cannot decode array into the cache record"},
      {"not a JWT", R"({"access_token":"opaque","refresh_token":"r"})", "bad format: access token is not a valid JWT"},
  };
  for (const auto& c : cases) {
    // Removes the file of the case before, so a case without content really finds none.
    std::filesystem::remove(file());
    if (c.content) qel::testing::WriteText(file(), *c.content, 0600);
    auto got = Read(env);
    ASSERT_FALSE(got) << c.name;
    EXPECT_TRUE(qel::testing::MatchesText(got.error().Text(), c.want)) << c.name;
  }
}

TEST(CacheRead, FailsWithoutHomeDirectory) {
  // An environment with no entries at all, so the lookup of the home directory fails before a file
  // is opened.
  platform::os::MapEnvironment env;
  auto got = Read(env);
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().Text(),
            "failed to retrieve credential path and directory: failed to retrieve user's home directory path: "
            "$HOME is not defined and the account database has no home directory");
  EXPECT_FALSE(got.error().Cause()) << "causes are kept as text only";
}

TEST(CacheRead, JwtShape) {
  struct Case {
    std::string_view token;
    bool ok;
  };
  // The shape is three parts split by exactly two dots, made of letters, digits, '-' and '_'.
  // Parts may be empty, so ".." passes; padding, spaces, a trailing newline and non-ASCII letters
  // do not. The content of the parts is not decoded: "a.b.c" is enough.
  const Case cases[] = {
      {"a.b.c", true},    {"..", true},       {"Az09-_.x-_.Q", true}, {"abc", false},
      {"a.b", false},     {"a.b.c.d", false}, {"a.b=.c", false},      {"a+.b.c", false},
      {"a.b.c\n", false}, {"a.b/c.d", false}, {"a .b.c", false},      {"ä.b.c", false},
  };
  for (const auto& c : cases) EXPECT_EQ(isJwtShaped(c.token), c.ok) << c.token;
}

TEST_F(CacheFixture, WriteThenReadGivesTheSameRecord) {
  // The expiry times carry a fraction, so equality also proves that nothing is lost below a
  // second.
  const Cache written{"h.p.s", "refresh", sampleTime(), sampleTime() + 1h};
  ASSERT_FALSE(Write(written, env, sampleTime()));
  auto read = Read(env);
  ASSERT_TRUE(read) << read.error().Text();
  EXPECT_EQ(*read, written);
}

TEST_F(CacheFixture, SessionExpiryBound) {
  const auto now = sampleTime();
  struct Case {
    const char* name;
    Clock::time_point expiry;
    bool ok;
  };
  // The limit is inclusive and has no lower side: now + 24h is accepted, one nanosecond more is
  // refused, and a session already over can still be stored, as a logout needs.
  const Case cases[] = {
      {"exactly 24 hours", now + 24h, true},
      {"in the past", now - 1h, true},
      {"one nanosecond past 24 hours", now + 24h + 1ns, false},
      {"25 hours", now + 25h, false},
  };
  for (const auto& c : cases) {
    // Starts without the directory, so finding it afterwards proves that this call made it, even
    // when the record is then refused.
    std::filesystem::remove_all(home / ".config");
    Cache cache{"a.b.c", "r", now, c.expiry};
    platform::Error err = Write(cache, env, now);
    EXPECT_TRUE(std::filesystem::is_directory(home / ".config/yrt")) << c.name << ": directory comes first";
    if (c.ok) {
      EXPECT_FALSE(err) << c.name << ": " << err.Text();
      EXPECT_TRUE(std::filesystem::exists(file())) << c.name;
    } else {
      EXPECT_EQ(err.Text(), "session expiry greater than 24 hours") << c.name;
      EXPECT_FALSE(std::filesystem::exists(file())) << c.name << ": nothing may be written";
    }
  }
}

TEST_F(CacheFixture, TestModeMovesTheFile) {
  struct Case {
    std::optional<std::string> value;
    std::string dir;
  };
  // The value must be exactly "true"; other spellings, "1" and empty text leave the normal path in
  // place.
  const Case cases[] = {
      {"true", "yrttest"}, {"TRUE", ".config/yrt"},       {"1", ".config/yrt"},
      {"", ".config/yrt"}, {std::nullopt, ".config/yrt"},
  };
  for (const auto& c : cases) {
    // A separate environment for each case, so a value set by one cannot leak into the next.
    platform::os::MapEnvironment e{{"HOME=" + home.path()}};
    if (c.value) e.Set("YRT_CACHE_TEST_MODE", *c.value);
    auto paths = getCredentialPaths(e);
    ASSERT_TRUE(paths);
    EXPECT_EQ(paths->dir, home / c.dir) << c.value.value_or("<unset>");
    EXPECT_EQ(paths->file, home / c.dir + "/credentials.json");
  }
}

TEST_F(CacheFixture, FileIsOwnerOnlyWhateverTheUmaskOrOldMode) {
  // A umask of 0 takes no permission bits away, so the modes seen below are those the code asks
  // for itself. With a usual umask of 022, a directory requested as 0777 would also show 0755 and
  // hide the difference.
  qel::testing::ScopedUmask mask(0);
  const Cache cache{"a.b.c", "r", sampleTime(), sampleTime()};
  ASSERT_FALSE(Write(cache, env, sampleTime()));
  EXPECT_EQ(FileMode(file()), 0600u) << "new file";
  EXPECT_EQ(FileMode(home / ".config/yrt"), 0755u);

  ::chmod(file().c_str(), 0644);
  ASSERT_FALSE(Write(cache, env, sampleTime()));
  EXPECT_EQ(FileMode(file()), 0600u) << "an older, wider file is tightened";
}

TEST_F(CacheFixture, FileFormat) {
  // Times are written in the local zone, so the zone is pinned to get the expected "Z".
  ScopedTimeZone utc("UTC");
  struct Case {
    const char* name;
    Cache cache;
    std::string want;
  };
  const Case cases[] = {
      {"all fields",
       {"a.b.c", "r<&>", sampleTime(), sampleTime() + 90min},
       R"({"access_token":"a.b.c","refresh_token":"r\u003c\u0026\u003e","access_token_expiry":)"
       R"("2026-01-01T00:00:00.1234567Z","session_expiry":"2026-01-01T01:30:00.1234567Z"})"},
      {"empty tokens left out, zero times written as year 1",
       {},
       R"({"access_token_expiry":"0001-01-01T00:00:00Z","session_expiry":"0001-01-01T00:00:00Z"})"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cacheToJson(c.cache), c.want) << c.name;
  }
  // Ties the two paths together: the file must hold exactly the text that cacheToJson returns.
  ASSERT_FALSE(Write(cases[0].cache, env, sampleTime()));
  EXPECT_EQ(ReadAll(file()), cases[0].want) << "no white space, no trailing newline";
}

TEST_F(CacheFixture, TimesRoundTripAcrossTimeZones) {
  const Cache written{"a.b.c", "r", sampleTime(), {}};
  {
    // New York is five hours behind UTC in January, so midnight of 1 January is stored as 19:00 on
    // 31 December with -05:00.
    ScopedTimeZone zone("America/New_York");
    ASSERT_FALSE(Write(written, env, sampleTime()));
    EXPECT_NE(ReadAll(file()).find("2025-12-31T19:00:00.1234567-05:00"), std::string::npos) << ReadAll(file());
  }
  // Reading under another zone shows that the offset in the file decides the instant, not the
  // reader's local zone.
  ScopedTimeZone other("Asia/Kolkata");
  auto read = Read(env);
  ASSERT_TRUE(read) << read.error().Text();
  EXPECT_EQ(read->AccessTokenExpiry, written.AccessTokenExpiry);
  EXPECT_EQ(read->SessionExpiry, Clock::time_point{}) << "the zero time stays zero";
}

}  // namespace
}  // namespace sdk::auth
