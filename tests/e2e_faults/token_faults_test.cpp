// A token endpoint that refuses the grant: the refresh of an expired session at start-up, and
// the client-credentials grant of login.
#include <gtest/gtest.h>

#include "e2e_faults/fault_check.h"
#include "platform/os/env.h"
#include "sdk/auth/cache.h"

namespace qel::testing {
namespace {

TEST(TokenFaults, TokenEndpointRefusesTheGrant) {
  FaultSandbox s;
  // The access token runs out within the ten seconds a token source renews ahead, so the
  // first request asks for a new one.
  platform::os::MapEnvironment home({"HOME=" + s.box().home()});
  auto cache = sdk::auth::Read(home);
  ASSERT_TRUE(cache) << cache.error().Text();
  const auto now = std::chrono::system_clock::now();
  cache->AccessTokenExpiry = now + std::chrono::seconds(5);
  ASSERT_FALSE(sdk::auth::Write(*cache, home, now));
  s.server().faults().Add(
      Rule("POST", "/oauth2/token", 400, R"({"error":"invalid_grant","error_description":"the grant was refused"})"));
  CheckEveryCommand(
      s, {.name = "token endpoint refuses the grant",
          .expect = {.service = "Error: ", .prefix = true, .cause = "invalid_grant", .loginCause = "invalid_grant"}});
  int grants = 0;
  for (const auto& r : s.server().Requests()) grants += r.path == "/oauth2/token" ? 1 : 0;
  EXPECT_GE(grants, 14) << "every command asked for a token";
}

}  // namespace
}  // namespace qel::testing
