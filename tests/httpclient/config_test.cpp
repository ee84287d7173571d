// The HTTP client settings record: forwarding to the platform configuration, and building one
// when it has none.

#include <gtest/gtest.h>

#include "platform/http/transport.h"
#include "platform/os/env.h"
#include "sdk/config/config.h"
#include "sdk/httpclient/config.h"
#include "sdk/httpclient/httpclient.h"
#include "support/recording_server.h"

namespace sdk::httpclient {
namespace {

using platform::http::TlsSettings;
using qel::testing::StubPlatform;

TEST(HttpClientConfig, AnswersThePlatformQueriesOfWhatItCarries) {
  auto platform = std::make_shared<StubPlatform>();
  platform->address = "api.test:1";
  platform->tls = TlsSettings{.insecureSkipVerify = true, .caFile = {}, .caDir = {}};
  platform->token.accessToken = "abc";
  auto inner = std::make_shared<Config>();
  inner->YRTConfig = platform;
  Config outer;  // a settings record that carries another one, as the configuration commands use it
  // Queries pass from outer through inner to the stub, so the checks below cover forwarding over
  // two levels.
  outer.YRTConfig = inner;

  EXPECT_EQ(outer.APIAddress(), "api.test:1");
  EXPECT_EQ(outer.APITLSConfig(), platform->tls);
  EXPECT_EQ(outer.Profile(), &platform->profile) << "the live profile, not a copy";
  EXPECT_EQ(outer.SCADAAddress(), "127.0.0.1:2");
  EXPECT_EQ(outer.SCADATLSConfig(), std::nullopt);
  auto token = outer.Token();
  ASSERT_TRUE(token);
  EXPECT_EQ(token->accessToken, "abc");

  // Set after the records were linked, which shows that Token is asked of the platform anew and
  // that its error can still be recognised after both levels.
  platform->tokenError = platform::NewError("no token");
  EXPECT_TRUE(platform::Is(outer.Token().error(), platform->tokenError));
}

TEST(HttpClientConfig, WithoutPlatformConfigurationTheQueriesAreEmpty) {
  Config empty;
  EXPECT_EQ(empty.APIAddress(), "");
  // A caller has to be ready for a null profile when no platform configuration is set.
  EXPECT_EQ(empty.Profile(), nullptr);
  EXPECT_FALSE(empty.Token());
}

// A session that hands out a token and counts how often it was asked.
class CountingSession final : public sdk::auth::Session {
 public:
  int asked = 0;
  platform::Result<platform::oauth2::Token> GetToken(const sdk::auth::SessionContext&,
                                                     const platform::oauth2::Config&) override {
    ++asked;
    return platform::oauth2::Token{"user", "bearer", "refresh", {}};
  }
};

// Stores the bare pointer, so the environment has to outlive the dependencies and whatever reads
// them.
sdk::config::Dependencies depsWith(const platform::os::Environment* env) {
  sdk::config::Dependencies deps;
  deps.env = env;
  return deps;
}

// An empty optional is passed on as it is. Canonicalize treats a transport without TLS settings
// differently from one with default settings, and the table below relies on that.
std::shared_ptr<platform::http::Client> pooledClient(std::optional<TlsSettings> tls) {
  auto transport = platform::http::DefaultPooledTransport();
  transport->SetTls(tls);
  return std::make_shared<platform::http::Client>(platform::http::Client{transport, {}});
}

// The record's own fields (the settings record itself is no aggregate).
struct Fields {
  // The initialisers let a case name only the fields it needs. The order matters as well, because
  // one test fills the fields by position.
  std::string HostPath = {};
  std::string AuthURL = {};
  std::string ClientID = {};
  std::string ClientSecret = {};
  std::shared_ptr<platform::http::Client> Client = {};

  Config config() const {
    Config c;
    c.HostPath = HostPath;
    c.AuthURL = AuthURL;
    c.ClientID = ClientID;
    c.ClientSecret = ClientSecret;
    c.Client = Client;
    return c;
  }
};

struct CanonicalizeCase {
  const char* name;
  Fields given;
  std::vector<std::string> env;
  std::string apiAddress;
  // An empty optional means that the API is reached without TLS, whereas a default TlsSettings
  // means TLS with the usual verification.
  std::optional<TlsSettings> apiTLS;
  std::string clientID;  // of the built configuration's client credentials
  // Tells whether the user session was asked for a token, which happens when no complete client
  // credentials are found.
  bool sessionAsked;
  // The record's own HostPath after the call. It stays empty when the address came from the
  // environment or the default, as only a given value is stored back.
  std::string hostPathAfter;
};

TEST(HttpClientConfig, CanonicalizeBuildsThePlatformConfiguration) {
  const TlsSettings insecure{.insecureSkipVerify = true, .caFile = {}, .caDir = {}};
  const std::vector<std::string> envCreds = {"YRT_CLIENT_ID=eid", "YRT_CLIENT_SECRET=esecret"};
  // The record's own fields win over the environment, one by one: with HostPath "own:2" and
  // YRT_API_ADDRESS=env:1 the address is "own:2", but the client ID, which the record leaves
  // empty, is still "eid". A client ID without a secret does not count as credentials, so the
  // expected ID is then empty.
  const CanonicalizeCase cases[] = {
      {"https prefix in capitals is dropped and stored back",
       Fields{.HostPath = "HTTPS://api.test:8443", .ClientID = "id", .ClientSecret = "secret"},
       {},
       "api.test:8443",
       TlsSettings{},
       "id",
       false,
       "api.test:8443"},
      {"an http prefix stays in the address",
       Fields{.HostPath = "http://api.test:80", .ClientID = "id", .ClientSecret = "secret"},
       {},
       "http://api.test:80",
       TlsSettings{},
       "id",
       false,
       "http://api.test:80"},
      {"only a client ID: no client credentials, the session is asked",
       Fields{.ClientID = "id"},
       {},
       "api.yrt.example:443",
       TlsSettings{},
       "",
       true,
       ""},
      {"TLS settings of the client's pooled transport",
       Fields{.HostPath = "h:1", .ClientID = "id", .ClientSecret = "s", .Client = pooledClient(insecure)},
       {},
       "h:1",
       insecure,
       "id",
       false,
       "h:1"},
      {"a pooled transport without TLS settings: the API without TLS",
       Fields{.HostPath = "h:1", .ClientID = "id", .ClientSecret = "s", .Client = pooledClient(std::nullopt)},
       {},
       "h:1",
       std::nullopt,
       "id",
       false,
       "h:1"},
      {"the environment first, the record's own fields after",
       Fields{.HostPath = "own:2"},
       {"YRT_API_ADDRESS=env:1", envCreds[0], envCreds[1]},
       "own:2",
       TlsSettings{},
       "eid",
       false,
       "own:2"},
      {"the environment alone",
       Fields{},
       {"YRT_API_ADDRESS=env:1", "YRT_API_TLS=disabled", envCreds[0], envCreds[1]},
       "env:1",
       std::nullopt,
       "eid",
       false,
       ""},
  };
  for (const CanonicalizeCase& c : cases) {
    platform::os::MapEnvironment env(c.env);
    auto session = std::make_shared<CountingSession>();
    // The factory ignores its flag and hands out the session made above, so the test can read its
    // counter afterwards.
    sdk::config::Dependencies deps{.env = &env, .now = {}, .newSession = [session](bool) { return session; }};
    Config config = c.given.config();
    platform::Error err = config.Canonicalize(deps);
    // An Error converts to true when there is one, so this asserts success.
    ASSERT_FALSE(err) << c.name << ": " << err.Text();
    ASSERT_TRUE(config.YRTConfig) << c.name;
    EXPECT_EQ(config.APIAddress(), c.apiAddress) << c.name;
    EXPECT_EQ(config.APITLSConfig(), c.apiTLS) << c.name;
    EXPECT_EQ(config.HostPath, c.hostPathAfter) << c.name;
    // Checks only whether the session was asked, since the number of calls is not part of the
    // contract.
    EXPECT_EQ(session->asked > 0, c.sessionAsked) << c.name;
    // The client credentials are not reachable through the interface, so the test needs the
    // concrete type. The pointer is borrowed from config and is valid while config holds it.
    auto* built = dynamic_cast<const sdk::config::yrtConfig*>(config.YRTConfig.get());
    ASSERT_NE(built, nullptr) << c.name;
    EXPECT_EQ(built->clientCredentialsConfig.clientId, c.clientID) << c.name;
  }
}

TEST(HttpClientConfig, CanonicalizeHandsTheTlsSettingsToTheAuthURLToo) {
  // An empty environment, so the settings seen below can only come from the record.
  platform::os::MapEnvironment env;
  const TlsSettings insecure{.insecureSkipVerify = true, .caFile = {}, .caDir = {}};
  Config config =
      Fields{.AuthURL = "https://auth.test", .ClientID = "id", .ClientSecret = "s", .Client = pooledClient(insecure)}
          .config();
  ASSERT_FALSE(config.Canonicalize(depsWith(&env)));
  auto* built = dynamic_cast<const sdk::config::yrtConfig*>(config.YRTConfig.get());
  ASSERT_NE(built, nullptr);
  EXPECT_EQ(built->authURL.String(), "https://auth.test");
  EXPECT_EQ(built->authTLSConfig, insecure);
  // The token address is derived from the auth URL by appending /oauth2/token.
  EXPECT_EQ(built->oauth2Config.endpoint.tokenUrl, "https://auth.test/oauth2/token");
}

TEST(HttpClientConfig, CanonicalizeKeepsAPlatformConfigurationAndIgnoresTheOtherFields) {
  auto platform = std::make_shared<StubPlatform>();
  // Every text field is filled with something that would change the result if it were used.
  Config config = Fields{"https://other:1", "https://auth", "id", "secret", nullptr}.config();
  config.YRTConfig = platform;
  ASSERT_FALSE(config.Canonicalize());
  EXPECT_EQ(config.YRTConfig, platform);
  // The https prefix is still there: HostPath is only normalised when a configuration is built
  // from it.
  EXPECT_EQ(config.HostPath, "https://other:1");
}

TEST(HttpClientConfig, FailuresToBuildTheConfigurationAreWrapped) {
  platform::os::MapEnvironment env({"YRT_API_TLS=bogus"});
  const std::string cause =
      "failed to apply configuration option: failed to configure TLS based on environment variable YRT_API_TLS: "
      "invalid TLS setting value: \"bogus\"";
  // Complete credentials are given, so the bad TLS value is what makes the construction fail.
  Config config = Fields{.ClientID = "id", .ClientSecret = "secret"}.config();
  platform::Error err = config.Canonicalize(depsWith(&env));
  EXPECT_EQ(err.Text(), "failed to construct YRT config: " + cause);
  // A failed call leaves the record without a platform configuration instead of a half-built one.
  EXPECT_FALSE(config.YRTConfig);

  auto runtime = New(Fields{.ClientID = "id", .ClientSecret = "secret"}.config(), {.deps = depsWith(&env)});
  ASSERT_FALSE(runtime);
  EXPECT_EQ(runtime.error().Text(), "invalid config: failed to construct YRT config: " + cause);
  // Each layer adds one prefix and keeps what it wrapped. The first Cause drops "invalid config:
  // ", the second drops "failed to construct YRT config: ", which leaves the original text.
  EXPECT_EQ(runtime.error().Cause().Cause().Text(), cause);
}

}  // namespace
}  // namespace sdk::httpclient
