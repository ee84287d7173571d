// The runtime that New builds, exercised through a secrets operation against a recording
// server: scheme and TLS, the layers it installs, and what it leaves alone.

#include <gtest/gtest.h>

#include "internal/clients/tamber_secrets/client/secret_service/secret_service_client.h"
#include "platform/os/env.h"
#include "sdk/httpclient/httpclient.h"
#include "support/recording_server.h"

namespace sdk::httpclient {
namespace {

using qel::clients::secret_service::ClientService;
using qel::testing::RecordingServer;
using qel::testing::StubPlatform;

// Both members stay null when the build fails, so the tests assert on client before they use
// either one.
struct Stack {
  std::shared_ptr<platform::http::openapi::Runtime> runtime;
  std::shared_ptr<ClientService> client;
};

// The caller passes its shared_ptr by value and keeps its own copy, so a test can still change the
// stub after the runtime is built.
Stack stackFor(std::shared_ptr<const sdk::config::YRTConfig> platform, std::string sourceChannel = "") {
  Config settings;
  settings.YRTConfig = std::move(platform);
  settings.SourceChannel = std::move(sourceChannel);
  auto runtime = New(settings);
  // EXPECT instead of ASSERT, because ASSERT returns without a value and cannot be used in a
  // function that returns a Stack. The test goes on after a failure here, so the next line has to
  // leave before the failed result is dereferenced.
  EXPECT_TRUE(runtime) << runtime.error().Text();
  if (!runtime) return {};
  return {*runtime, qel::clients::secret_service::New(*runtime)};
}

// Lists the secrets of app in organization org and project proj; returns the error, if any.
platform::Error listSecrets(ClientService& client, std::string org, std::string proj, std::string app = "web") {
  // A named variable, since the client takes the parameters by pointer.
  auto p = qel::clients::secret_service::NewListAppSecretsParams()
               .WithLocationOrganizationID(std::move(org))
               .WithLocationProjectID(std::move(proj))
               .WithAppName(std::move(app));
  auto result = client.ListAppSecrets(&p);
  // Success becomes an empty Error, which tests as false: EXPECT_FALSE(listSecrets(...)) therefore
  // means that the call succeeded.
  return result ? platform::Error() : result.error();
}

TEST(New, PlainHttpWhenTheApiHasNoTlsSettings) {
  RecordingServer server;
  auto platform = std::make_shared<StubPlatform>();
  platform->address = server.Address();
  Stack s = stackFor(platform);
  ASSERT_TRUE(s.client);
  EXPECT_EQ(s.runtime->Host(), server.Address());
  EXPECT_EQ(s.runtime->BasePath(), "/");
  EXPECT_EQ(s.runtime->Schemes(), std::vector<std::string>{"http"});
  EXPECT_FALSE(listSecrets(*s.client, "o", "p"));
  // The count shows that the request really reached the server, which the scheme and host checks
  // above cannot tell.
  EXPECT_EQ(server.Requests().size(), 1u);
}

TEST(New, HttpsWithTheApiTlsSettings) {
  qel::testing::SelfSignedCert cert;
  qel::testing::TempDir dir;
  // A self-signed certificate is its own root, so the one written here as the CA file is also the
  // one the server is given.
  cert.Write((dir / "ca.pem"));
  RecordingServer server(&cert);
  auto platform = std::make_shared<StubPlatform>();
  platform->address = server.Address();
  // Verification stays on, so the request below can succeed only if caFile is honoured.
  platform->tls = platform::http::TlsSettings{.insecureSkipVerify = false, .caFile = (dir / "ca.pem"), .caDir = {}};
  Stack s = stackFor(platform);
  ASSERT_TRUE(s.client);
  EXPECT_EQ(s.runtime->Schemes(), std::vector<std::string>{"https"});
  platform::Error err = listSecrets(*s.client, "o", "p");
  EXPECT_FALSE(err) << err.Text();
  EXPECT_EQ(server.Requests().size(), 1u) << "verified against the configured roots";
}

TEST(New, LeavesTheCallersRecordAlone) {
  // Left empty, so that variables set on the machine running the tests cannot change the outcome.
  platform::os::MapEnvironment env;
  Config settings;
  settings.HostPath = "HTTPS://127.0.0.1:9";
  settings.ClientID = "id";
  settings.ClientSecret = "secret";
  NewOptions options;
  // Only the address is stored, so env has to outlive the use of options.
  options.deps.env = &env;
  auto runtime = New(settings, options);
  ASSERT_TRUE(runtime) << runtime.error().Text();
  EXPECT_EQ((*runtime)->Host(), "127.0.0.1:9");
  EXPECT_EQ((*runtime)->Schemes(), std::vector<std::string>{"https"});
  // New works out host, scheme and platform for itself; the caller's string keeps its spelling and
  // its YRTConfig pointer stays null.
  EXPECT_EQ(settings.HostPath, "HTTPS://127.0.0.1:9");
  EXPECT_FALSE(settings.YRTConfig);
}

TEST(New, FillsEmptySegmentsWithTheProfileIdsCopiedWhenBuilt) {
  struct Case {
    const char* name;
    // Organization ID first, then project ID.
    sdk::profile::UserProfile profile;
    std::string org, proj, app;
    // The path as the server recorded it, still percent-encoded, which lets a%2Fb be told from
    // a/b.
    std::string want;
  };
  // Each segment is filled on its own, but only from a complete profile: with {"o1", ""} even the
  // organization stays empty, giving "organizations//projects//".
  const Case cases[] = {
      {"both segments empty",
       {"o1", "p1"},
       "",
       "",
       "web",
       "/secrets/2022-12-01/organizations/o1/projects/p1/apps/web/secrets"},
      {"only the project empty",
       {"o1", "p1"},
       "ox",
       "",
       "web",
       "/secrets/2022-12-01/organizations/ox/projects/p1/apps/web/secrets"},
      {"given IDs are kept",
       {"o1", "p1"},
       "ox",
       "px",
       "web",
       "/secrets/2022-12-01/organizations/ox/projects/px/apps/web/secrets"},
      {"a slash in the app name stays escaped",
       {"o1", "p1"},
       "",
       "",
       "a/b",
       "/secrets/2022-12-01/organizations/o1/projects/p1/apps/a%2Fb/secrets"},
      {"profile without project: nothing is filled",
       {"o1", ""},
       "",
       "",
       "web",
       "/secrets/2022-12-01/organizations//projects//apps/web/secrets"},
  };
  RecordingServer server;
  for (const Case& c : cases) {
    auto platform = std::make_shared<StubPlatform>();
    platform->address = server.Address();
    platform->profile = c.profile;
    Stack s = stackFor(platform);
    ASSERT_TRUE(s.client) << c.name;
    // Later changes of the profile do not reach a client that is already built.
    platform->profile = {"changed", "changed"};
    platform::Error err = listSecrets(*s.client, c.org, c.proj, c.app);
    ASSERT_FALSE(err) << c.name << ": " << err.Text();
    // Had the profile been read at request time, the first case would end up under
    // organizations/changed/projects/changed.
    EXPECT_EQ(server.Last()->path, c.want) << c.name;
  }
}

TEST(New, SourceChannelHeaderReplacesAnEarlierOne) {
  RecordingServer server;
  auto platform = std::make_shared<StubPlatform>();
  platform->address = server.Address();
  Stack s = stackFor(platform, "ci");
  ASSERT_TRUE(s.client);
  // Fetched before SetTransport replaces it, and captured by value so that the wrapper can still
  // call it.
  auto inner = s.runtime->Transport();
  s.runtime->SetTransport(std::make_shared<platform::http::RoundTripperFunc>([inner](platform::http::Request& r) {
    // Set outside the built transport, so the header is already there when the inner layers run.
    r.header.Set("X-YRT-Source-Channel", "earlier");
    return inner->RoundTrip(r);
  }));
  ASSERT_FALSE(listSecrets(*s.client, "o", "p"));
  // Values lists every value of the header, so an inner layer that added instead of replacing
  // would show "earlier" as well. The channel "ci" comes first, then a space and the SDK's name
  // and version.
  EXPECT_EQ(server.Last()->Values("X-YRT-Source-Channel"), std::vector<std::string>{"ci yrt-api-sdk/0.23.0"});
}

TEST(New, AuthorizationHeaderOnEveryRequest) {
  struct Case {
    std::string type;
    std::string want;
  };
  // Bearer in any case, or an empty type, gives "Bearer", and "mac" gives "MAC"; the other two
  // types appear as they were given.
  const Case cases[] = {{"bearer", "Bearer tok"}, {"", "Bearer tok"},     {"BEARER", "Bearer tok"},
                        {"mac", "MAC tok"},       {"Basic", "Basic tok"}, {"DPoP", "DPoP tok"}};
  RecordingServer server;
  auto platform = std::make_shared<StubPlatform>();
  platform->address = server.Address();
  Stack s = stackFor(platform);
  ASSERT_TRUE(s.client);
  for (const Case& c : cases) {
    // Changed after the client was built: unlike the profile IDs, the token is read anew for each
    // request.
    platform->token.tokenType = c.type;
    ASSERT_FALSE(listSecrets(*s.client, "o", "p")) << c.type;
    EXPECT_EQ(server.Last()->Values("Authorization"), std::vector<std::string>{c.want}) << c.type;
  }
  // Six cases, six calls. Building the stack must not ask for a token either, or the count would
  // be seven.
  EXPECT_EQ(platform->tokenCalls.load(), static_cast<int>(std::size(cases))) << "asked once per request";
}

TEST(New, TokenFailureFailsTheRequestBeforeItIsSent) {
  RecordingServer server;
  auto platform = std::make_shared<StubPlatform>();
  platform->address = server.Address();
  platform->tokenError = platform::NewError("oauth2: token expired and refresh token is not set");
  Stack s = stackFor(platform);
  ASSERT_TRUE(s.client);
  // The IDs are given explicitly, so the URL expected in the message does not depend on the stub's
  // profile.
  platform::Error err = listSecrets(*s.client, "o1", "p1");
  ASSERT_TRUE(err);
  EXPECT_EQ(err.Text(), "Get \"http://" + server.Address() +
                            "/secrets/2022-12-01/organizations/o1/projects/p1/apps/web/secrets\": "
                            "oauth2: token expired and refresh token is not set");
  // The added method and URL must wrap the original error, not just copy its text, so that callers
  // can still recognise it.
  EXPECT_TRUE(platform::Is(err, platform->tokenError));
  EXPECT_TRUE(server.Requests().empty());
}

}  // namespace
}  // namespace sdk::httpclient
