// The service answering badly, through qel-devserver's fault rules: every command, every way.
#include <gtest/gtest.h>

#include <filesystem>

#include "e2e_faults/fault_check.h"

namespace qel::testing {
namespace {

const std::string kRpc500 = R"({"code":13,"message":"internal failure at the service","details":[]})";

// Faults on every request to either port (the cached token means only login reaches the token
// endpoint).
std::vector<FaultCase> serverFaults() {
  using A = devserver::FaultRule::Action;
  auto rule = [](int status, std::string body, std::string type = "application/json", A action = A::Respond) {
    return Rule("*", "**", status, std::move(body), std::move(type), action);
  };
  // Cut answers carry a body of their own, so that no request reaches the service: a write
  // that took place would change what the other commands see.
  const std::string whole = R"({"apps":[{"name":"web","description":"cut somewhere in here"}]})";
  return {
      {"500 with a status body", rule(500, kRpc500), {.service = "Error: internal failure at the service"}},
      // An empty status body has no message to show.
      {"500 with an empty body", rule(500, ""), {.service = "Error: ", .loginCause = "500 Internal Server Error"}},
      {"401",
       rule(401, R"({"code":16,"message":"the token is not valid","details":[]})"),
       {.service = "Error: the token is not valid", .loginCause = "401 Unauthorized"}},
      {"403",
       rule(403, R"({"code":7,"message":"permission denied","details":[]})"),
       {.service = "Error: permission denied", .loginCause = "403 Forbidden"}},
      {"404", rule(404, R"({"code":5,"message":"not found","details":[]})"), {.service = "Error: not found"}},
      {"204",
       rule(204, ""),
       {.service = "Error: unexpected success response: content available as default response in error (status "
                   "204): '[",
        .prefix = true}},
      {"not JSON with a JSON type",
       rule(200, "this is not JSON at all"),
       {.service = "Error: ", .prefix = true, .cause = "invalid JSON: "}},
      {"HTML error page",
       rule(502, "<html><body><h1>502 Bad Gateway</h1></body></html>", "text/html"),
       {.service = "Error: no consumer: \"text/html\"", .loginCause = "502 Bad Gateway"}},
      {"body truncated mid-object",
       rule(200, whole, "application/json", A::Truncate),
       {.service = "Error: ", .prefix = true, .cause = "invalid JSON: "}},
      {"connection closed mid-answer",
       rule(200, whole, "application/json", A::Close),
       {.service = "Error: ", .prefix = true, .cause = "transfer closed with 32 bytes remaining to read"}},
  };
}

class ServiceFaults : public ::testing::TestWithParam<FaultCase> {};

TEST_P(ServiceFaults, EveryCommandFailsCleanly) {
  const FaultCase& c = GetParam();
  FaultSandbox s;
  s.server().faults().Add(c.rule);
  CheckEveryCommand(s, c);
}

// Only the lookup fails: create and update must not write, so the secret stays as it was. (A
// 404 is the service saying there is no such secret; create then rightly goes ahead.)
TEST_P(ServiceFaults, FailedLookupLeavesTheSecretAsItWas) {
  FaultCase c = GetParam();
  FaultSandbox s;
  c.rule.method = "GET";
  c.rule.path = s.SecretsBase() + "/apps/web/secrets/db_url";
  const std::string before = s.OpenDbUrl();
  ASSERT_NE(before.find(kDbUrl), std::string::npos) << before;
  for (const char* command : {"create", "update"}) {
    if (c.rule.status == 404 && command == std::string("create")) continue;
    s.server().faults().Clear();
    s.server().faults().Add(c.rule);
    s.server().ClearRequests();
    auto r = s.Run({"secrets", command, "-a", "web", "db_url=overwritten"});
    EXPECT_EQ(r.status, 1) << command << ": " << r.out;
    EXPECT_TRUE(r.out.starts_with("Error: ")) << command << ": " << r.out;
    for (const auto& seen : s.server().Requests()) {
      EXPECT_NE(seen.method, "POST") << command << ": wrote after a failed lookup";
    }
    s.server().faults().Clear();
    EXPECT_EQ(s.OpenDbUrl(), before) << command;
  }
}

INSTANTIATE_TEST_SUITE_P(Table, ServiceFaults, ::testing::ValuesIn(serverFaults()),
                         [](const auto& row) { return CaseName(row.param.name); });

}  // namespace
}  // namespace qel::testing
