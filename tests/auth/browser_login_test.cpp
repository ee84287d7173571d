#include <gtest/gtest.h>

#include <httplib.h>

#include <csignal>
#include <sstream>

#include <fmt/format.h>

#include "platform/http/transport.h"
#include "platform/strings.h"
#include "sdk/auth/browser_login.h"
#include "sdk/auth/cache.h"
#include "sdk/auth/callback.h"
#include "support/files.h"
#include "support/process.h"
#include "support/sockets.h"
#include "support/token_endpoint.h"

namespace sdk::auth {
namespace {

using namespace std::chrono_literals;
using platform::oauth2::Clock;
using qel::authtest::TokenEndpoint;

constexpr std::string_view kSuccess = "Success!\n";

// What the stand-in browser does with the authorization URL.
enum class Act { Consent, Deny, ForgedThenConsent, Nothing, Interrupt, FailToStart };

// Plays the user's browser and the provider's answer at once: it follows the redirect to the
// callback before Open returns, so a callback server that was not yet listening would miss it.
class StandInBrowser final : public platform::os::BrowserOpener {
 public:
  // Borrows the endpoint by reference, so the endpoint must outlive the browser; the fixture's
  // member does.
  StandInBrowser(TokenEndpoint& idp, Act act) : idp_(idp), act_(act) {}

  platform::Error Open(const std::string& url) override {
    // Recorded before an outcome is chosen, so a browser that fails to start still leaves its URL
    // for the test to quote, and an empty list proves that Open was not called.
    urls.push_back(url);
    if (act_ == Act::FailToStart) return platform::NewError("no browser here");
    // raise runs the handler in this thread before it returns, so the signal comes while the login
    // is still inside Open. The login must have its handler in place by then, as the default
    // action would end the test program.
    if (act_ == Act::Interrupt) {
      ::raise(SIGINT);
      return {};
    }
    if (act_ == Act::Nothing) return {};
    auto parsed = platform::http::ParseUrl(url);
    auto q = parsed->Query();
    // The URL was added above, so numbering starts at code-1 for a new browser object.
    const std::string code = "code-" + std::to_string(urls.size());
    // The endpoint must know the code and its challenge before the callback is visited, because
    // the login may exchange the code as soon as the callback arrives.
    idp_.IssueCode(code, platform::http::FirstValue(q, "code_challenge"));
    auto redirect = platform::http::ParseUrl(platform::http::FirstValue(q, "redirect_uri"));
    const std::string state = "state=" + platform::http::QueryEscape(platform::http::FirstValue(q, "state"));
    // A page elsewhere that sends the browser to the callback with a code of its own.
    if (act_ == Act::ForgedThenConsent) visit(*redirect, "state=forged&code=forged");
    // Both answers carry the state from the URL; without it the callback would not let even a
    // refusal end the login.
    if (act_ == Act::Deny) {
      visit(*redirect, "error=access_denied&error_description=the+user+denied+the+login&" + state);
    } else {
      visit(*redirect, state + "&code=" + code);
    }
    return {};
  }

  std::vector<std::string> urls;
  std::vector<std::string> pages;

 private:
  // Requests the callback and keeps the pages in order of visit. The redirect URL must name its
  // port, since std::stoi throws on empty text.
  void visit(const platform::http::Url& redirect, const std::string& query) {
    httplib::Client client(redirect.Hostname(), std::stoi(redirect.Port()));
    // The query is already escaped; the '+' signs in the denial text stand for spaces and must
    // arrive unchanged.
    client.set_url_encode(false);
    auto res = client.Get(redirect.path + "?" + query);
    // A failed request is kept as text, so the comparison of pages fails and shows the reason.
    pages.push_back(res ? res->body : "<no answer: " + httplib::to_string(res.error()) + ">");
  }

  TokenEndpoint& idp_;
  Act act_;
};

struct LoginFixture : ::testing::Test {
  TokenEndpoint idp{qel::authtest::PublicClient()};
  // Declared before env, whose initializer reads this path; members are built in order of
  // declaration.
  qel::testing::TempDir home;
  platform::os::MapEnvironment env{{"HOME=" + home.path()}};
  // One instant for the whole test, so expiry times can be compared exactly.
  const Clock::time_point now = Clock::now();
  // Shared by the callback server and the redirect URL, which must agree or the browser's answer
  // would not reach the login.
  std::uint16_t port = qel::authtest::FreePort();
  std::ostringstream out;

  platform::oauth2::Config oauth() const {
    platform::oauth2::Config c;
    c.clientId = idp.settings.clientId;
    c.endpoint.authUrl = idp.BaseURL() + "/oauth2/auth";
    c.endpoint.tokenUrl = idp.BaseURL() + "/oauth2/token";
    c.redirectUrl = fmt::format("http://localhost:{}/oidc/callback", port);
    c.scopes = {"openid", "offline_access"};
    return c;
  }

  // Gives the transport the endpoint's own CA file for its TLS connections. The context points at
  // the fixture's env, so it must not outlive the fixture.
  SessionContext context() const {
    auto transport = platform::http::DefaultPooledTransport();
    transport->SetTls(platform::http::TlsSettings{false, idp.CaFile(), ""});
    auto client = std::make_shared<const platform::http::Client>(platform::http::Client{transport, {}});
    return SessionContext{client, &env, [t = now] { return t; }, "https://api.test"};
  }

  platform::Result<platform::oauth2::Token> login(std::shared_ptr<StandInBrowser> browser,
                                                  std::chrono::milliseconds wait = 20s) {
    BrowserLoginSettings s;
    s.port = port;
    s.wait = wait;
    s.audience = "https://api.test";
    s.opener = browser;
    s.out = &out;
    return oauthBrowser(s).GetTokenFromBrowser(context(), oauth());
  }

  std::string yellowLine() const {
    return fmt::format(
        "The default web browser has been opened at {}/oauth2/auth. Please continue the login in the "
        "web browser.\n",
        idp.BaseURL());
  }
};

// Reports the current SIGINT handler; with a null new action, sigaction changes nothing. SIG_DFL
// after a login shows that its own handler is gone.
void (*sigintHandler())(int) {
  struct sigaction current {};
  ::sigaction(SIGINT, nullptr, &current);
  return current.sa_handler;
}

TEST_F(LoginFixture, ConsentGivesATokenAndWritesTheCache) {
  auto browser = std::make_shared<StandInBrowser>(idp, Act::Consent);
  auto token = login(browser);
  ASSERT_TRUE(token) << token.error().Text();
  EXPECT_EQ(token->accessToken, "h.p.s1");
  EXPECT_EQ(token->refreshToken, "refresh-from-code");
  EXPECT_EQ(out.str(), yellowLine() + std::string(kSuccess));
  EXPECT_EQ(browser->pages, std::vector<std::string>{std::string(kLoginSucceededPage)});

  auto cache = Read(env);
  ASSERT_TRUE(cache) << cache.error().Text();
  EXPECT_EQ(cache->AccessToken, "h.p.s1");
  EXPECT_EQ(cache->RefreshToken, "refresh-from-code");
  EXPECT_EQ(cache->AccessTokenExpiry, token->expiry);
  // The session runs 24 hours from the fixed clock, independent of the access token's expiry.
  EXPECT_EQ(cache->SessionExpiry, now + 24h);
  EXPECT_EQ(sigintHandler(), SIG_DFL);
}

TEST_F(LoginFixture, AuthorizationURLCarriesSortedParametersWithPKCE) {
  auto browser = std::make_shared<StandInBrowser>(idp, Act::Consent);
  ASSERT_TRUE(login(browser));
  ASSERT_EQ(browser->urls.size(), 1u);
  const std::string& url = browser->urls[0];
  const std::string prefix = idp.BaseURL() + "/oauth2/auth?";
  ASSERT_TRUE(url.starts_with(prefix)) << url;
  std::vector<std::string> names;
  std::map<std::string, std::string> values;
  // Splits the raw query without decoding it, so order and escaping are both checked.
  for (const auto& pair : platform::Split(url.substr(prefix.size()), "&")) {
    auto eq = pair.find('=');
    names.push_back(pair.substr(0, eq));
    values[pair.substr(0, eq)] = pair.substr(eq + 1);
  }
  // Comparing the whole list also catches a missing, repeated or extra parameter.
  EXPECT_EQ(names,
            (std::vector<std::string>{"access_type", "audience", "client_id", "code_challenge", "code_challenge_method",
                                      "redirect_uri", "response_type", "scope", "state"}));
  EXPECT_EQ(values["access_type"], "offline");
  EXPECT_EQ(values["audience"], "https%3A%2F%2Fapi.test");
  EXPECT_EQ(values["client_id"], idp.settings.clientId);
  // A SHA-256 digest has 256 bits; at six bits a character, base64url without padding needs 43
  // characters.
  EXPECT_EQ(values["code_challenge"].size(), 43u);
  EXPECT_EQ(values["code_challenge_method"], "S256");
  EXPECT_EQ(values["redirect_uri"], fmt::format("http%3A%2F%2Flocalhost%3A{}%2Foidc%2Fcallback", port));
  EXPECT_EQ(values["response_type"], "code");
  EXPECT_EQ(values["scope"], "openid+offline_access");
  EXPECT_EQ(values["state"].size(), 43u);
  auto exchange = idp.Requests().back();
  EXPECT_EQ(exchange.Form("grant_type"), "authorization_code");
  EXPECT_EQ(exchange.Form("redirect_uri"), fmt::format("http://localhost:{}/oidc/callback", port));
  EXPECT_EQ(exchange.Form("code_verifier").size(), 43u);
}

TEST_F(LoginFixture, ImmediateRedirectIsNeverMissed) {
  // One round would prove little about a race between listening and the redirect. Repeating on the
  // same port also requires that a finished login releases it.
  for (int round = 0; round < 20; ++round) {
    out.str("");
    auto token = login(std::make_shared<StandInBrowser>(idp, Act::Consent));
    ASSERT_TRUE(token) << "round " << round << ": " << token.error().Text();
  }
}

TEST_F(LoginFixture, ForgedCallbackDoesNotEndTheLogin) {
  auto browser = std::make_shared<StandInBrowser>(idp, Act::ForgedThenConsent);
  auto token = login(browser);
  ASSERT_TRUE(token) << token.error().Text();
  EXPECT_EQ(browser->pages,
            (std::vector<std::string>{std::string(kLoginFailedPage), std::string(kLoginSucceededPage)}));
  EXPECT_EQ(out.str(), yellowLine() + std::string(kSuccess));
  ASSERT_EQ(idp.Requests().size(), 1u);
  EXPECT_EQ(idp.Requests()[0].Form("code"), "code-1") << "only the real code is exchanged";
}

TEST_F(LoginFixture, FailedLogins) {
  struct Case {
    const char* name;
    Act act;
    std::chrono::milliseconds wait;
    std::string want;
    std::vector<std::string> pages;
  };
  // The timeout case gets 50 ms because it has to run its limit out; the other two end well before
  // theirs.
  const Case cases[] = {
      {"the user pressed Deny",
       Act::Deny,
       20s,
       "the identity provider refused the login: \"access_denied\" \"the user denied the login\"",
       {std::string(kLoginFailedPage)}},
      {"no callback in time", Act::Nothing, 50ms, "timed out waiting for response from provider", {}},
      {"Ctrl-C during the wait", Act::Interrupt, 20s, "interrupted", {}},
  };
  // The cases share one fixture, so the text and any cache file of one must be cleared before the
  // next.
  for (const auto& c : cases) {
    out.str("");
    std::filesystem::remove_all(home / ".config");
    auto browser = std::make_shared<StandInBrowser>(idp, c.act);
    auto token = login(browser, c.wait);
    ASSERT_FALSE(token) << c.name;
    EXPECT_EQ(token.error().Text(), c.want) << c.name;
    EXPECT_EQ(browser->pages, c.pages) << c.name;
    EXPECT_EQ(out.str(), yellowLine()) << c.name << ": no success line";
    EXPECT_FALSE(Read(env)) << c.name << ": nothing cached";
    EXPECT_EQ(sigintHandler(), SIG_DFL) << c.name << ": SIGINT must be given back";
    EXPECT_EQ(qel::authtest::Connect("127.0.0.1", port), -1) << c.name << ": the callback server must be gone";
  }
  EXPECT_TRUE(idp.Requests().empty()) << "no token request without a code";
}

TEST_F(LoginFixture, BrowserThatCannotStart) {
  auto browser = std::make_shared<StandInBrowser>(idp, Act::FailToStart);
  auto token = login(browser);
  ASSERT_FALSE(token);
  ASSERT_EQ(browser->urls.size(), 1u);
  EXPECT_EQ(token.error().Text(),
            "failed to open browser at URL " + platform::Quote(browser->urls[0]) + ": no browser here");
  EXPECT_EQ(out.str(), yellowLine()) << "the line comes before the attempt to open";
  EXPECT_EQ(sigintHandler(), SIG_DFL);
}

TEST_F(LoginFixture, PortInUseFailsBeforeTheBrowserIsOpened) {
  // Holds the port until the test ends, so the login's own bind must fail. The empty output below
  // shows that binding comes before the printed line.
  qel::authtest::ListeningSocket taken("127.0.0.1", port);
  ASSERT_TRUE(taken.ok());
  auto browser = std::make_shared<StandInBrowser>(idp, Act::Consent);
  auto token = login(browser);
  ASSERT_FALSE(token);
  EXPECT_EQ(
      token.error().Text(),
      fmt::format("failed to start callback server: listen tcp 127.0.0.1:{}: bind: address already in use", port));
  EXPECT_TRUE(browser->urls.empty()) << "nobody may be sent to a sign-in page whose answer cannot arrive";
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(sigintHandler(), SIG_DFL);
}

TEST_F(LoginFixture, CacheThatCannotBeWrittenFailsTheLogin) {
  // Without HOME the cache path cannot be found. Consent and exchange still work, so the error
  // comes from the last step, storing the token.
  env.Unset("HOME");
  auto token = login(std::make_shared<StandInBrowser>(idp, Act::Consent));
  ASSERT_FALSE(token);
  EXPECT_TRUE(token.error().Text().starts_with(
      "failed to write token to file: failed to retrieve credential path and directory: "))
      << token.error().Text();
}

}  // namespace
}  // namespace sdk::auth
