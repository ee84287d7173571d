/*
 * Checks how a user session chooses between the cached login and a browser login, and the log
 * lines it leaves. The fixture writes a real cache file into a temporary home and swaps the
 * browser for a fake that counts calls. Session and cache share one fixed time, so limits can be
 * tested to the instant. The last test covers the log format on its own.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "platform/log/log.h"
#include "sdk/auth/cache.h"
#include "sdk/auth/session.h"
#include "support/files.h"
#include "support/process.h"

namespace sdk::auth {
namespace {

using namespace std::chrono_literals;
using platform::oauth2::Token;

struct FakeBrowser final : Browser {
  // Tests may replace this answer before the call. Its expiry is left at zero, which is why the
  // cache written after a login holds a zero access expiry.
  platform::Result<Token> answer = Token{"new.access.token", "bearer", "new-refresh", {}};
  int calls = 0;
  platform::Result<Token> GetTokenFromBrowser(const SessionContext&, const platform::oauth2::Config&) override {
    ++calls;
    return answer;
  }
};

struct SessionFixture : ::testing::Test {
  qel::testing::TempDir home;
  platform::os::MapEnvironment env{{"HOME=" + home.path()}};
  const Clock::time_point now = Clock::now();
  std::shared_ptr<FakeBrowser> browser = std::make_shared<FakeBrowser>();
  std::ostringstream log;

  // The log output is shared by the whole process. The destructor points it back to std::cerr
  // before the stream member is destroyed, so later tests do not write to a dead stream.
  SessionFixture() { platform::log::SetOutput(&log); }
  ~SessionFixture() override { platform::log::SetOutput(&std::cerr); }

  SessionContext context() {
    // The HTTP client is null because the fake browser ignores its context.
    return SessionContext{nullptr, &env, [t = now] { return t; }, "https://api.test"};
  }

  // Stores a login to start from. The session expiry may be at most 24 hours after now, or Write
  // refuses it. A failed assertion here leaves this helper but does not stop the calling test.
  void cache(Clock::time_point accessExpiry, Clock::time_point sessionExpiry) {
    ASSERT_FALSE(Write(Cache{"cached.access.token", "cached-refresh", accessExpiry, sessionExpiry}, env, now));
  }

  platform::Result<Token> get(bool noBrowserLogin) {
    return UserSession(noBrowserLogin, browser).GetToken(context(), {});
  }
};

TEST_F(SessionFixture, WhenTheCachedLoginCounts) {
  struct Case {
    const char* name;
    Clock::duration accessIn;   // access-token expiry relative to now
    Clock::duration sessionIn;  // session expiry relative to now
    bool valid;
  };
  // Both times must not have passed, and the exact instant still counts as valid. Either one in
  // the past is enough to drop the login.
  const Case cases[] = {
      {"both ahead", 1h, 20h, true},
      {"both exactly now", 0s, 0s, true},
      {"access token expired a minute ago", -1min, 20h, false},
      {"session over", 1h, -1s, false},
  };
  for (const auto& c : cases) {
    cache(now + c.accessIn, now + c.sessionIn);
    browser->calls = 0;
    auto got = get(/*noBrowserLogin=*/true);
    if (c.valid) {
      ASSERT_TRUE(got) << c.name << ": " << got.error().Text();
      // The token type comes back empty, because the cache does not store it.
      EXPECT_EQ(*got, (Token{"cached.access.token", "", "cached-refresh", now + c.accessIn})) << c.name;
    } else {
      ASSERT_FALSE(got) << c.name;
      EXPECT_TRUE(platform::Is(got.error(), ErrorNoLocalCredsFound)) << c.name;
      EXPECT_EQ(got.error().Text(), "there were no credentials found present on the machine");
    }
    EXPECT_EQ(browser->calls, 0) << c.name;
  }
}

TEST_F(SessionFixture, ZeroAccessExpiryCountsAsExpired) {
  // A zero expiry is not read as "no limit", even though the session itself is still open.
  cache(Clock::time_point{}, now + 1h);
  EXPECT_FALSE(get(true));
}

TEST_F(SessionFixture, UnreadableCacheIsLoggedAndMeansNoLogin) {
  qel::testing::WriteText(home / ".config/yrt/credentials.json", "{}", 0600);
  auto got = get(true);
  ASSERT_FALSE(got);
  EXPECT_TRUE(platform::Is(got.error(), ErrorNoLocalCredsFound));
  EXPECT_NE(log.str().find("Failed to read cache from file: bad format: failed to get cache access token\n"),
            std::string::npos)
      << log.str();
}

TEST_F(SessionFixture, BrowserLoginWhenAllowed) {
  // The session is still open, but the access token ran out a minute ago, which is enough to send
  // the user to the browser.
  cache(now - 1min, now + 20h);
  auto got = get(false);
  ASSERT_TRUE(got) << got.error().Text();
  EXPECT_EQ(got->accessToken, "new.access.token");
  EXPECT_EQ(browser->calls, 1);
  EXPECT_NE(log.str().find("No credentials found, proceeding with browser login.\n"), std::string::npos);
  auto written = Read(env);
  ASSERT_TRUE(written);
  // The fake writes no file, so this record comes from the session itself, with a new 24-hour
  // limit.
  EXPECT_EQ(*written, (Cache{"new.access.token", "new-refresh", {}, now + 24h}));
}

TEST_F(SessionFixture, BrowserFailureIsWrapped) {
  browser->answer = platform::Fail(platform::NewError("timed out waiting for response from provider"));
  auto got = get(false);
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().Text(), "failed to get access token: timed out waiting for response from provider");
}

TEST_F(SessionFixture, CacheWriteFailureAfterLoginIsOnlyLogged) {
  // Without HOME the cache can be neither read nor written: the failed read leads to the browser,
  // and the failed write follows the login. The browser login tested in browser_login_test.cpp
  // treats the same failure as an error.
  env.Unset("HOME");
  auto got = get(false);
  ASSERT_TRUE(got) << "the token is returned all the same";
  EXPECT_NE(log.str().find("Failed to write cache to file: failed to retrieve credential path and directory: "),
            std::string::npos)
      << log.str();
}

TEST(DiagnosticLog, PrefixesDateAndTime) {
  std::ostringstream out;
  platform::log::SetOutput(&out);
  platform::log::Printf("hello {}", 42);
  platform::log::Print("ends in newline\n");
  // Later output is dropped until a new stream is set.
  platform::log::Discard();
  platform::log::Print("dropped");
  // Restored before the local stream goes out of scope.
  platform::log::SetOutput(&std::cerr);
  const std::string text = out.str();
  // Two lines in all: Printf adds the missing newline, and Print does not double the one it is
  // given.
  ASSERT_EQ(std::count(text.begin(), text.end(), '\n'), 2) << text;
  // "YYYY/MM/DD HH:MM:SS hello 42"
  ASSERT_GE(text.size(), 20u);
  EXPECT_EQ(text[4], '/');
  EXPECT_EQ(text[7], '/');
  EXPECT_EQ(text[10], ' ');
  EXPECT_EQ(text[13], ':');
  // The date takes 10 characters, the time 8, and a space follows each, so the message starts at
  // 20.
  EXPECT_EQ(text.substr(20, 8), "hello 42");
  EXPECT_EQ(text.find("dropped"), std::string::npos);
}

}  // namespace
}  // namespace sdk::auth
