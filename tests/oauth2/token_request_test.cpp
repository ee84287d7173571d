#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <mutex>

#include "platform/http/transport.h"
#include "platform/oauth2/client_credentials.h"
#include "platform/oauth2/config.h"
#include "platform/oauth2/pkce.h"
#include "support/http_test_server.h"

namespace platform::oauth2 {
namespace {

using qel::testing::TestServer;

struct Seen {
  std::string path;
  std::string authorization;
  std::string contentType;
  http::Values form;
};

// A token endpoint whose answers the test scripts; it records every request.
class TokenEndpoint {
 public:
  using Answer = std::function<void(const Seen&, httplib::Response&)>;

  explicit TokenEndpoint(Answer answer) : answer_(std::move(answer)) {
    server_.server().Post(R"(/token.*)", [this](const httplib::Request& req, httplib::Response& res) {
      Seen s{req.path, req.get_header_value("Authorization"), req.get_header_value("Content-Type"),
             http::ParseQuery(req.body).value_or(http::Values{})};
      {
        std::lock_guard lock(mu_);
        seen_.push_back(s);
      }
      answer_(s, res);
    });
  }
  std::string Url(const std::string& path) { return server_.Url(path); }
  std::vector<Seen> seen() {
    std::lock_guard lock(mu_);
    return seen_;
  }

 private:
  Answer answer_;
  std::mutex mu_;
  std::vector<Seen> seen_;
  TestServer server_;  // last: it stops before what its handlers use goes away
};

std::shared_ptr<const http::Client> tokenClient() {
  return std::make_shared<http::Client>(http::Client{http::DefaultPooledTransport(), {}});
}

void json(httplib::Response& res, const std::string& body, int status = 200) {
  res.status = status;
  res.set_content(body, "application/json");
}

const Clock::time_point kNow = Clock::time_point{} + std::chrono::hours(24 * 365 * 54);
NowFunc fixedNow() {
  return [] { return kNow; };
}

// Accepts the client only through the form fields.
void formOnly(const Seen& s, httplib::Response& res) {
  if (!s.authorization.empty()) return json(res, R"({"error":"invalid_client"})", 401);
  if (http::FirstValue(s.form, "client_id") != "a b:c" || http::FirstValue(s.form, "client_secret") != "s&t") {
    return json(res, R"({"error":"unauthorized_client"})", 401);
  }
  json(res, R"({"access_token":"form-tok","token_type":"bearer","expires_in":3600})");
}

// Accepts the client only through HTTP Basic.
void basicOnly(const Seen& s, httplib::Response& res) {
  if (s.authorization != "Basic YStiJTNBYzpzJTI2dA==") return json(res, R"({"error":"invalid_client"})", 401);
  json(res, R"({"access_token":"basic-tok"})");
}

ClientCredentialsTokenSource clientCredentials(const std::string& tokenUrl) {
  ClientCredentialsConfig cfg;
  cfg.clientId = "a b:c";
  cfg.clientSecret = "s&t";
  cfg.tokenUrl = tokenUrl;
  cfg.endpointParams = {{"audience", {"https://api.test/"}}};
  return ClientCredentialsTokenSource(cfg, tokenClient(), fixedNow());
}

TEST(TokenRequest, TriesBasicThenTheFormAndRemembersWhatWorkedPerUrl) {
  TokenEndpoint formEndpoint(formOnly);
  std::string formUrl = formEndpoint.Url("/token-form");
  auto source = clientCredentials(formUrl);
  auto token = source.GetToken();
  ASSERT_TRUE(token) << token.error().Text();
  EXPECT_EQ(*token, (Token{"form-tok", "bearer", "", kNow + std::chrono::seconds(3600)}));
  auto seen = formEndpoint.seen();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].authorization, "Basic YStiJTNBYzpzJTI2dA==");
  EXPECT_EQ(seen[0].form, (http::Values{{"audience", {"https://api.test/"}}, {"grant_type", {"client_credentials"}}}));
  EXPECT_EQ(seen[0].contentType, "application/x-www-form-urlencoded");
  EXPECT_EQ(seen[1].authorization, "");
  EXPECT_EQ(seen[1].form, (http::Values{{"audience", {"https://api.test/"}},
                                        {"client_id", {"a b:c"}},
                                        {"client_secret", {"s&t"}},
                                        {"grant_type", {"client_credentials"}}}));
  EXPECT_EQ(RememberedAuthStyle(formUrl), AuthStyle::InParams);

  ASSERT_TRUE(source.GetToken());
  seen = formEndpoint.seen();
  ASSERT_EQ(seen.size(), 3u) << "the remembered style is used without trying Basic again";
  EXPECT_EQ(seen[2].authorization, "");

  TokenEndpoint basicEndpoint(basicOnly);
  std::string basicUrl = basicEndpoint.Url("/token-basic");
  auto other = clientCredentials(basicUrl);
  ASSERT_TRUE(other.GetToken());
  ASSERT_TRUE(other.GetToken());
  EXPECT_EQ(basicEndpoint.seen().size(), 2u);
  EXPECT_EQ(RememberedAuthStyle(basicUrl), AuthStyle::InHeader);
}

TEST(TokenRequest, WhenBothStylesFailNothingIsRemembered) {
  TokenEndpoint endpoint([](const Seen&, httplib::Response& res) {
    json(res, R"({"error":"invalid_client","error_description":"Client authentication failed"})", 401);
  });
  std::string url = endpoint.Url("/token-refused");
  auto source = clientCredentials(url);
  auto token = source.GetToken();
  ASSERT_FALSE(token);
  EXPECT_EQ(token.error().Text(),
            R"(oauth2: cannot fetch token: 401 Unauthorized: "invalid_client" "Client authentication failed")");
  const RetrieveError* e = As<RetrieveError>(token.error());
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->statusCode, 401);
  EXPECT_EQ(e->errorCode, "invalid_client");
  EXPECT_EQ(endpoint.seen().size(), 2u);
  EXPECT_EQ(RememberedAuthStyle(url), AuthStyle::AutoDetect);
}

// A request that got no answer is not sent again in the other style: it would fare no better,
// and a token endpoint that never answers would cost the time-out twice.
TEST(TokenRequest, NoSecondStyleAfterNoAnswer) {
  std::mutex mu;
  std::condition_variable cv;
  bool done = false;
  TokenEndpoint endpoint([&](const Seen&, httplib::Response& res) {
    std::unique_lock lock(mu);
    cv.wait_for(lock, std::chrono::seconds(10), [&] { return done; });
    json(res, R"({"access_token":"late","token_type":"bearer"})");
  });
  ClientCredentialsConfig cfg;
  cfg.clientId = "id";
  cfg.clientSecret = "secret";
  cfg.tokenUrl = endpoint.Url("/token-stalled");
  auto client =
      std::make_shared<http::Client>(http::Client{http::DefaultPooledTransport(), std::chrono::milliseconds(300)});
  ClientCredentialsTokenSource source(cfg, client, fixedNow());
  auto token = source.GetToken();
  {
    std::lock_guard lock(mu);
    done = true;
  }
  cv.notify_all();
  ASSERT_FALSE(token);
  EXPECT_NE(token.error().Text().find("context deadline exceeded"), std::string::npos) << token.error().Text();
  EXPECT_EQ(endpoint.seen().size(), 1u);
}

TEST(TokenRequest, FailureTexts) {
  struct Case {
    const char* name;
    int status;
    const char* contentType;
    std::string body;
    std::string want;
  };
  const Case cases[] = {
      {"oauth2 error with description", 400, "application/json",
       R"({"error":"invalid_grant","error_description":"refresh token revoked"})",
       R"(oauth2: cannot fetch token: 400 Bad Request: "invalid_grant" "refresh token revoked")"},
      {"oauth2 error form-encoded", 400, "application/x-www-form-urlencoded", "error=invalid_request",
       R"(oauth2: cannot fetch token: 400 Bad Request: "invalid_request")"},
      // One line whatever the body: an error page is cut short, its line breaks become spaces.
      {"no oauth2 error", 502, "text/html", "<h1>down</h1>\n\n  <p>later</p>\n",
       "oauth2: cannot fetch token: 502 Bad Gateway: response: <h1>down</h1> <p>later</p>"},
      {"long error page", 503, "text/html", std::string(300, 'x'),
       "oauth2: cannot fetch token: 503 Service Unavailable: response: " + std::string(200, 'x') + "..."},
      {"success without access token", 200, "application/json", R"({"token_type":"bearer"})",
       "oauth2: server response missing access_token"},
  };
  for (const auto& c : cases) {
    TokenEndpoint endpoint([&](const Seen&, httplib::Response& res) {
      res.status = c.status;
      res.set_content(c.body, c.contentType);
    });
    TokenRequest tr{"id", "", endpoint.Url("/token"), AuthStyle::InParams, {{"grant_type", {"x"}}}};
    auto token = RetrieveToken(*tokenClient(), tr, fixedNow());
    ASSERT_FALSE(token) << c.name;
    std::string want = c.want;
    EXPECT_EQ(token.error().Text(), want) << c.name;
  }
}

TEST(TokenRequest, ParsesTokenAnswers) {
  struct Case {
    const char* name;
    const char* contentType;
    const char* body;
    Token want;
  };
  const Case cases[] = {
      {"json",
       "application/json; charset=utf-8",
       R"({"access_token":"a","token_type":"Bearer","refresh_token":"r","expires_in":3600,"id_token":"x"})",
       {"a", "Bearer", "r", kNow + std::chrono::seconds(3600)}},
      {"expires_in as text",
       "application/json",
       R"({"access_token":"a","expires_in":"60"})",
       {"a", "", "", kNow + std::chrono::seconds(60)}},
      {"no lifetime", "application/json", R"({"access_token":"a","expires_in":0})", {"a", "", "", {}}},
      {"form-encoded",
       "application/x-www-form-urlencoded",
       "access_token=a%2Bb&token_type=bearer&expires_in=30&refresh_token=r",
       {"a+b", "bearer", "r", kNow + std::chrono::seconds(30)}},
      {"plain text is form-encoded", "text/plain", "access_token=t", {"t", "", "", {}}},
      {"no content type is json", "", R"({"access_token":"j"})", {"j", "", "", {}}},
  };
  for (const auto& c : cases) {
    auto token = ParseTokenResponse(c.contentType, c.body, kNow);
    ASSERT_TRUE(token) << c.name << ": " << token.error().Text();
    EXPECT_EQ(*token, c.want) << c.name;
  }
  EXPECT_TRUE(
      ParseTokenResponse("application/json", "{", kNow).error().Text().starts_with("oauth2: cannot parse json: "));
  EXPECT_EQ(ParseTokenResponse("application/json", R"({"access_token":"a","expires_in":"soon"})", kNow).error().Text(),
            R"(oauth2: cannot parse expires_in "soon")");
}

TEST(RefreshTokenSource, SendsTheHeldRefreshTokenAndTakesANewOne) {
  TokenEndpoint endpoint([](const Seen& s, httplib::Response& res) {
    // The first answer rotates the refresh token; later ones carry none.
    if (http::FirstValue(s.form, "refresh_token") == "r1") {
      return json(res, R"({"access_token":"a1","refresh_token":"r2","expires_in":60})");
    }
    json(res, R"({"access_token":"a2","expires_in":60})");
  });
  Config cfg;
  cfg.clientId = "cli";
  cfg.endpoint.tokenUrl = endpoint.Url("/token-refresh");
  cfg.endpoint.authStyle = AuthStyle::InParams;
  RefreshTokenSource source(cfg, tokenClient(), "r1", fixedNow());
  auto first = source.GetToken();
  ASSERT_TRUE(first) << first.error().Text();
  EXPECT_EQ(first->refreshToken, "r2");
  auto second = source.GetToken();
  ASSERT_TRUE(second);
  EXPECT_EQ(second->refreshToken, "r2") << "an answer without a refresh token keeps the one sent";
  ASSERT_TRUE(source.GetToken());
  auto seen = endpoint.seen();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].form,
            (http::Values{{"client_id", {"cli"}}, {"grant_type", {"refresh_token"}}, {"refresh_token", {"r1"}}}));
  EXPECT_EQ(http::FirstValue(seen[1].form, "refresh_token"), "r2");
  EXPECT_EQ(http::FirstValue(seen[2].form, "refresh_token"), "r2");
}

TEST(RefreshTokenSource, WithoutARefreshTokenNothingIsSent) {
  TokenEndpoint endpoint([](const Seen&, httplib::Response& res) { json(res, R"({"access_token":"a"})"); });
  Config cfg;
  cfg.endpoint.tokenUrl = endpoint.Url("/token");
  RefreshTokenSource source(cfg, tokenClient(), "");
  auto token = source.GetToken();
  ASSERT_FALSE(token);
  EXPECT_EQ(token.error().Text(), "oauth2: token expired and refresh token is not set");
  EXPECT_TRUE(endpoint.seen().empty());
}

TEST(Exchange, SendsTheCodeRedirectAndVerifier) {
  TokenEndpoint endpoint([](const Seen&, httplib::Response& res) {
    json(res, R"({"access_token":"at","refresh_token":"rt","expires_in":120})");
  });
  Config cfg;
  cfg.clientId = "cli";
  cfg.endpoint.tokenUrl = endpoint.Url("/token-exchange");
  cfg.endpoint.authStyle = AuthStyle::InParams;
  cfg.redirectUrl = "http://localhost:8443/oidc/callback";
  auto token = Exchange(cfg, *tokenClient(), "the code", std::string("verifier"), fixedNow());
  ASSERT_TRUE(token) << token.error().Text();
  EXPECT_EQ(*token, (Token{"at", "", "rt", kNow + std::chrono::seconds(120)}));
  auto seen = endpoint.seen();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].form, (http::Values{{"client_id", {"cli"}},
                                        {"code", {"the code"}},
                                        {"code_verifier", {"verifier"}},
                                        {"grant_type", {"authorization_code"}},
                                        {"redirect_uri", {"http://localhost:8443/oidc/callback"}}}))
      << "an empty secret is not sent";
}

TEST(AuthCodeURL, AppendsSortedFormEncodedParameters) {
  http::Values params{{"state", {"s"}}, {"scope", {"openid offline_access"}}, {"audience", {"https://api/"}}};
  EXPECT_EQ(AuthCodeURL("https://id.test/oauth2/auth", params),
            "https://id.test/oauth2/auth?audience=https%3A%2F%2Fapi%2F&scope=openid+offline_access&state=s");
  EXPECT_EQ(AuthCodeURL("https://id.test/auth?tenant=1", {{"a", {"1"}}}), "https://id.test/auth?tenant=1&a=1");

  Config cfg;
  cfg.clientId = "cid";
  cfg.endpoint.authUrl = "https://id.test/oauth2/auth";
  cfg.redirectUrl = "http://localhost:8443/oidc/callback";
  cfg.scopes = {"openid", "offline_access"};
  EXPECT_EQ(AuthCodeURL(cfg, "st", {{"access_type", {"offline"}}}),
            "https://id.test/oauth2/auth?access_type=offline&client_id=cid&"
            "redirect_uri=http%3A%2F%2Flocalhost%3A8443%2Foidc%2Fcallback&response_type=code&"
            "scope=openid+offline_access&state=st");
}

TEST(Pkce, VerifierAndS256Challenge) {
  auto verifier = GenerateVerifier();
  ASSERT_TRUE(verifier);
  EXPECT_EQ(verifier->size(), 43u);
  EXPECT_EQ(verifier->find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
            std::string::npos);
  EXPECT_NE(*verifier, *GenerateVerifier());
  EXPECT_EQ(S256ChallengeFromVerifier("dBjftJeZ4CVP-mJ92IF5nGNqzt4sm4NaOeIDBEsRmT8"),
            "7b70vRScf42KeK5UhSrzllxX--2k3GrrgKkMmviQdGU");
}

}  // namespace
}  // namespace platform::oauth2
