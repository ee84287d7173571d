#include <gtest/gtest.h>

#include "fixture.h"
#include "platform/os/file.h"
#include "support/process.h"

namespace devserver::testing {
namespace {

using qel::testing::TempDir;

class FaultsTest : public ServerTest {
 protected:
  void SetUp() override {
    StartServer();
    // Filled before a test body runs; the delay test relies on this when it builds its own
    // Authorization header without going through Api.
    token = FetchToken();
    ASSERT_EQ(Api("POST", SecretsBase() + "/apps", R"({"name":"web"})")->status, 200);
    ASSERT_EQ(Api("POST", SecretsBase() + "/apps/web/kv", R"({"secret_name":"A","secret_value":"0123456789"})")->status,
              200);
  }

  // Authenticates with the control token, not the bearer token. The body is sent for POST only,
  // and a method other than POST or DELETE goes out as GET.
  httplib::Result control(const std::string& method, const std::string& body = "") {
    httplib::Headers h{{"X-Devserver-Token", server->ControlToken()}};
    auto c = ApiClient();
    if (method == "POST") return c->Post("/devserver/faults", h, body, "application/json");
    if (method == "DELETE") return c->Delete("/devserver/faults", h);
    return c->Get("/devserver/faults", h);
  }
  std::string open() { return SecretsBase() + "/apps/web/open"; }
  // A one-shot rule for the path; persistent rules set times back to 0.
  static FaultRule rule(std::string path) {
    FaultRule r;
    r.path = std::move(path);
    r.times = 1;
    return r;
  }
};

TEST_F(FaultsTest, OneShotRuleAnswersOnceThenTheRealServiceAnswers) {
  ASSERT_EQ(control("POST", R"({"method":"GET","path":"/secrets/**/open","status":503,
      "body":{"code":14,"message":"try later","details":[]},"times":1})")
                ->status,
            200);
  auto faulted = Api("GET", open());
  EXPECT_EQ(faulted->status, 503);
  // The rule listed code, message, details; the object comes back without spaces and with details
  // before message, so the comparison is with the serialized form, not the posted text.
  EXPECT_EQ(faulted->body, R"({"code":14,"details":[],"message":"try later"})");
  EXPECT_EQ(Api("GET", open())->status, 200);
  EXPECT_NE(control("GET")->body.find(R"("rules":[])"), std::string::npos) << "a used-up rule is gone";
}

TEST_F(FaultsTest, PersistentRuleMatchesMethodAndPatternUntilCleared) {
  // The four single stars stand for the version, organization, project and app segments of the
  // path that SecretsBase and "/apps/web/kv" make up.
  FaultRule r = rule("/secrets/*/organizations/*/projects/*/apps/*/kv");
  r.method = "POST";
  r.status = 500;
  r.body = "boom";
  r.contentType = "text/plain";
  // Zero means no limit on uses. The loop below needs it: with the helper's value of 1, the second
  // POST would reach the real service.
  r.times = 0;
  server->faults().Add(r);
  for (int i = 0; i < 2; ++i) {
    auto res = Api("POST", SecretsBase() + "/apps/web/kv", R"({"secret_name":"B","secret_value":"x"})");
    EXPECT_EQ(res->status, 500);
    EXPECT_EQ(res->body, "boom");
    EXPECT_EQ(res->get_header_value("Content-Type"), "text/plain");
  }
  EXPECT_EQ(Api("GET", open())->status, 200) << "another method and path are not affected";
  ASSERT_EQ(control("DELETE")->status, 200);
  EXPECT_EQ(Api("POST", SecretsBase() + "/apps/web/kv", R"({"secret_name":"B","secret_value":"x"})")->status, 200);
}

// The status body the server gives its own empty error answers must not fill a rule's empty
// body: clients are tested against exactly that.
TEST_F(FaultsTest, EmptyBodyOfARuleStaysEmpty) {
  FaultRule r = rule("/secrets/**/open");
  r.status = 500;
  server->faults().Add(r);
  auto res = Api("GET", open());
  EXPECT_EQ(res->status, 500);
  EXPECT_EQ(res->body, "");
  int logged = 0;
  // The log also holds the token request and the setup calls, so only entries for the open path
  // are counted.
  for (const auto& seen : server->Requests()) logged += seen.path == open() ? 1 : 0;
  EXPECT_EQ(logged, 1) << "the request is logged once";
}

TEST_F(FaultsTest, TruncatedBodyIsACompleteAnswerCutShort) {
  FaultRule r = rule("/secrets/**");
  r.action = FaultRule::Action::Truncate;
  // Twelve bytes are exactly {"secrets":[ and so end inside the JSON. The client still gets a
  // successful result, which sets this action apart from Close.
  r.keepBytes = 12;
  server->faults().Add(r);
  auto res = Api("GET", open());
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(res->body, R"({"secrets":[)");
}

TEST_F(FaultsTest, ClosingMidBodyFailsTheClientRead) {
  FaultRule r = rule("/secrets/**");
  r.action = FaultRule::Action::Close;
  server->faults().Add(r);
  auto res = Api("GET", open());
  EXPECT_FALSE(res) << "the connection was dropped before the announced length";
  // The rule was good for one request and the dropped one used it up, so the same call now
  // succeeds.
  EXPECT_EQ(Api("GET", open())->status, 200);
}

TEST_F(FaultsTest, DelayedAnswerOutlastsAShortClientTimeout) {
  FaultRule r = rule("/secrets/**");
  r.delay = std::chrono::milliseconds(3000);
  server->faults().Add(r);
  auto c = ApiClient();
  // The client gives up after 200 ms of silence while the rule holds the answer for 3000 ms, so
  // the read error comes from the client's side.
  c->set_read_timeout(std::chrono::milliseconds(200));
  auto res = c->Get(open(), {{"Authorization", "Bearer " + token}});
  EXPECT_FALSE(res);
  EXPECT_EQ(res.error(), httplib::Error::Read);
}

TEST_F(FaultsTest, ControlEndpointRejectsBadRulesAndWrongTokens) {
  EXPECT_EQ(control("POST", R"({"status":500})")->status, 400) << "a rule needs a path";
  EXPECT_EQ(control("POST", R"({"path":"/x","action":"explode"})")->status, 400);
  auto wrong = ApiClient()->Get("/devserver/faults", {{"X-Devserver-Token", "guess"}});
  EXPECT_EQ(wrong->status, 401);
  // The identity provider's port serves the same controls.
  auto viaAuth = AuthClient()->Get("/devserver/faults", {{"X-Devserver-Token", server->ControlToken()}});
  EXPECT_EQ(viaAuth->status, 200);
}

// Based on ServerTest because FaultsTest would already have started a server and fetched a token
// before the file could be named in the options.
TEST_F(ServerTest, FaultRulesFromAFileApplyToTheTokenEndpoint) {
  TempDir dir;
  std::string file = (dir / "faults.json");
  ASSERT_FALSE(platform::os::WriteFileAtomic(
      file, R"({"rules":[{"method":"POST","path":"/oauth2/token","status":503,"times":1}]})"));
  Options o = BaseOptions();
  o.faultsFile = file;
  StartServer(o);
  auto res = AuthClient()->Post("/oauth2/token", "grant_type=client_credentials&client_id=ci&client_secret=ci-secret",
                                "application/x-www-form-urlencoded");
  EXPECT_EQ(res->status, 503);
  // The 503 above used up the rule's single use, so this second request to the same endpoint
  // yields a real token.
  EXPECT_FALSE(FetchToken().empty());
}

}  // namespace
}  // namespace devserver::testing
