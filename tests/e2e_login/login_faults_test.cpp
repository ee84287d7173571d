// The built qel's login and logout against what can go wrong: wrong secrets, logins that no
// longer count, forged and refused callbacks, slow connections and a token endpoint that never
// answers.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "e2e_login/login_sandbox.h"
#include "sdk/auth/cache.h"
#include "support/sockets.h"

namespace qel::testing {
namespace {

using namespace std::chrono_literals;
using Clock = sdk::auth::Clock;

TEST(LoginFaults, HeadlessLoginNeedsAGrantedToken) {
  LoginSandbox s;
  auto client = s.server.GeneratedClient();
  ASSERT_TRUE(client);
  struct Case {
    std::string secret;
    int status;
    std::string out;
  };
  const Case cases[] = {
      {"wrong", 1,
       "Unable to login to the Tamber Secrets web servers: oauth2: cannot fetch token: 401 Unauthorized: "
       "\"invalid_client\" \"client authentication failed\"\n"},
      {client->secret, 0, "Successfully logged in\n"},
  };
  for (const auto& c : cases) {
    const int before = s.Requests("/oauth2/token");
    auto login = s.box.Run({"login"}, {"YRT_CLIENT_ID=" + client->id, "YRT_CLIENT_SECRET=" + c.secret});
    EXPECT_EQ(login.status, c.status) << c.secret;
    EXPECT_EQ(login.out, c.out) << c.secret;
    EXPECT_GT(s.Requests("/oauth2/token"), before) << "the login must ask for a token";
  }
  EXPECT_EQ(s.BrowserRuns(), 0);
  EXPECT_FALSE(std::filesystem::exists(s.CacheFile())) << "a headless login caches nothing";
}

// The cache a real login left, with its times changed the way an expiry or a clock change does.
void rewriteTimes(const LoginSandbox& s, std::optional<Clock::time_point> accessExpiry,
                  std::optional<Clock::time_point> sessionExpiry) {
  platform::os::MapEnvironment home({"HOME=" + s.box.home()});
  auto cache = sdk::auth::Read(home);
  ASSERT_TRUE(cache) << cache.error().Text();
  if (accessExpiry) cache->AccessTokenExpiry = *accessExpiry;
  if (sessionExpiry) cache->SessionExpiry = *sessionExpiry;
  qel::testing::WriteText(s.CacheFile(), sdk::auth::cacheToJson(*cache), 0600);
}

// A refresh token left behind obtains new access tokens although the login no longer counts:
// logout must get through start-up and remove it.
TEST(LoginFaults, LogoutOfALoginThatNoLongerCounts) {
  struct Case {
    const char* name;
    std::optional<Clock::time_point> accessExpiry;
    std::optional<Clock::time_point> sessionExpiry;
    bool gated;  // whether start-up sees no login
  };
  const Case cases[] = {
      {"expired access token", Clock::now() - 1min, std::nullopt, true},
      {"session expired", std::nullopt, Clock::now() - 1min, true},
      {"session expiry 48 hours ahead", std::nullopt, Clock::now() + 48h, false},
  };
  for (const auto& c : cases) {
    LoginSandbox s;
    ASSERT_EQ(s.box.Run({"login"}).status, 0) << c.name;
    rewriteTimes(s, c.accessExpiry, c.sessionExpiry);
    const std::string before = qel::testing::ReadAll(s.CacheFile());
    ASSERT_NE(before.find("\"refresh_token\""), std::string::npos) << c.name;
    EXPECT_EQ(s.box.Run({"apps"}).out == kNotLoggedIn, c.gated) << c.name;

    auto logout = s.box.Run({"logout"});
    EXPECT_EQ(logout.status, 0) << c.name << ": " << logout.out;
    EXPECT_EQ(logout.out, "Successfully logged out\n") << c.name;
    const std::string after = qel::testing::ReadAll(s.CacheFile());
    EXPECT_EQ(after.find("_token\""), std::string::npos) << c.name << ": no token may stay: " << after;

    // Nothing on the machine logs in any more, and a second logout finds nothing to do.
    for (const auto& args : {std::vector<std::string>{"apps"}, std::vector<std::string>{"logout"}}) {
      auto again = s.box.Run(args);
      EXPECT_EQ(again.status, 1) << c.name << ": " << args[0];
      EXPECT_EQ(again.out, kNotLoggedIn) << c.name << ": " << args[0];
    }
  }
}

// A local process (or an image tag on any web page) reaching the callback first must not end
// the login: the real redirect that follows still logs in.
TEST(LoginFaults, ForgedCallbackThenTheRealRedirect) {
  const std::string forged = "curl -s 'http://127.0.0.1:8443/oidc/callback?code=forged&state=guessed' >> \"$0.page\"\n";
  LoginSandbox s(forged + LoginSandbox::kFollow);
  auto login = s.box.Run({"login"});
  EXPECT_EQ(login.status, 0) << login.out;
  EXPECT_EQ(login.out, yellowLine(s.authUrl) + std::string(kGreen) + "Successfully logged in\n");
  EXPECT_EQ(qel::testing::ReadAll(s.Side("browser.sh.page")),
            "Login is not successful. You may close the browser and try again.\n");
  platform::os::MapEnvironment home({"HOME=" + s.box.home()});
  EXPECT_TRUE(sdk::auth::Read(home));
  for (const auto& r : s.server.Requests()) {
    if (r.path == "/oauth2/token") {
      EXPECT_EQ(r.body.find("forged"), std::string::npos) << r.body;
    }
  }
}

// The user presses "Deny" on the provider's approval page: the provider redirects with the
// state and an error instead of a code.
TEST(LoginFaults, DenyEndsTheLoginAtOnce) {
  const std::string deny =
      "page=$(curl -s --cacert \"$SSL_CERT_FILE\" \"$1\")\n"
      "consent=$(printf '%s' \"$page\" | sed -n 's/.*name=\"consent\" value=\"\\([^\"]*\\)\".*/\\1/p')\n"
      "curl -s -L --cacert \"$SSL_CERT_FILE\" -d \"consent=$consent\" -d decision=deny "
      "\"${1%%/oauth2/auth*}/oauth2/approve\" > \"$0.page\"\n";
  devserver::Options options;
  options.autoConsent = false;
  LoginSandbox s(deny, options);
  auto login = s.box.Run({"login"});
  EXPECT_EQ(login.status, 1);
  EXPECT_EQ(login.out,
            yellowLine(s.authUrl) + kUnableToLogin +
                "the identity provider refused the login: \"access_denied\" \"the user denied the login\"\n");
  EXPECT_EQ(qel::testing::ReadAll(s.Side("browser.sh.page")),
            "Login is not successful. You may close the browser and try again.\n");
  EXPECT_EQ(s.Requests("/oauth2/approve"), 1) << "the stand-in must have pressed Deny";
  EXPECT_EQ(s.Requests("/oauth2/token"), 0) << "no token request without a code";
  EXPECT_FALSE(std::filesystem::exists(s.CacheFile()));
}

// Connections that send their request a byte at a time, opened before the browser comes back,
// must neither starve the real redirect nor hold it up until they end.
TEST(LoginFaults, TricklingConnectionsDoNotBlockTheLogin) {
  LoginSandbox s("cat \"$0.go\" > /dev/null\n" + std::string(LoginSandbox::kFollow));
  const std::string go = s.Side("browser.sh.go");
  ASSERT_EQ(::mkfifo(go.c_str(), 0600), 0);
  ProcessResult login;
  std::thread run([&] { login = s.box.Run({"login"}); });
  ASSERT_TRUE(qel::testing::WaitFor([&] { return s.BrowserRuns() == 1; }));
  std::vector<std::unique_ptr<authtest::Trickler>> slow;
  for (const char* host : {"127.0.0.1", "::1"}) {
    for (int i = 0; i < 4; ++i) slow.push_back(std::make_unique<authtest::Trickler>(host, kCallbackPort, 200));
  }
  ASSERT_TRUE(qel::testing::WaitFor([&] {
    return std::all_of(slow.begin(), slow.end(), [](const auto& t) { return !t->Connected() || t->Sent() >= 2; });
  }));
  const auto released = std::chrono::steady_clock::now();
  std::ofstream(go) << "go\n";
  run.join();
  const auto took = std::chrono::steady_clock::now() - released;
  EXPECT_EQ(login.status, 0) << login.out;
  EXPECT_EQ(login.out, yellowLine(s.authUrl) + std::string(kGreen) + "Successfully logged in\n");
  // Waiting for the trickling requests to reach their 10-second deadline would show here.
  EXPECT_LT(took, 5s) << "the login waited for the slow connections";
}

// A token endpoint that never answers: Ctrl-C during the exchange ends the login at once.
TEST(LoginFaults, CtrlCDuringAStalledExchange) {
  LoginSandbox s;
  devserver::FaultRule stall;
  stall.method = "POST";
  stall.path = "/oauth2/token";
  stall.delay = 10min;
  stall.times = 1;
  s.server.faults().Add(stall);
  SpawnedQel qel({"login"}, s.box.env());
  ASSERT_TRUE(qel.Started());
  // The rule is used up once the exchange has reached the endpoint.
  ASSERT_TRUE(qel::testing::WaitFor([&] { return s.server.faults().List().empty(); })) << qel.Output();
  qel.Signal(SIGINT);
  ASSERT_TRUE(qel.WaitExit(1s)) << "Ctrl-C during the exchange must end the login within a second";
  ASSERT_TRUE(qel.ExitedNormally());
  EXPECT_EQ(qel.ExitStatus(), 1);
  EXPECT_EQ(qel.Output(), yellowLine(s.authUrl) + std::string(kGreen) + kUnableToLogin + "interrupted\n");
  EXPECT_FALSE(std::filesystem::exists(s.CacheFile()));
}

}  // namespace
}  // namespace qel::testing
