// The built qel with a cached login against an in-process qel-devserver.
#include <gtest/gtest.h>

#include "support/logged_in_sandbox.h"

namespace qel::testing {
namespace {

TEST(LoggedIn, CachedLoginPassesTheGateAndReachesTheServer) {
  LoggedInSandbox s;
  auto [status, body] = s.Api("GET", s.SecretsBase() + "/apps");
  EXPECT_EQ(status, 200) << body;
  auto r = s.Run({"logout", "extra"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.out.starts_with("Usage: qel logout")) << r.out;
}

}  // namespace
}  // namespace qel::testing
