/*
 * Checks where a built configuration gets its access tokens and how many requests that costs,
 * against a local token endpoint that records what it receives. A configuration uses either the
 * client credentials grant or a token from a fixed session, which it renews with the refresh
 * grant. Building makes no request; the first Token() call does so if no valid token is held.
 * Recorded requests accumulate for each endpoint, so the tests compare running totals.
 */
#include <gtest/gtest.h>

#include <thread>

#include "sdk/config/config.h"
#include "support/token_endpoint.h"

namespace sdk::config {
namespace {

using namespace std::chrono_literals;
using platform::oauth2::Token;
using qel::authtest::TokenEndpoint;

struct FixedSession final : auth::Session {
  explicit FixedSession(Token t) : token(std::move(t)) {}
  platform::Result<Token> GetToken(const auth::SessionContext&, const platform::oauth2::Config&) override {
    return token;
  }
  Token token;
};

// Verification stays on; the endpoint's own CA file is what makes its certificate acceptable.
platform::http::TlsSettings trustOf(const TokenEndpoint& at) { return {false, at.CaFile(), ""}; }

struct TokenSourceFixture : ::testing::Test {
  TokenEndpoint idp;
  platform::os::MapEnvironment env{{"HOME=/nonexistent"}};

  std::shared_ptr<YRTConfig> clientCredentials(const std::string& secret = "s3cret") {
    return clientCredentialsAt(idp, secret);
  }

  std::shared_ptr<YRTConfig> clientCredentialsAt(const TokenEndpoint& at, const std::string& secret = "s3cret") {
    Dependencies deps;
    deps.env = &env;
    // No session factory is set here, as client credentials don't need a login. The ID comes from
    // the endpoint, so a test can make the grant fail by passing another secret.
    auto c =
        NewYRTConfig({WithAuth(at.BaseURL(), trustOf(at)), WithClientCredentials(at.settings.clientId, secret)}, deps);
    // EXPECT rather than ASSERT, because ASSERT can't be used in a function that returns a value.
    // A failed build gives null, so callers have to assert the pointer before using it.
    EXPECT_TRUE(c) << c.error().Text();
    return c ? std::shared_ptr<YRTConfig>(std::move(*c)) : nullptr;
  }

  // A configuration whose user login handed out token, renewed at the endpoint at.
  std::shared_ptr<YRTConfig> userLoginAt(const TokenEndpoint& at, Token token) {
    Dependencies deps;
    deps.env = &env;
    deps.newSession = [token](bool) { return std::make_shared<FixedSession>(token); };
    // The client ID has to be the endpoint's, since the refresh grants of this login go there.
    auto c = NewYRTConfig({WithAuth(at.BaseURL(), trustOf(at)), WithOAuth2ClientID(at.settings.clientId)}, deps);
    EXPECT_TRUE(c) << c.error().Text();
    return c ? std::shared_ptr<YRTConfig>(std::move(*c)) : nullptr;
  }

  std::shared_ptr<YRTConfig> userLogin(Token token) { return userLoginAt(idp, std::move(token)); }
};

// The access tokens (or the errors) that callers asking config at once were given.
std::vector<std::string> tokensOfConcurrentCallers(YRTConfig& config, int callers) {
  // Sized up front, so each thread writes its own element and no lock is needed.
  std::vector<std::string> got(callers);
  {
    // The jthreads join when this block ends, which must happen before got is returned.
    std::vector<std::jthread> threads;
    for (int i = 0; i < callers; ++i) {
      // i is captured by value, as the loop changes it while threads are already running.
      threads.emplace_back([&, i] {
        auto t = config.Token();
        got[i] = t ? t->accessToken : t.error().Text();
      });
    }
  }
  return got;
}

TEST_F(TokenSourceFixture, ClientCredentialsGrantOnFirstUseOnly) {
  auto config = clientCredentials();
  ASSERT_TRUE(config);
  EXPECT_TRUE(idp.Requests().empty()) << "building must not make a request";
  auto first = config->Token();
  ASSERT_TRUE(first) << first.error().Text();
  EXPECT_EQ(first->accessToken, "h.p.s1");
  auto again = config->Token();
  ASSERT_TRUE(again);
  EXPECT_EQ(again->accessToken, "h.p.s1") << "a valid token is reused";
  auto seen = idp.Requests();
  // Two Token() calls but one request: the second call was answered from the held token.
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].Form("grant_type"), "client_credentials");
  EXPECT_EQ(seen[0].Form("audience"), "https://api.yrt.example");
  EXPECT_TRUE(seen[0].authorization.starts_with("Basic ")) << "Basic authentication is tried first";
}

TEST_F(TokenSourceFixture, WrongSecretSurfacesAtTheFirstToken) {
  auto config = clientCredentials("wrong");
  ASSERT_TRUE(config) << "an invalid secret is not noticed while building";
  auto token = config->Token();
  ASSERT_FALSE(token);
  EXPECT_TRUE(token.error().Text().find("oauth2: cannot fetch token: 401") != std::string::npos)
      << token.error().Text();
}

TEST_F(TokenSourceFixture, FormAuthenticationFallbackIsRemembered) {
  qel::authtest::EndpointSettings formOnly;
  formOnly.clientAuth = qel::authtest::ClientAuth::Form;
  TokenEndpoint endpoint(formOnly);
  auto config = clientCredentialsAt(endpoint);
  ASSERT_TRUE(config);
  ASSERT_TRUE(config->Token());
  auto seen = endpoint.Requests();
  // Basic authentication is tried and refused, then the same grant is sent again with the
  // credentials in the form.
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_FALSE(seen[0].authorization.empty());
  EXPECT_TRUE(seen[1].authorization.empty());
  EXPECT_EQ(seen[1].Form("client_id"), endpoint.settings.clientId);
  EXPECT_EQ(seen[1].Form("client_secret"), endpoint.settings.clientSecret);

  // A second configuration for the same token URL goes straight to the form style.
  auto other = clientCredentialsAt(endpoint);
  ASSERT_TRUE(other && other->Token());
  seen = endpoint.Requests();
  // Two requests from the first configuration plus one from the second. A fourth would mean that
  // the style is remembered by each configuration separately, not by token URL.
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_TRUE(seen[2].authorization.empty());
}

TEST_F(TokenSourceFixture, RefreshGrantKeepsOrReplacesTheRefreshToken) {
  for (bool rotate : {true, false}) {
    qel::authtest::EndpointSettings settings = qel::authtest::PublicClient();
    settings.rotateRefresh = rotate;
    settings.expiresIn = 5;  // inside the 10 s margin: every Token() renews
    TokenEndpoint fresh(settings);
    // Expired a minute ago, so the first Token() call already has to send "r0".
    auto config = userLoginAt(fresh, Token{"old.access.token", "", "r0", platform::oauth2::Clock::now() - 1min});
    ASSERT_TRUE(config);
    auto first = config->Token();
    ASSERT_TRUE(first) << first.error().Text();
    EXPECT_EQ(first->accessToken, "h.p.s1");
    ASSERT_TRUE(config->Token());
    auto seen = fresh.Requests();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].Form("grant_type"), "refresh_token");
    EXPECT_EQ(seen[0].Form("refresh_token"), "r0");
    // With rotation the first answer carries "r1", which the second request must send. Without it
    // the answer has no refresh token, and losing "r0" would make further renewal impossible.
    EXPECT_EQ(seen[1].Form("refresh_token"), rotate ? "r1" : "r0")
        << (rotate ? "a new refresh token replaces the held one" : "an answer without one keeps the old");
  }
}

TEST_F(TokenSourceFixture, ValidSessionTokenIsUsedWithoutRequest) {
  // An hour left is well outside the 10 s margin, so the session's token is handed out as it is.
  auto config = userLogin(Token{"a.b.c", "", "r0", platform::oauth2::Clock::now() + 1h});
  ASSERT_TRUE(config);
  auto token = config->Token();
  ASSERT_TRUE(token);
  EXPECT_EQ(token->accessToken, "a.b.c");
  EXPECT_TRUE(idp.Requests().empty());
}

TEST_F(TokenSourceFixture, ExpiredSessionTokenWithoutRefreshToken) {
  auto config = userLogin(Token{"a.b.c", "", "", platform::oauth2::Clock::now() - 1s});
  // The build accepts an expired token; the failure shows when a token is asked for, and without
  // contacting the endpoint.
  ASSERT_TRUE(config);
  auto token = config->Token();
  ASSERT_FALSE(token);
  EXPECT_EQ(token.error().Text(), "oauth2: token expired and refresh token is not set");
  EXPECT_TRUE(idp.Requests().empty());
}

TEST_F(TokenSourceFixture, ConcurrentCallersShareOneGrant) {
  auto config = clientCredentials();
  ASSERT_TRUE(config);
  // Equal tokens show that all 16 callers got the result of the same grant; the request count
  // below confirms it.
  for (const auto& g : tokensOfConcurrentCallers(*config, 16)) EXPECT_EQ(g, "h.p.s1");
  EXPECT_EQ(idp.Requests().size(), 1u);
}

// A login whose access token has expired, asked by many at once: one refresh grant renews it for
// all of them.
TEST_F(TokenSourceFixture, ConcurrentCallersOfAnExpiredLoginShareOneRefreshGrant) {
  TokenEndpoint fresh(qel::authtest::PublicClient());
  auto config = userLoginAt(fresh, Token{"old.access.token", "", "r0", platform::oauth2::Clock::now() - 1min});
  ASSERT_TRUE(config);
  for (const auto& g : tokensOfConcurrentCallers(*config, 32)) EXPECT_EQ(g, "h.p.s1");
  auto seen = fresh.Requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].Form("grant_type"), "refresh_token");
}

}  // namespace
}  // namespace sdk::config
