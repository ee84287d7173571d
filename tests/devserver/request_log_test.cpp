/*
 * Sends one token request and one API request, then checks how they are recorded in three places:
 * the log in memory, the JSON lines file and the listing served over HTTP. The log in memory keeps
 * the bearer token as it was sent, while the file must contain neither the token nor the client
 * secret.
 */
#include <gtest/gtest.h>

#include "fixture.h"
#include "platform/os/file.h"
#include "platform/strings.h"
#include "support/process.h"

namespace devserver::testing {
namespace {

TEST_F(ServerTest, RequestLogShowsWhatTheClientSent) {
  qel::testing::TempDir dir;
  const Options o = StartServerWith([&](Options& options) { options.requestLogFile = dir / "requests.jsonl"; });
  token = FetchToken();
  auto res = Api("POST", SecretsBase() + "/apps?location.region.provider=aws", R"({"name":"web"})");
  ASSERT_EQ(res->status, 200);

  auto log = server->Requests();
  // The token was fetched explicitly above, so Api makes no token request of its own and the order
  // is auth, then api.
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].server, "auth");
  EXPECT_EQ(log[0].path, "/oauth2/token");
  EXPECT_NE(log[0].body.find("grant_type=client_credentials"), std::string::npos);
  EXPECT_EQ(log[1].server, "api");
  EXPECT_EQ(log[1].method, "POST");
  EXPECT_EQ(log[1].path, SecretsBase() + "/apps");
  EXPECT_EQ(log[1].query, "location.region.provider=aws");
  EXPECT_EQ(log[1].Header("authorization"), "Bearer " + token);
  EXPECT_EQ(log[1].Header("content-type"), "application/json");
  EXPECT_EQ(log[1].body, R"({"name":"web"})");
  EXPECT_EQ(log[1].status, 200);
  EXPECT_EQ(log[1].Header("remote_addr"), "") << "only headers the client sent";

  auto file = platform::os::ReadFile(o.requestLogFile);
  ASSERT_TRUE(file);
  auto lines = platform::Split(platform::TrimSpace(*file), "\n");
  ASSERT_EQ(lines.size(), 2u);
  auto line = ParseJson(lines[1]);
  EXPECT_EQ(line.Find("headers")->Find("Authorization")->Text(), "Bearer [redacted]");
  // The body {"name":"web"} is 14 bytes long.
  EXPECT_EQ(line.Find("body_bytes")->Text(), "14");
  EXPECT_EQ(file->find(token), std::string::npos);
  EXPECT_EQ(file->find("ci-secret"), std::string::npos);

  auto remote = ApiClient()->Get("/devserver/requests", {{"X-Devserver-Token", server->ControlToken()}});
  ASSERT_EQ(remote->status, 200);
  // Still two entries: the control request that asks for the log is not part of it.
  EXPECT_EQ(ParseJson(remote->body).Find("requests")->Items().size(), 2u);
  server->ClearRequests();
  EXPECT_TRUE(server->Requests().empty());
}

}  // namespace
}  // namespace devserver::testing
