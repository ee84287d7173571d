// The built qel logging in through a browser stand-in against a local identity provider.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "e2e_login/login_sandbox.h"
#include "sdk/auth/cache.h"
#include "support/sockets.h"

namespace qel::testing {
namespace {

using namespace std::chrono_literals;

// The steps share one sandbox and each relies on the cache file the previous one left, so their
// order matters.
TEST(LoginE2E, BrowserLoginThenGatedCommands) {
  LoginSandbox s;
  auto login = s.box.Run({"login"});
  ASSERT_EQ(login.status, 0) << login.out << login.err;
  EXPECT_EQ(login.out, yellowLine(s.authUrl) + std::string(kGreen) + "Successfully logged in\n");
  EXPECT_EQ(login.err, "");
  EXPECT_EQ(s.BrowserRuns(), 1);
  EXPECT_EQ(s.Requests("/oauth2/auth"), 1);
  EXPECT_EQ(s.Requests("/oauth2/token"), 1);
  EXPECT_EQ(qel::testing::FileMode(s.CacheFile()), 0600u);
  // Reading through a map that holds just the sandbox's HOME keeps the check off the real user's
  // cache.
  platform::os::MapEnvironment home({"HOME=" + s.box.home()});
  auto cache = sdk::auth::Read(home);
  ASSERT_TRUE(cache) << cache.error().Text();
  EXPECT_FALSE(cache->RefreshToken.empty());

  // The cached login carries the next invocations without a browser or a request.
  const auto requests = s.server.Requests().size();
  auto again = s.box.Run({"login"});
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(again.out, "Successfully logged in\n");
  EXPECT_EQ(s.BrowserRuns(), 1);

  auto logout = s.box.Run({"logout"});
  EXPECT_EQ(logout.status, 0) << logout.out;
  EXPECT_EQ(logout.out, "Successfully logged out\n");
  // The count was taken before the second login, so this covers both that login and the logout.
  EXPECT_EQ(s.server.Requests().size(), requests) << "a valid cache must not touch the network";

  auto gated = s.box.Run({"logout"});
  EXPECT_EQ(gated.status, 1);
  EXPECT_EQ(gated.out, kNotLoggedIn);

  // The old session has hours left, but a logged-out machine needs the browser again.
  auto relogin = s.box.Run({"login"});
  EXPECT_EQ(relogin.status, 0) << relogin.out;
  // The count is cumulative: one run from the first login, none from the cached one, one from
  // this.
  EXPECT_EQ(s.BrowserRuns(), 2);
}

TEST(LoginE2E, ImmediateRedirectIsReceivedEveryTime) {
  LoginSandbox s;
  for (int round = 1; round <= 5; ++round) {
    // With the cache left in place, round 2 would log in from it and the run count would stay at
    // 1.
    std::filesystem::remove(s.CacheFile());
    auto login = s.box.Run({"login"});
    ASSERT_EQ(login.status, 0) << "round " << round << ": " << login.out;
    EXPECT_EQ(s.BrowserRuns(), round);
  }
}

TEST(LoginE2E, PortInUse) {
  LoginSandbox s;
  // Holds the callback port until the test ends, so qel's own bind fails.
  authtest::ListeningSocket taken("127.0.0.1", kCallbackPort);
  ASSERT_TRUE(taken.ok()) << "port 8443 is in use by something else";
  auto login = s.box.Run({"login"});
  EXPECT_EQ(login.status, 1);
  EXPECT_EQ(login.out,
            "Unable to login to the Tamber Secrets web servers: failed to find existing session or set up new: failed "
            "to get access token: failed to start callback server: listen tcp 127.0.0.1:8443: bind: address already "
            "in use\n");
  EXPECT_EQ(s.BrowserRuns(), 0) << "the browser must not be opened";
}

// Starts qel login in the background, waits until the browser was asked, then sends SIGINT.
TEST(LoginE2E, CtrlCDuringTheWait) {
  LoginSandbox s("");
  SpawnedQel qel({"login"}, s.box.env());
  ASSERT_TRUE(qel.Started());
  ASSERT_TRUE(qel::testing::WaitFor([&] { return s.BrowserRuns() == 1; })) << "qel never opened the browser";
  qel.Signal(SIGINT);
  // A successful wait also joins the output reader, which makes the text compared below complete.
  ASSERT_TRUE(qel.WaitExit(20s));
  ASSERT_TRUE(qel.ExitedNormally()) << "Ctrl-C must not kill qel during the wait";
  EXPECT_EQ(qel.ExitStatus(), 1);
  // The kGreen line is absent because no callback came in before the interrupt.
  EXPECT_EQ(qel.Output(), yellowLine(s.authUrl) + kUnableToLogin + "interrupted\n");
}

}  // namespace
}  // namespace qel::testing
