// Many requests at once through one API client with client credentials, against qel-devserver:
// the token source performs one grant, and every request carries the token it obtained.
#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

#include "devserver/server.h"
#include "internal/clients/tamber_secrets/client/secret_service/secret_service_client.h"
#include "platform/os/env.h"
#include "sdk/config/config.h"
#include "sdk/httpclient/httpclient.h"

namespace sdk::httpclient {
namespace {

TEST(ConcurrentRequests, ShareOneClientCredentialsGrant) {
  devserver::Options options;
  // Gives the server one organization, project and app, whose names must match the parameters the
  // callers send below.
  options.seedJson = R"({"organizations":[{"id":"o","name":"O","projects":[{"id":"p","name":"P",
    "apps":[{"name":"web","secrets":[{"name":"K","value":"v"}]}]}]}]})";
  // Several workers let the server handle requests side by side, so callers can really compete for
  // the first token.
  options.workerThreads = 8;
  devserver::Server server(options);
  auto started = server.Start();
  ASSERT_TRUE(started) << started.error().Text();
  auto client = server.GeneratedClient();
  ASSERT_TRUE(client);

  // The configuration sees just this map, so variables or files of the user who runs the test
  // cannot supply other credentials.
  platform::os::MapEnvironment env({"HOME=/nonexistent"});
  sdk::config::Dependencies deps;
  deps.env = &env;
  auto platformConfig = sdk::config::NewYRTConfig(
      {sdk::config::WithAuth(server.AuthUrl(), platform::http::TlsSettings{false, server.CaFile(), ""}),
       sdk::config::WithAPI(server.ApiAddress(), std::nullopt),
       sdk::config::WithClientCredentials(client->id, client->secret)},
      deps);
  ASSERT_TRUE(platformConfig) << platformConfig.error().Text();
  Config settings;
  settings.YRTConfig = std::shared_ptr<const sdk::config::YRTConfig>(std::move(*platformConfig));
  auto runtime = New(settings);
  ASSERT_TRUE(runtime) << runtime.error().Text();
  auto secrets = qel::clients::secret_service::New(*runtime);

  constexpr int kCallers = 24;
  // Sized before the threads start and never resized. Each caller writes only its own element, so
  // no lock is needed.
  std::vector<std::string> failures(kCallers);
  {
    // The jthreads join when this block ends, so failures and the server's request log are read
    // after the last caller has finished.
    std::vector<std::jthread> callers;
    for (int i = 0; i < kCallers; ++i) {
      callers.emplace_back([&, i] {
        auto p = qel::clients::secret_service::NewListAppSecretsParams()
                     .WithLocationOrganizationID("o")
                     .WithLocationProjectID("p")
                     .WithAppName("web");
        auto result = secrets->ListAppSecrets(&p);
        if (!result) failures[i] = result.error().Text();
      });
    }
  }
  for (const auto& f : failures) EXPECT_EQ(f, "");

  int grants = 0;
  int apiCalls = 0;
  // A set keeps distinct values, so a size of 1 after 24 API calls means that they carried the
  // same Authorization header.
  std::set<std::string> bearers;
  for (const auto& r : server.Requests()) {
    if (r.server == "auth") {
      EXPECT_EQ(r.path, "/oauth2/token");
      ++grants;
    } else {
      ++apiCalls;
      bearers.insert(r.Header("Authorization"));
    }
  }
  // Without sharing, callers that find no token yet would each ask for one, and this count could
  // rise up to 24.
  EXPECT_EQ(grants, 1);
  EXPECT_EQ(apiCalls, kCallers);
  EXPECT_EQ(bearers.size(), 1u);
  EXPECT_TRUE(bearers.begin()->starts_with("Bearer ")) << *bearers.begin();
}

}  // namespace
}  // namespace sdk::httpclient
