/*
 * Exercises the login side of the server: client authentication, client-credentials tokens,
 * browser login with a code, refresh tokens and the checks on authorization requests. The fixture
 * registers clients that differ in how they may authenticate and shortens the token lifetime,
 * which tests cross by moving the fake clock. In the browser flow an authorization request
 * redirects with a code, a form trades that code for tokens, and the refresh token from that
 * answer can be traded again. The approval-page test starts its own server because it needs other
 * options.
 */
#include <gtest/gtest.h>

#include "devserver/crypto.h"
#include "devserver/url_text.h"
#include "fixture.h"
#include "platform/strings.h"

namespace devserver::testing {
namespace {

constexpr const char* kRedirect = "http://localhost:8443/oidc/callback";

class IdentityTest : public ServerTest {
 protected:
  void SetUp() override {
    Options o = BaseOptions();
    // The first flag allows HTTP Basic and the second allows form fields, so formy may use only
    // the form and basicy only Basic. The table of authentication cases below depends on these
    // settings.
    o.clients.push_back({"formy", "f-secret", false, true});
    o.clients.push_back({"basicy", "b-secret", true, false});
    o.clients.push_back({"login-app", "", true, true});
    // Tests that need something to expire advance the clock by 61 seconds, so a longer lifetime
    // here would make the JWT expiry test fail.
    o.tokenLifetime = std::chrono::seconds(60);
    StartServer(o);
  }

  // A token request; basic holds "id:secret" for HTTP Basic, or is empty.
  httplib::Result tokenRequest(const std::string& form, const std::string& basic = "") {
    httplib::Headers h;
    // A public client is passed as "login-app:", which is not empty and so still sends a Basic
    // header. Leaving basic out sends no header, and the client must then name itself in the form.
    if (!basic.empty()) h.emplace("Authorization", "Basic " + Base64Encode(basic));
    return AuthClient()->Post("/oauth2/token", h, form, "application/x-www-form-urlencoded");
  }

  // The query parameter of the Location header of a redirect.
  static std::string locationParam(const httplib::Result& res, const std::string& name) {
    std::string location = res->get_header_value("Location");
    auto fields = ParseForm(RawQuery(location));
    return fields ? FirstValue(*fields, name) : std::string();
  }

  httplib::Result authorize(const std::string& query) { return AuthClient()->Get("/oauth2/auth?" + query); }

  std::string loginQuery(const std::string& challenge) {
    std::string q = "access_type=offline&audience=https%3A%2F%2Fapi.example&client_id=login-app&redirect_uri=" +
                    FormEscape(kRedirect) + "&response_type=code&scope=openid+offline_access&state=st%2F1";
    // Without a challenge the code is issued without PKCE, and the matching exchange then carries
    // no verifier. The challenge is base64url text, so it needs no form escaping.
    if (!challenge.empty()) q += "&code_challenge=" + challenge + "&code_challenge_method=S256";
    return q;
  }

  // Runs the authorization request and returns the code it redirects with.
  std::string code(const std::string& challenge = "") {
    // httplib does not follow redirects unless told to, so the 302 and its Location header are
    // what the test receives.
    auto res = authorize(loginQuery(challenge));
    EXPECT_TRUE(res);
    EXPECT_EQ(res->status, 302) << res->body;
    // The query carried st%2F1; getting st/1 back shows that the state survived the redirect and
    // its escaping.
    EXPECT_EQ(locationParam(res, "state"), "st/1");
    return locationParam(res, "code");
  }

  static std::string exchangeForm(const std::string& code, const std::string& verifier = "") {
    // The redirect URI is repeated from the authorization request, because the server refuses a
    // code presented with a different one.
    std::string f = "grant_type=authorization_code&code=" + FormEscape(code) + "&redirect_uri=" + FormEscape(kRedirect);
    if (!verifier.empty()) f += "&code_verifier=" + verifier;
    return f;
  }

  static std::string field(const httplib::Result& res, const char* key) {
    auto doc = ParseJson(res->body);
    const auto* v = doc.Find(key);
    return v ? v->Text() : std::string();
  }
};

struct ClientAuthCase {
  const char* name;
  const char* basic;  // "id:secret" or empty for form fields
  // Appended directly to the grant fields, so a value that is not empty has to start with an
  // ampersand.
  const char* form;
  int status;
};

TEST_F(IdentityTest, AuthenticatesClientsByBasicOrFormAsEachClientAllows) {
  const ClientAuthCase cases[] = {
      {"basic", "ci:ci-secret", "", 200},
      {"form", "", "&client_id=ci&client_secret=ci-secret", 200},
      {"wrong secret", "ci:nope", "", 401},
      {"unknown client", "who:ever", "", 401},
      {"no credentials", "", "", 401},
      {"form-only client refuses basic", "formy:f-secret", "", 401},
      {"form-only client accepts form", "", "&client_id=formy&client_secret=f-secret", 200},
      {"basic-only client refuses form", "", "&client_id=basicy&client_secret=b-secret", 401},
      {"basic-only client accepts basic", "basicy:b-secret", "", 200},
      {"public client cannot use client credentials", "login-app:", "", 400},
  };
  for (const auto& c : cases) {
    auto res = tokenRequest(std::string("grant_type=client_credentials&audience=x") + c.form, c.basic);
    ASSERT_TRUE(res) << c.name;
    EXPECT_EQ(res->status, c.status) << c.name << ": " << res->body;
    // The row with status 400 is left out: there the client is recognised but may not use this
    // grant, which is a different error from a failed authentication.
    if (c.status == 401) {
      EXPECT_EQ(field(res, "error"), "invalid_client") << c.name;
    }
  }
}

TEST_F(IdentityTest, IssuesSignedJwtsThatTheApiAcceptsUntilTheyExpire) {
  auto res = tokenRequest("grant_type=client_credentials&audience=x", "ci:ci-secret");
  ASSERT_TRUE(res);
  ASSERT_EQ(res->status, 200) << res->body;
  auto answer = ParseJson(res->body);
  EXPECT_EQ(answer.Find("token_type")->Text(), "bearer");
  EXPECT_EQ(answer.Find("expires_in")->Text(), "60");
  // This grant gives no refresh token; the client can ask again with its own credentials.
  EXPECT_EQ(answer.Find("refresh_token"), nullptr);
  std::string jwt = answer.Find("access_token")->Text();
  auto parts = platform::Split(jwt, ".");
  ASSERT_EQ(parts.size(), 3u);
  // JWT parts are base64url without padding, so an equals sign would mean that the wrong encoding
  // was used.
  EXPECT_EQ(jwt.find('='), std::string::npos);
  auto payload = Base64UrlDecode(parts[1]);
  ASSERT_TRUE(payload);
  EXPECT_EQ(ParseJson(*payload).Find("sub")->Text(), "ci");

  token = jwt;
  EXPECT_EQ(Api("GET", SecretsBase() + "/apps")->status, 200);

  // A token whose claims were changed no longer matches its signature.
  token = parts[0] + "." + Base64UrlEncode(R"({"sub":"root","exp":99999999999,"iat":0})") + "." + parts[2];
  auto forged = Api("GET", SecretsBase() + "/apps");
  EXPECT_EQ(forged->status, 401);
  EXPECT_EQ(RpcCode(forged->body), 16);

  // Puts the genuine token back before time moves, so that its age is the only reason for the
  // refusal. It lives 60 seconds and the clock goes 61 ahead.
  token = jwt;
  clock.Advance(std::chrono::seconds(61));
  auto expired = Api("GET", SecretsBase() + "/apps");
  EXPECT_EQ(expired->status, 401);
  EXPECT_EQ(ParseJson(expired->body).Find("message")->Text(), "access token expired");
}

TEST_F(IdentityTest, BrowserLoginWithPkceThenRefreshRotates) {
  std::string verifier = RandomToken();
  // The S256 challenge is the base64url form of the verifier's SHA-256 hash. Only the hash travels
  // in the authorization request; the verifier itself first appears in the exchange.
  std::string c = code(Base64UrlEncode(Sha256(verifier)));
  ASSERT_FALSE(c.empty());
  auto exchanged = tokenRequest(exchangeForm(c, verifier), "login-app:");
  ASSERT_EQ(exchanged->status, 200) << exchanged->body;
  std::string refresh = field(exchanged, "refresh_token");
  ASSERT_FALSE(refresh.empty());

  token = field(exchanged, "access_token");
  auto created = Api("POST", SecretsBase() + "/apps", R"({"name":"web"})");
  ASSERT_EQ(created->status, 200) << created->body;
  // The creator is the user who logged in, not the client login-app that obtained the token.
  EXPECT_EQ(ParseJson(created->body).Find("app")->Find("created_by")->Serialize(false),
            R"({"email":"dev@example.com","name":"Dev User","type":"TYPE_USER"})");

  auto renewed = tokenRequest("grant_type=refresh_token&refresh_token=" + refresh, "login-app:");
  ASSERT_EQ(renewed->status, 200) << renewed->body;
  // Each refresh has to hand out a new token, since the next check shows that the old one stops
  // working.
  EXPECT_NE(field(renewed, "refresh_token"), refresh);
  EXPECT_EQ(tokenRequest("grant_type=refresh_token&refresh_token=" + refresh, "login-app:")->status, 400)
      << "a used refresh token must be refused";
  EXPECT_EQ(tokenRequest(exchangeForm(c, verifier), "login-app:")->status, 400) << "a code is single-use";
}

TEST_F(IdentityTest, CodesAreBoundToClientRedirectVerifierAndLifetime) {
  std::string verifier = RandomToken();
  std::string challenge = Base64UrlEncode(Sha256(verifier));
  struct Case {
    const char* name;
    // A function rather than fixed text, because each case gets its own code only once the loop
    // runs.
    std::function<std::string(const std::string& code)> form;
    const char* basic;
    bool expire;
  };
  const Case cases[] = {
      {"wrong verifier", [&](const std::string& c) { return exchangeForm(c, "not-the-verifier"); },
       "login-app:", false},
      {"missing verifier", [&](const std::string& c) { return exchangeForm(c); }, "login-app:", false},
      {"other redirect",
       [&](const std::string& c) {
         return "grant_type=authorization_code&code=" + c +
                "&redirect_uri=http%3A%2F%2Flocalhost%3A9%2Fcb&code_verifier=" + verifier;
       },
       "login-app:", false},
      {"other client", [&](const std::string& c) { return exchangeForm(c, verifier); }, "ci:ci-secret", false},
      {"expired", [&](const std::string& c) { return exchangeForm(c, verifier); }, "login-app:", true},
  };
  for (const auto& k : cases) {
    // A new code for each case keeps the results independent of whether an earlier refused attempt
    // used up its code.
    std::string c = code(challenge);
    // The expired case sends the right verifier, redirect and client, so the passing of time is
    // all that can make it fail.
    if (k.expire) clock.Advance(std::chrono::seconds(61));
    auto res = tokenRequest(k.form(c), k.basic);
    EXPECT_EQ(res->status, 400) << k.name;
    EXPECT_EQ(field(res, "error"), "invalid_grant") << k.name;
  }
  // A failed client authentication does not use up the code, so a client can fall back.
  std::string c = code();
  // The wrong password gives 401 here, not 400. The next line sends the same code again without
  // Basic and succeeds, which it could not do if this attempt had used it up.
  EXPECT_EQ(tokenRequest(exchangeForm(c), "login-app:wrong")->status, 401);
  EXPECT_EQ(tokenRequest(exchangeForm(c) + "&client_id=login-app")->status, 200);
}

TEST_F(IdentityTest, AuthorizationRequestsAreChecked) {
  auto notLoopback =
      authorize("client_id=login-app&response_type=code&redirect_uri=http%3A%2F%2Fevil.example%2Fcb&state=s");
  EXPECT_EQ(notLoopback->status, 400);
  // With a redirect address that is not accepted, the error has to stay on the page; a Location
  // header would send the browser there.
  EXPECT_FALSE(notLoopback->has_header("Location"));
  auto unknown = authorize("client_id=stranger&response_type=code&redirect_uri=" + FormEscape(kRedirect));
  EXPECT_EQ(unknown->status, 400);
  // Here client and redirect address are valid, so the error travels back in the redirect together
  // with the state.
  auto implicit = authorize("client_id=login-app&response_type=token&state=s1&redirect_uri=" + FormEscape(kRedirect));
  EXPECT_EQ(implicit->status, 302);
  EXPECT_EQ(locationParam(implicit, "error"), "unsupported_response_type");
  EXPECT_EQ(locationParam(implicit, "state"), "s1");
}

// Based on ServerTest because the client list and the consent setting have to be changed before
// the server starts.
TEST_F(ServerTest, ApprovalPageWithoutAutomaticConsent) {
  Options o = BaseOptions();
  o.clients.clear();  // any client ID may log in
  o.autoConsent = false;
  StartServer(o);
  auto page = AuthClient()->Get("/oauth2/auth?client_id=any-app&response_type=code&state=s&redirect_uri=" +
                                FormEscape(kRedirect));
  ASSERT_EQ(page->status, 200);
  EXPECT_NE(page->get_header_value("Content-Type").find("text/html"), std::string::npos);
  const std::string marker = "name=\"consent\" value=\"";
  std::size_t at = page->body.find(marker);
  ASSERT_NE(at, std::string::npos) << page->body;
  // The value runs from the end of the marker to the next quote. The marker has 22 characters, so
  // if it is found at 100 and the closing quote is at 140, the value starts at 122 and is 140 -
  // 100 - 22 = 18 long.
  std::string consent =
      page->body.substr(at + marker.size(), page->body.find('"', at + marker.size()) - at - marker.size());

  auto approved = AuthClient()->Post("/oauth2/approve", "consent=" + consent + "&decision=approve",
                                     "application/x-www-form-urlencoded");
  ASSERT_EQ(approved->status, 302);
  std::string location = approved->get_header_value("Location");
  EXPECT_TRUE(location.starts_with(std::string(kRedirect) + "?code=")) << location;
  EXPECT_EQ(
      AuthClient()
          ->Post("/oauth2/approve", "consent=" + consent + "&decision=approve", "application/x-www-form-urlencoded")
          ->status,
      400)
      << "a consent is answered once";
  ASSERT_TRUE(server->GeneratedClient());
}

// The client ci authenticates correctly here, so the answer is 400 invalid_grant because of who
// owns the token, not a 401 for bad credentials.
TEST_F(IdentityTest, RefreshTokensBelongToTheirClient) {
  auto exchanged = tokenRequest(exchangeForm(code()), "login-app:");
  ASSERT_EQ(exchanged->status, 200);
  auto stolen =
      tokenRequest("grant_type=refresh_token&refresh_token=" + field(exchanged, "refresh_token"), "ci:ci-secret");
  EXPECT_EQ(stolen->status, 400);
  EXPECT_EQ(field(stolen, "error"), "invalid_grant");
}

}  // namespace
}  // namespace devserver::testing
