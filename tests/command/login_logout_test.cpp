/*
 * Runs the login and logout commands against a local token endpoint and a temporary home
 * directory, and checks exit status, exact output, requests made and the credential file left
 * behind. The environment map ties these together: it points the commands at the endpoint and the
 * home, and the tests use it to find the same file. Each helper call builds a new command, so a
 * login passes from one step to the next through the file alone. Output gathers in shared streams,
 * so tests that run several commands clear them in between.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include <fmt/format.h>

#include "internal/command/login.h"
#include "internal/command/logout.h"
#include "sdk/auth/cache.h"
#include "support/files.h"
#include "support/process.h"
#include "support/sockets.h"
#include "support/token_endpoint.h"

namespace qel::command {
namespace {

using namespace std::chrono_literals;
using platform::oauth2::Clock;
using qel::authtest::TokenEndpoint;

// Records the URLs it was asked to open; nobody ever comes back from the sign-in page.
class RecordingBrowser final : public platform::os::BrowserOpener {
 public:
  // Success is reported although no page is opened, so a browser login goes on to wait for an
  // answer and ends when its wait runs out.
  platform::Error Open(const std::string& url) override {
    urls.push_back(url);
    return {};
  }
  std::vector<std::string> urls;
};

struct CommandFixture : ::testing::Test {
  // Members are built in the order written: the endpoint and the home must come before env, whose
  // values contain their addresses.
  TokenEndpoint idp{qel::authtest::PublicClient()};
  qel::testing::TempDir home;
  std::uint16_t port = qel::authtest::FreePort();
  platform::os::MapEnvironment env{
      {"HOME=" + home.path(), "YRT_AUTH_URL=" + idp.BaseURL(), "YRT_AUTH_TLS=insecure", "YRT_OAUTH_CLIENT_ID=cli"}};
  std::ostringstream out;
  std::ostringstream flagErr;
  std::istringstream in;
  platform::term::Ui ui{out, in};
  Config settings;

  // The pointers refer to the fixture's members, so a command must not outlive the test that made
  // it.
  Shared shared() {
    return Shared{.ui = &ui, .config = &settings, .yrt = nullptr, .flagOutput = &flagErr, .env = &env};
  }

  // The port and the browser are replaced for each login. The wait bounds a browser login that
  // gets no answer; a test that expects the timeout passes a short one.
  int login(std::vector<std::string> args, std::shared_ptr<RecordingBrowser> browser,
            std::chrono::milliseconds wait = 20s) {
    sdk::auth::BrowserLoginSettings s;
    s.port = port;
    s.wait = wait;
    s.opener = std::move(browser);
    LoginCommand cmd(shared(), EntryFor("login"), s);
    return cmd.Run(args);
  }

  // The command sees a clock fixed at now, so the times it writes to the file can be compared
  // exactly.
  int logout(std::vector<std::string> args, Clock::time_point now) {
    LogoutCommand cmd(shared(), EntryFor("logout"), [now] { return now; });
    return cmd.Run(args);
  }

  // The cache goes through the real Write, which refuses a session expiry too far ahead; callers
  // stay at 20 hours. A failed ASSERT here leaves only this helper, not the calling test.
  void cache(const sdk::auth::Cache& c) { ASSERT_FALSE(sdk::auth::Write(c, env, Clock::now())); }
};

TEST_F(CommandFixture, ArgumentsAreRefused) {
  struct Case {
    const char* command;
    std::vector<std::string> args;
    std::string flagOutput;
    std::string output;
  };
  const std::string loginHelp = EntryFor("login").help + "\n";
  const std::string logoutHelp = EntryFor("logout").help + "\n";
  // A stray argument prints the help alone. An unknown flag is named in the flag output and again
  // after the help, with one dash even when it was given with two.
  const Case cases[] = {
      {"login", {"extra"}, "", loginHelp},
      {"login", {"-x"}, "flag provided but not defined: -x\n", loginHelp + "flag provided but not defined: -x\n"},
      {"logout", {"extra"}, "", logoutHelp},
      {"logout",
       {"--all"},
       "flag provided but not defined: -all\n",
       logoutHelp + "flag provided but not defined: -all\n"},
  };
  for (const auto& c : cases) {
    out.str("");
    flagErr.str("");
    auto browser = std::make_shared<RecordingBrowser>();
    // The name is made a std::string because comparing two char pointers would compare addresses,
    // not text.
    int status = std::string(c.command) == "login" ? login(c.args, browser) : logout(c.args, Clock::now());
    EXPECT_EQ(status, 1) << c.command;
    EXPECT_EQ(flagErr.str(), c.flagOutput) << c.command;
    EXPECT_EQ(out.str(), c.output) << c.command;
    EXPECT_TRUE(browser->urls.empty());
  }
  // Bad arguments are refused before the token endpoint is contacted.
  EXPECT_TRUE(idp.Requests().empty());
}

TEST_F(CommandFixture, HelpTextsKeepTheirTrailingSpaces) {
  // The space before each line end is part of the expected text and is easily lost when the help
  // is reformatted.
  EXPECT_NE(EntryFor("login").help.find("However you can also \n"), std::string::npos);
  EXPECT_NE(EntryFor("logout").help.find("web browser session \n"), std::string::npos);
  EXPECT_EQ(EntryFor("login").help.substr(0, 16), "Usage: qel login");
}

TEST_F(CommandFixture, LoginWithAValidCacheOpensNoBrowser) {
  // The values are the access token, the refresh token, the access expiry and the session expiry.
  // Three parts joined by dots are enough for the token to count as JWT-shaped, and with both
  // times ahead the login needs neither browser nor request.
  cache({"a.b.c", "r", Clock::now() + 1h, Clock::now() + 20h});
  auto browser = std::make_shared<RecordingBrowser>();
  EXPECT_EQ(login({}, browser), 0);
  EXPECT_EQ(out.str(), "Successfully logged in\n");
  EXPECT_TRUE(browser->urls.empty());
  EXPECT_TRUE(idp.Requests().empty());
}

TEST_F(CommandFixture, HeadlessLoginSucceedsOnlyWithAGrantedToken) {
  TokenEndpoint confidential;  // client "cli" with the secret "s3cret"
  // The confidential endpoint takes the place of the fixture's, which must then see no request at
  // all. A client id and secret in the environment select the login without a browser.
  env.Set("YRT_AUTH_URL", confidential.BaseURL());
  env.Set("YRT_CLIENT_ID", "cli");
  struct Case {
    const char* secret;
    int status;
    std::string output;
  };
  const Case cases[] = {
      {"s3cret", 0, "Successfully logged in\n"},
      {"wrong", 1,
       "Unable to login to the Tamber Secrets web servers: oauth2: cannot fetch token: 401 Unauthorized: "
       "\"invalid_client\"\n"},
  };
  for (const auto& c : cases) {
    out.str("");
    env.Set("YRT_CLIENT_SECRET", c.secret);
    // Requests add up over the cases, so the count from before shows that this login asked for a
    // token itself.
    const auto before = confidential.Requests().size();
    auto browser = std::make_shared<RecordingBrowser>();
    EXPECT_EQ(login({}, browser), c.status) << c.secret;
    EXPECT_EQ(out.str(), c.output) << c.secret;
    EXPECT_TRUE(browser->urls.empty()) << c.secret;
    auto seen = confidential.Requests();
    ASSERT_GT(seen.size(), before) << c.secret << ": the login must ask for a token";
    EXPECT_EQ(seen.back().Form("grant_type"), "client_credentials") << c.secret;
    EXPECT_FALSE(seen.back().Form("audience").empty()) << c.secret;
    // Holds both when no credential path can be found and when the file is absent.
    EXPECT_FALSE(sdk::auth::getCredentialPaths(env) &&
                 std::filesystem::exists(sdk::auth::getCredentialPaths(env)->file))
        << c.secret << ": a headless login caches nothing";
  }
  EXPECT_TRUE(idp.Requests().empty());
}

TEST_F(CommandFixture, LoginTimesOut) {
  // The access token ran out a minute ago while the session has 20 hours left. The refresh token
  // does not spare the user the browser, so one URL is opened and the 50ms wait then ends the
  // login.
  cache({"a.b.c", "r", Clock::now() - 1min, Clock::now() + 20h});
  auto browser = std::make_shared<RecordingBrowser>();
  EXPECT_EQ(login({}, browser, 50ms), 1);
  ASSERT_EQ(browser->urls.size(), 1u) << "an expired access token means a new browser login";
  const std::string yellow = fmt::format(
      "The default web browser has been opened at {}/oauth2/auth. Please continue the login in the web "
      "browser.\n",
      idp.BaseURL());
  // The notice about the browser stays in the output and the error follows it, each outer step
  // adding its text in front of the innermost cause.
  EXPECT_EQ(out.str(), yellow +
                           "Unable to login to the Tamber Secrets web servers: failed to find existing session or set "
                           "up new: failed to get access token: timed out waiting for response from provider\n");
}

TEST_F(CommandFixture, LogoutEmptiesBothTokensAndKeepsTheSession) {
  const auto session = Clock::now() + 20h;
  cache({"a.b.c", "refresh", Clock::now() + 1h, session});
  const auto now = Clock::now();
  EXPECT_EQ(logout({}, now), 0);
  EXPECT_EQ(out.str(), "Successfully logged out\n");
  auto paths = sdk::auth::getCredentialPaths(env);
  auto raw = qel::testing::ReadAll(paths->file);
  // The closing quote keeps a longer key that merely begins with access_token from matching. The
  // next search has no quote, so it rules out the refresh token's value and any key containing
  // that word.
  EXPECT_EQ(raw.find("access_token\""), std::string::npos) << raw;
  EXPECT_EQ(raw.find("refresh"), std::string::npos) << "no usable credential stays on disk: " << raw;
  EXPECT_NE(raw.find(sdk::auth::FormatRfc3339(session)), std::string::npos) << raw;
  // The access expiry is set to the moment of logout, while the session expiry checked above stays
  // as it was.
  EXPECT_NE(raw.find(sdk::auth::FormatRfc3339(now)), std::string::npos) << raw;

  out.str("");
  // The file still exists but holds no token any more, so a second logout fails instead of
  // reporting success again.
  EXPECT_EQ(logout({}, now), 1);
  EXPECT_EQ(out.str(), "Unable to log out properly: bad format: failed to get cache access token\n");
}

// A login that no longer counts still holds a refresh token that obtains access tokens: logout
// must remove it whatever the state of the login.
TEST_F(CommandFixture, LogoutRemovesTokensOfAnyLogin) {
  const auto now = Clock::now();
  struct Case {
    const char* name;
    sdk::auth::Cache cache;
    Clock::time_point sessionAfter;
  };
  // The session expiry is kept even when it has passed, as with now - 1h. The one 48 hours ahead
  // is replaced by now. A refresh token without an access token is still enough for logout to
  // succeed.
  const Case cases[] = {
      {"expired access token", {"a.b.c", "refresh", now - 1min, now + 20h}, now + 20h},
      {"session expired", {"a.b.c", "refresh", now + 1h, now - 1h}, now - 1h},
      {"session too far ahead", {"a.b.c", "refresh", now + 1h, now + 48h}, now},
      {"access token not JWT-shaped", {"not-a-jwt", "refresh", now + 1h, now + 20h}, now + 20h},
      {"refresh token alone", {"", "refresh", now - 1h, now + 20h}, now + 20h},
  };
  auto paths = sdk::auth::getCredentialPaths(env);
  ASSERT_TRUE(paths);
  // The file is written directly below, so its directory has to exist first.
  std::filesystem::create_directories(paths->dir);
  for (const auto& c : cases) {
    out.str("");
    // Written as it stands: Write itself refuses a session expiry this far ahead.
    qel::testing::WriteText(paths->file, sdk::auth::cacheToJson(c.cache), 0600);
    EXPECT_EQ(logout({}, now), 0) << c.name;
    EXPECT_EQ(out.str(), "Successfully logged out\n") << c.name;
    const std::string raw = qel::testing::ReadAll(paths->file);
    // The whole file is compared: both tokens empty, the access expiry at the fixed now and the
    // session expiry from the case.
    EXPECT_EQ(raw, sdk::auth::cacheToJson({"", "", now, c.sessionAfter})) << c.name;
  }
}

TEST_F(CommandFixture, LogoutWithoutAToken) {
  auto paths = sdk::auth::getCredentialPaths(env);
  std::filesystem::create_directories(paths->dir);
  // A readable cache with a session but neither token gives the same error as a second logout.
  qel::testing::WriteText(paths->file, R"({"session_expiry":"2030-01-01T00:00:00Z"})", 0600);
  EXPECT_EQ(logout({}, Clock::now()), 1);
  EXPECT_EQ(out.str(), "Unable to log out properly: bad format: failed to get cache access token\n");
}

TEST_F(CommandFixture, LogoutWithoutACache) {
  EXPECT_EQ(logout({}, Clock::now()), 1);
  auto paths = sdk::auth::getCredentialPaths(env);
  // A missing file is reported as a read failure with its path, unlike a file that is there but
  // has no token.
  EXPECT_EQ(out.str(), "Unable to log out properly: failed to read file from user's credential path: open " +
                           paths->file + ": no such file or directory\n");
}

}  // namespace
}  // namespace qel::command
