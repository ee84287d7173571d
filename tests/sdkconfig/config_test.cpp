/*
 * Checks how NewYRTConfig turns a list of options into a validated configuration, and which error
 * comes out when a step fails. Most tests go through Build, which supplies a map as the
 * environment and a factory of fake sessions, so a test can read both the resulting settings and
 * whether a session was asked. The expected sequence is options in list order, then validation,
 * then one session request unless client credentials are set. The closing tests call validate and
 * tlsConfigForSetting directly. Log output is process-wide state that a build can change.
 */
#include <gtest/gtest.h>

#include <iostream>

#include "platform/log/log.h"
#include "platform/strings.h"
#include "sdk/config/config.h"
#include "support/text_match.h"

namespace sdk::config {
namespace {

using platform::http::TlsSettings;
using platform::oauth2::Token;

// A session that hands out a fixed answer and remembers how it was made and asked.
struct FakeSession final : auth::Session {
  FakeSession(bool noBrowser, platform::Result<Token> fixed) : noBrowserLogin(noBrowser), answer(std::move(fixed)) {}
  // Counts each call and keeps a copy of the last config it was given, which lets a test tell a
  // session that was made from one that was asked.
  platform::Result<Token> GetToken(const auth::SessionContext&, const platform::oauth2::Config& config) override {
    ++calls;
    asked = config;
    return answer;
  }
  bool noBrowserLogin;
  platform::Result<Token> answer;
  int calls = 0;
  platform::oauth2::Config asked;
};

// Holds the inputs of one build and the sessions made during it. Environment and sessions persist
// between runs of the same object, so a case that must start clean needs its own Build.
struct Build {
  platform::os::MapEnvironment env{{"HOME=/nonexistent"}};
  // Copied into a session when that session is made, so a test has to replace it before Run. The
  // default lets builds without client credentials finish.
  platform::Result<Token> sessionAnswer = Token{"a.b.c", "", "refresh", {}};
  std::vector<std::shared_ptr<FakeSession>> sessions;

  platform::Result<std::unique_ptr<YRTConfig>> Run(std::vector<Option> options) {
    Dependencies deps;
    deps.env = &env;
    deps.newSession = [this](bool noBrowser) {
      sessions.push_back(std::make_shared<FakeSession>(noBrowser, sessionAnswer));
      return sessions.back();
    };
    return NewYRTConfig(std::move(options), deps);
  }
  // Builds from the environment with entries ("NAME=value") added to it.
  platform::Result<std::unique_ptr<YRTConfig>> RunFromEnv(const std::vector<std::string>& entries) {
    for (const auto& e : entries) {
      // Splits at the first '=', so a value may hold further ones. "YRT_CLIENT_ID=" gives eq = 13
      // and an empty value: the variable is then set but empty, which is not the same as missing.
      // An entry has to contain an '='.
      auto eq = e.find('=');
      env.Set(e.substr(0, eq), e.substr(eq + 1));
    }
    return Run({FromEnv()});
  }
  // The session the build asked, if any.
  int SessionCalls() const {
    int n = 0;
    for (const auto& s : sessions) n += s->calls;
    return n;
  }
};

// Reaches the fields that the public interface doesn't show. The pointer must not be null, so
// callers assert success first; a wrong type would throw std::bad_cast.
const yrtConfig& impl(const std::unique_ptr<YRTConfig>& c) { return dynamic_cast<const yrtConfig&>(*c); }

TEST(NewYRTConfig, Defaults) {
  Build b;
  auto c = b.Run({WithClientCredentials("id", "secret")});
  ASSERT_TRUE(c) << c.error().Text();
  const yrtConfig& y = impl(*c);
  EXPECT_EQ((*c)->APIAddress(), "api.yrt.example:443");
  EXPECT_EQ((*c)->SCADAAddress(), "scada.yrt.example:7224");
  EXPECT_EQ((*c)->PortalURL().String(), "https://portal.yrt.example");
  // An engaged TlsSettings with empty fields means TLS with its defaults; std::nullopt would mean
  // no TLS at all.
  EXPECT_EQ((*c)->APITLSConfig(), TlsSettings{});
  EXPECT_EQ((*c)->SCADATLSConfig(), TlsSettings{});
  EXPECT_EQ(y.authURL.String(), "https://auth.yrt.example");
  EXPECT_EQ(y.authTLSConfig, TlsSettings{});
  EXPECT_EQ(y.oauth2Config.clientId, "3f1e2d4c-5b6a-4978-8a9b-0c1d2e3f4a5b");
  EXPECT_EQ(y.oauth2Config.clientSecret, "");
  EXPECT_EQ(y.oauth2Config.endpoint.authUrl, "https://auth.yrt.example/oauth2/auth");
  EXPECT_EQ(y.oauth2Config.endpoint.tokenUrl, "https://auth.yrt.example/oauth2/token");
  EXPECT_EQ(y.oauth2Config.redirectUrl, "http://localhost:8443/oidc/callback");
  EXPECT_EQ(y.oauth2Config.scopes, (std::vector<std::string>{"openid", "offline_access"}));
  EXPECT_EQ(y.clientCredentialsConfig.endpointParams,
            (platform::http::Values{{"audience", {"https://api.yrt.example"}}}));
  EXPECT_EQ(y.clientCredentialsConfig.tokenUrl, "https://auth.yrt.example/oauth2/token");
  EXPECT_EQ((*c)->Profile()->OrganizationID, "");
  EXPECT_EQ(b.SessionCalls(), 0) << "client credentials must not ask the session";
}

TEST(NewYRTConfig, FromEnvVariables) {
  struct Case {
    const char* name;
    std::vector<std::string> env;
    std::function<void(const yrtConfig&)> check;
    // False only where both client ID and secret are given, since a complete pair replaces the
    // user login.
    bool sessionAsked;
  };
  const TlsSettings insecure{true, "", ""};
  const Case cases[] = {
      {"client credentials",
       {"YRT_CLIENT_ID=id", "YRT_CLIENT_SECRET=sec"},
       [](const yrtConfig& y) {
         EXPECT_EQ(y.clientCredentialsConfig.clientId, "id");
         EXPECT_EQ(y.clientCredentialsConfig.clientSecret, "sec");
       },
       false},
      {"only the client ID is not taken",
       {"YRT_CLIENT_ID=id"},
       [](const yrtConfig& y) { EXPECT_EQ(y.clientCredentialsConfig.clientId, ""); },
       true},
      {"auth URL",
       {"YRT_AUTH_URL=https://idp.test:9000"},
       [](const yrtConfig& y) {
         EXPECT_EQ(y.authURL.host, "idp.test:9000");
         EXPECT_EQ(y.oauth2Config.endpoint.authUrl, "https://idp.test:9000/oauth2/auth");
         EXPECT_EQ(y.oauth2Config.endpoint.tokenUrl, "https://idp.test:9000/oauth2/token");
         EXPECT_EQ(y.authTLSConfig, TlsSettings{});
       },
       true},
      {"auth URL with trailing slash",
       {"YRT_AUTH_URL=https://idp.test/"},
       [](const yrtConfig& y) { EXPECT_EQ(y.oauth2Config.endpoint.tokenUrl, "https://idp.test//oauth2/token"); },
       true},
      {"upper-case scheme passes",
       {"YRT_AUTH_URL=HTTPS://idp.test"},
       [](const yrtConfig& y) { EXPECT_EQ(y.authURL.scheme, "https"); },
       true},
      {"OAuth client ID",
       {"YRT_OAUTH_CLIENT_ID=abc"},
       [](const yrtConfig& y) { EXPECT_EQ(y.oauth2Config.clientId, "abc"); },
       true},
      {"portal URL",
       {"YRT_PORTAL_URL=https://portal.test/x"},
       [](const yrtConfig& y) { EXPECT_EQ(y.portalURL.String(), "https://portal.test/x"); },
       true},
      {"API address",
       {"YRT_API_ADDRESS=api.test:8080"},
       [](const yrtConfig& y) { EXPECT_EQ(y.apiAddress, "api.test:8080"); },
       true},
      {"API host drops https://",
       {"YRT_API_ADDRESS=ignored:1", "YRT_API_HOST=https://api.test:1"},
       [](const yrtConfig& y) { EXPECT_EQ(y.apiAddress, "api.test:1"); },
       true},
      {"API host drops HTTPS://",
       {"YRT_API_HOST=HTTPS://api.test:1"},
       [](const yrtConfig& y) { EXPECT_EQ(y.apiAddress, "api.test:1"); },
       true},
      {"API host keeps http://",
       {"YRT_API_HOST=http://api.test:1"},
       [](const yrtConfig& y) { EXPECT_EQ(y.apiAddress, "http://api.test:1"); },
       true},
      {"API TLS disabled",
       {"YRT_API_TLS=disabled"},
       [](const yrtConfig& y) { EXPECT_EQ(y.apiTLSConfig, std::nullopt); },
       true},
      {"API TLS insecure",
       {"YRT_API_TLS=insecure"},
       [&](const yrtConfig& y) { EXPECT_EQ(y.apiTLSConfig, insecure); },
       true},
      {"auth TLS after auth URL",
       {"YRT_AUTH_URL=https://idp.test", "YRT_AUTH_TLS=insecure"},
       [&](const yrtConfig& y) { EXPECT_EQ(y.authTLSConfig, insecure); },
       true},
      {"SCADA address and TLS",
       {"YRT_SCADA_ADDRESS=scada.test:1", "YRT_SCADA_TLS=disabled"},
       [](const yrtConfig& y) {
         EXPECT_EQ(y.scadaAddress, "scada.test:1");
         EXPECT_EQ(y.scadaTLSConfig, std::nullopt);
       },
       true},
      {"profile from both IDs",
       {"YRT_ORGANIZATION_ID=org", "YRT_PROJECT_ID=proj"},
       [](const yrtConfig& y) {
         EXPECT_EQ(y.profile->OrganizationID, "org");
         EXPECT_EQ(y.profile->ProjectID, "proj");
       },
       true},
      {"one ID leaves the profile empty",
       {"YRT_ORGANIZATION_ID=org"},
       [](const yrtConfig& y) { EXPECT_EQ(y.profile->OrganizationID, ""); },
       true},
  };
  for (const auto& c : cases) {
    // A new Build for each row, because RunFromEnv only adds variables; a shared one would carry
    // them into later rows.
    Build b;
    auto built = b.RunFromEnv(c.env);
    ASSERT_TRUE(built) << c.name << ": " << built.error().Text();
    c.check(impl(*built));
    EXPECT_EQ(b.SessionCalls(), c.sessionAsked ? 1 : 0) << c.name;
  }
}

// The prefix of each text shows the stage that failed: "failed to apply configuration option" for
// an option, "the configuration is not valid" for the check after all options ran. Failures to
// parse a variable also name that variable.
TEST(NewYRTConfig, FailuresCarryTheirWholeChain) {
  struct Case {
    const char* name;
    std::vector<std::string> env;
    std::string want;   // a prefix when it ends in "…"
    bool sessionAsked;  // an invalid configuration asks none
  };
  const Case cases[] = {
      {"TLS values are case-sensitive",
       {"YRT_API_TLS=Disabled"},
       "failed to apply configuration option: failed to configure TLS based on environment variable YRT_API_TLS: "
       "invalid TLS setting value: \"Disabled\"",
       false},
      {"empty TLS value",
       {"YRT_SCADA_TLS="},
       "failed to apply configuration option: failed to configure TLS based on environment variable YRT_SCADA_TLS: "
       "invalid TLS setting value: \"\"",
       false},
      {"unparsable auth URL",
       {"YRT_AUTH_URL=https://idp.test:port"},
       "failed to apply configuration option: failed to parse environment variable YRT_AUTH_URL: failed to parse "
       "auth URL: …",
       false},
      {"unparsable portal URL",
       {"YRT_PORTAL_URL=%zz"},
       "failed to apply configuration option: failed to parse environment variable YRT_PORTAL_URL: failed to parse "
       "portal URL: …",
       false},
      {"bare word as auth URL",
       {"YRT_AUTH_URL=word"},
       "the configuration is not valid: the auth URL has to be non-empty",
       false},
      {"plain HTTP auth URL",
       {"YRT_AUTH_URL=http://idp.test"},
       "the configuration is not valid: the auth URL has to use https at its scheme",
       false},
      {"empty client ID with a secret",
       {"YRT_CLIENT_ID=", "YRT_CLIENT_SECRET=sec"},
       "the configuration is not valid: both client ID and secret must be provided",
       false},
      {"profile with one empty ID",
       {"YRT_ORGANIZATION_ID=", "YRT_PROJECT_ID=p"},
       "the configuration is not valid: when setting a user profile, both organization ID and project ID must be "
       "provided",
       false},
      {"no OAuth client ID",
       {"YRT_OAUTH_CLIENT_ID="},
       "the configuration is not valid: either client credentials or oauth2 client ID must be provided",
       false},
      {"empty API address",
       {"YRT_API_ADDRESS="},
       "the configuration is not valid: the API address has to be non-empty",
       false},
      {"empty SCADA address",
       {"YRT_SCADA_ADDRESS="},
       "the configuration is not valid: the SCADA address has to be non-empty",
       false},
      {"portal URL without host",
       {"YRT_PORTAL_URL=https://"},
       "the configuration is not valid: the portal URL has to be non-empty",
       false},
  };
  for (const auto& c : cases) {
    Build b;
    auto built = b.RunFromEnv(c.env);
    ASSERT_FALSE(built) << c.name;
    const std::string& got = built.error().Text();
    EXPECT_TRUE(qel::testing::MatchesText(got, c.want)) << c.name;
    // Validation has to come before the login; otherwise a user could go through one for a
    // configuration that is then refused.
    EXPECT_EQ(b.SessionCalls(), c.sessionAsked ? 1 : 0) << c.name << ": an invalid configuration asks no session";
  }
}

TEST(NewYRTConfig, SessionFailureIsWrappedAndKeptInTheChain) {
  Build b;
  b.sessionAnswer = platform::Fail(auth::ErrorNoLocalCredsFound);
  auto built = b.Run({WithLoggingSuppressed(), WithBrowserLoginDisabled(), FromEnv()});
  ASSERT_FALSE(built);
  EXPECT_EQ(built.error().Text(),
            "failed to find existing session or set up new: there were no credentials found present on the machine");
  // The text alone would also match if the cause had been flattened into a string; Is needs the
  // error itself in the chain.
  EXPECT_TRUE(platform::Is(built.error(), auth::ErrorNoLocalCredsFound));
}

// The builder first makes a session that permits browser login, and the option leads to a second
// one that forbids it. Only the second may be asked.
TEST(NewYRTConfig, BrowserLoginDisabledReplacesTheSession) {
  Build b;
  ASSERT_TRUE(b.Run({WithBrowserLoginDisabled()}));
  ASSERT_EQ(b.sessions.size(), 2u);
  EXPECT_FALSE(b.sessions[0]->noBrowserLogin);
  EXPECT_EQ(b.sessions[0]->calls, 0);
  EXPECT_TRUE(b.sessions[1]->noBrowserLogin);
  EXPECT_EQ(b.sessions[1]->calls, 1);

  Build allowed;
  ASSERT_TRUE(allowed.Run({}));
  ASSERT_EQ(allowed.sessions.size(), 1u);
  EXPECT_FALSE(allowed.sessions[0]->noBrowserLogin);
  EXPECT_EQ(allowed.sessions[0]->calls, 1);
}

TEST(NewYRTConfig, SessionIsAskedWithTheOAuth2Settings) {
  Build b;
  ASSERT_TRUE(b.Run({WithAuth("https://idp.test", std::nullopt), WithOAuth2ClientID("my-client")}));
  ASSERT_EQ(b.sessions.size(), 1u);
  EXPECT_EQ(b.sessions[0]->asked.clientId, "my-client");
  EXPECT_EQ(b.sessions[0]->asked.endpoint.authUrl, "https://idp.test/oauth2/auth");
  EXPECT_EQ(b.sessions[0]->asked.redirectUrl, "http://localhost:8443/oidc/callback");
}

TEST(NewYRTConfig, OptionsApplyInOrderAndTheFirstFailureEndsTheBuild) {
  Build b;
  std::vector<std::string> applied;
  // Makes an option that notes its name and returns a chosen error, where an empty error means
  // success. name and result are copied because they end with this call, while applied outlives
  // the build and is held by reference.
  auto record = [&](std::string name, platform::Error result) -> Option {
    return [&applied, name, result](yrtConfig&) {
      applied.push_back(name);
      return result;
    };
  };
  auto built = b.Run({record("one", {}), record("two", platform::NewError("boom")), record("three", {})});
  ASSERT_FALSE(built);
  EXPECT_EQ(built.error().Text(), "failed to apply configuration option: boom");
  EXPECT_EQ(applied, (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(b.SessionCalls(), 0);
}

TEST(NewYRTConfig, ExplicitOptions) {
  Build b;
  const TlsSettings custom{false, "/ca.pem", ""};
  auto built = b.Run({WithAuth("https://idp.test:1", custom), WithAPI("api.test:2", std::nullopt),
                      WithPortalURL("https://portal.test"), WithClientCredentials("id", "sec")});
  ASSERT_TRUE(built) << built.error().Text();
  const yrtConfig& y = impl(*built);
  EXPECT_EQ(y.authTLSConfig, custom);
  EXPECT_EQ((*built)->APIAddress(), "api.test:2");
  EXPECT_EQ((*built)->APITLSConfig(), std::nullopt) << "no TLS settings given means plain HTTP";
  EXPECT_EQ((*built)->PortalURL().host, "portal.test");
  EXPECT_EQ(y.clientCredentialsConfig.tokenUrl, "https://idp.test:1/oauth2/token");

  // The same parse failure through an explicit option lacks the part naming an environment
  // variable, which only the FromEnv path adds.
  Build parse;
  auto bad = parse.Run({WithAuth("https://idp.test:port", std::nullopt)});
  ASSERT_FALSE(bad);
  EXPECT_TRUE(bad.error().Text().starts_with("failed to apply configuration option: failed to parse auth URL: "));
}

// The two token URLs are derived differently. For client credentials the path of the auth URL is
// replaced, so "/tenant/x" is dropped; for the OAuth2 endpoint the suffix is appended, so it
// stays. Unifying them would change one of the two.
TEST(NewYRTConfig, ClientCredentialsTokenURLReplacesThePath) {
  Build b;
  auto built = b.Run({WithAuth("https://idp.test:9443/tenant/x", std::nullopt), WithClientCredentials("id", "s")});
  ASSERT_TRUE(built);
  EXPECT_EQ(impl(*built).clientCredentialsConfig.tokenUrl, "https://idp.test:9443/oauth2/token");
  EXPECT_EQ(impl(*built).oauth2Config.endpoint.tokenUrl, "https://idp.test:9443/tenant/x/oauth2/token");
}

TEST(NewYRTConfig, ProfileIsLiveAndTlsSettingsAreCopies) {
  Build b;
  auto built = b.Run({WithClientCredentials("id", "s")});
  ASSERT_TRUE(built);
  (*built)->Profile()->OrganizationID = "changed";
  // Profile() hands out the configuration's own object, so a write through one call shows in the
  // next.
  EXPECT_EQ((*built)->Profile()->OrganizationID, "changed");
  // This is a copy, so the write below must not reach the configuration. The default is engaged,
  // which makes the arrow access valid.
  auto tls = (*built)->APITLSConfig();
  tls->insecureSkipVerify = true;
  EXPECT_FALSE((*built)->APITLSConfig()->insecureSkipVerify);
}

TEST(NewYRTConfig, LoggingIsSuppressedOnlyByASuccessfulOptionList) {
  // The output is shared by the whole process, and an earlier test may have left it suppressed, so
  // start from a known state.
  platform::log::SetOutput(&std::cerr);
  Build failing;
  // The suppressing option comes first and succeeds, but the last option fails, so the suppression
  // must not be in force afterwards.
  ASSERT_FALSE(failing.Run({WithLoggingSuppressed(), FromEnv(), [](yrtConfig&) { return platform::NewError("x"); }}));
  EXPECT_FALSE(platform::log::Discarding()) << "a failed option must leave the log as it was";

  Build b;
  ASSERT_TRUE(b.Run({WithLoggingSuppressed(), WithClientCredentials("id", "s")}));
  EXPECT_TRUE(platform::log::Discarding());
  platform::log::SetOutput(&std::cerr);
}

// Each row breaks the same valid configuration and expects the text of the first rule that fails,
// without the prefix that NewYRTConfig adds.
TEST(Validate, EachRuleInOrder) {
  struct Case {
    const char* name;
    std::function<void(yrtConfig&)> breakIt;
    std::string want;
  };
  const Case cases[] = {
      {"secret without ID", [](yrtConfig& y) { y.clientCredentialsConfig.clientSecret = "s"; },
       "both client ID and secret must be provided"},
      {"ID without secret wins over later rules",
       [](yrtConfig& y) {
         // Breaks two rules at once: the credentials rule is checked before the API address rule,
         // so its text is returned.
         y.clientCredentialsConfig.clientId = "i";
         y.apiAddress = "";
       },
       "both client ID and secret must be provided"},
      {"no client at all", [](yrtConfig& y) { y.oauth2Config.clientId = ""; },
       "either client credentials or oauth2 client ID must be provided"},
      {"half a profile", [](yrtConfig& y) { y.profile->ProjectID = "p"; },
       "when setting a user profile, both organization ID and project ID must be provided"},
      {"auth URL without host", [](yrtConfig& y) { y.authURL.host = ""; }, "the auth URL has to be non-empty"},
      {"auth URL not https", [](yrtConfig& y) { y.authURL.scheme = "http"; },
       "the auth URL has to use https at its scheme"},
      {"portal without host", [](yrtConfig& y) { y.portalURL.host = ""; }, "the portal URL has to be non-empty"},
      {"no API address", [](yrtConfig& y) { y.apiAddress = ""; }, "the API address has to be non-empty"},
      {"no SCADA address", [](yrtConfig& y) { y.scadaAddress = ""; }, "the SCADA address has to be non-empty"},
  };
  for (const auto& c : cases) {
    yrtConfig y;
    y.oauth2Config.clientId = "client";
    // Must not be null, since one row writes through it. Two empty IDs count as no profile and
    // pass.
    y.profile = std::make_shared<profile::UserProfile>();
    y.authURL.scheme = "https";
    y.authURL.host = "idp.test";
    y.portalURL.scheme = "https";
    y.portalURL.host = "portal.test";
    y.apiAddress = "api:443";
    y.scadaAddress = "scada:7224";
    // validate returns an error that tests false when nothing is wrong. Without this check a
    // broken baseline could yield the expected text by itself.
    ASSERT_FALSE(validate(y)) << "the baseline must be valid";
    c.breakIt(y);
    EXPECT_EQ(validate(y).Text(), c.want) << c.name;
  }
}

// The result has two layers: the outer one tells whether the setting was recognised, the inner
// optional whether TLS is used. "disabled" is therefore a success that holds std::nullopt.
TEST(TlsConfigForSetting, Values) {
  auto disabled = tlsConfigForSetting("disabled");
  ASSERT_TRUE(disabled);
  EXPECT_EQ(*disabled, std::nullopt);
  auto insecure = tlsConfigForSetting("insecure");
  ASSERT_TRUE(insecure && *insecure);
  EXPECT_TRUE((*insecure)->insecureSkipVerify);
  // Matching is exact: no case folding, no trimming of the trailing space, and no default for an
  // empty string.
  for (const std::string bad : {"", "Disabled", "INSECURE", "default", "disabled ", "tab\there"}) {
    auto got = tlsConfigForSetting(bad);
    ASSERT_FALSE(got) << bad;
    EXPECT_EQ(got.error().Text(), "invalid TLS setting value: " + platform::Quote(bad));
  }
  // Spelled out by hand, because the loop builds its expected text with Quote itself; a tab has to
  // appear as backslash and t.
  EXPECT_EQ(tlsConfigForSetting("tab\there").error().Text(), "invalid TLS setting value: \"tab\\there\"");
}

}  // namespace
}  // namespace sdk::config
