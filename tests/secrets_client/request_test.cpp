// Requests of every secrets operation as the service receives them, sent through the stack
// that the command table builds (requester header, middleware, OAuth2 layer, pooled transport).

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <thread>

#include "build_info.h"
#include "internal/clients/tamber_secrets/client/secret_service/secret_service_client.h"
#include "internal/command/transport.h"
#include "platform/http/transport.h"
#include "support/recording_server.h"

namespace qel::clients::secret_service {
namespace {

using qel::testing::RecordingServer;
using qel::testing::StubPlatform;

// Goes with the ids that at() sets. Rows that leave an id to the profile write their path out in
// full instead.
const std::string kPre = "/secrets/2022-12-01/organizations/o1/projects/p1";

// Takes any record with the two location fields by value and returns it, so With... calls can be
// chained on the result. The ids differ from the fixture's profile (po, pp), so a path with o1 and
// p1 shows that the record's own values were used.
template <class P>
P at(P p) {
  p.LocationOrganizationID = "o1";
  p.LocationProjectID = "p1";
  return p;
}

// One row of the table: a call to make and the request it has to produce. The name is there to
// tell the rows apart in a failure message.
struct RequestCase {
  const char* name;
  // Takes the client as an argument, so the table can be built without one, and returns just the
  // error, so operations with different success answers fit the same column.
  std::function<platform::Error(ClientService&)> call;
  std::string method;
  // Path and query are the escaped forms: the app name a/b is expected as a%2Fb, and the region
  // "eu west" as eu+west.
  std::string path;
  std::string query;
  std::string body;  // empty: no body and no Content-Type
};

// The error of a call, whatever its success answer.
template <class R>
platform::Error errorOf(const R& result) {
  // A default Error stands for success and tests as false, which the ASSERT_FALSE on each row
  // relies on. error() is read only when there is no success answer.
  return result ? platform::Error() : result.error();
}

// A row's call of op with params.
template <class P, class OK>
std::function<platform::Error(ClientService&)> calling(
    platform::Result<OK> (ClientService::*op)(const P*, const platform::http::openapi::ClientAuthInfoWriter*,
                                              const std::vector<sdk::httpclient::operation::ClientOption>&),
    P params) {
  // The record is captured by value because the one built in the row is gone when the call runs;
  // the operation gets the address of the lambda's own copy. P is deduced from op and from params
  // alike, so pairing an operation with a record of another type does not compile.
  return [op, params](ClientService& c) { return errorOf((c.*op)(&params, nullptr, {})); };
}

// Expected bodies are exact JSON text: keys in alphabetical order, no spaces, and a newline at the
// end. A change in how bodies are encoded therefore shows up in every row that has one.
std::vector<RequestCase> requestCases() {
  return {
      {"list secrets: no region, no query",
       calling(&ClientService::ListAppSecrets, at(NewListAppSecretsParams()).WithAppName("web")), "GET",
       kPre + "/apps/web/secrets", "", ""},
      {"a slash in the app name stays inside its segment",
       calling(&ClientService::ListAppSecrets, at(NewListAppSecretsParams()).WithAppName("a/b")), "GET",
       kPre + "/apps/a%2Fb/secrets", "", ""},
      {"empty organization segment filled from the profile",
       calling(&ClientService::ListApps,
               NewListAppsParams().WithLocationOrganizationID("").WithLocationProjectID("p1")),
       "GET", "/secrets/2022-12-01/organizations/po/projects/p1/apps", "", ""},
      {"no parameter record: default record, both segments from the profile",
       [](ClientService& c) { return errorOf(c.ListApps(nullptr)); }, "GET",
       "/secrets/2022-12-01/organizations/po/projects/pp/apps", "", ""},
      {"region provider present but empty is left out, region sent",
       calling(&ClientService::ListApps,
               at(NewListAppsParams()).WithLocationRegionProvider("").WithLocationRegionRegion("us-east-1")),
       "GET", kPre + "/apps", "location.region.region=us-east-1", ""},
      {"query names in sorted order",
       calling(&ClientService::GetAppSecret, at(NewGetAppSecretParams())
                                                 .WithVersion("3")
                                                 .WithLocationRegionRegion("eu west")
                                                 .WithLocationRegionProvider("aws")
                                                 .WithAppName("web")
                                                 .WithSecretName("DB_URL")),
       "GET", kPre + "/apps/web/secrets/DB_URL",
       "location.region.provider=aws&location.region.region=eu+west&version=3", ""},
      {"version present but empty is left out",
       calling(&ClientService::OpenAppSecret,
               at(NewOpenAppSecretParams()).WithAppName("web").WithSecretName("K").WithVersion("")),
       "GET", kPre + "/apps/web/open/K", "", ""},
      {"create app with a name only: sync_integrations written as null",
       [](ClientService& c) {
         CreateAppBody body;
         body.Name = "web";
         // Rows that fill in a body use a lambda of their own, since the fields are set one by
         // one. The record is a named local because the operation takes its address, and it
         // outlives the call.
         auto p = at(NewCreateAppParams()).WithBody(body);
         return errorOf(c.CreateApp(&p));
       },
       "POST", kPre + "/apps", "", "{\"name\":\"web\",\"sync_integrations\":null}\n"},
      {"create secret: <, > and & sent as they are",
       [](ClientService& c) {
         CreateAppKVSecretBody body;
         body.SecretName = "K";
         body.SecretValue = "<a&b>";
         auto p = at(NewCreateAppKVSecretParams()).WithAppName("web").WithBody(body);
         return errorOf(c.CreateAppKVSecret(&p));
       },
       "POST", kPre + "/apps/web/kv", "", "{\"secret_name\":\"K\",\"secret_value\":\"<a&b>\"}\n"},
      {"update app",
       [](ClientService& c) {
         UpdateAppBody body;
         body.Description = "d";
         // The app name belongs to the path here, /apps/web, and the expected body has no name
         // key, unlike the one for creating an app.
         auto p = at(NewUpdateAppParams()).WithName("web").WithBody(body);
         return errorOf(c.UpdateApp(&p));
       },
       "PATCH", kPre + "/apps/web", "", "{\"description\":\"d\",\"sync_integrations\":null}\n"},
      {"get app", calling(&ClientService::GetApp, at(NewGetAppParams()).WithName("web")), "GET", kPre + "/apps/web", "",
       ""},
      {"delete app", calling(&ClientService::DeleteApp, at(NewDeleteAppParams()).WithName("web")), "DELETE",
       kPre + "/apps/web", "", ""},
      {"delete secret",
       calling(&ClientService::DeleteAppSecret, at(NewDeleteAppSecretParams()).WithAppName("web").WithSecretName("K")),
       "DELETE", kPre + "/apps/web/secrets/K", "", ""},
      {"list secret versions",
       calling(&ClientService::ListAppSecretVersions,
               at(NewListAppSecretVersionsParams()).WithAppName("web").WithSecretName("K")),
       "GET", kPre + "/apps/web/secrets/K/versions", "", ""},
      {"list open secret versions",
       calling(&ClientService::ListOpenAppSecretVersions,
               at(NewListOpenAppSecretVersionsParams()).WithAppName("web").WithSecretName("K")),
       "GET", kPre + "/apps/web/open/K/versions", "", ""},
      {"open secrets", calling(&ClientService::OpenAppSecrets, at(NewOpenAppSecretsParams()).WithAppName("web")), "GET",
       kPre + "/apps/web/open", "", ""},
      {"list sync integrations", calling(&ClientService::ListSyncIntegrations, at(NewListSyncIntegrationsParams())),
       "GET", kPre + "/sync/integrations", "", ""},
      {"get sync integration",
       calling(&ClientService::GetSyncIntegration, at(NewGetSyncIntegrationParams()).WithName("gh")), "GET",
       kPre + "/sync/integrations/gh", "", ""},
      {"delete sync integration",
       calling(&ClientService::DeleteSyncIntegration, at(NewDeleteSyncIntegrationParams()).WithName("gh")), "DELETE",
       kPre + "/sync/integrations/gh", "", ""},
      {"force sync",
       [](ClientService& c) {
         ForceSyncBody body;
         body.AppName = "web";
         // Operation is set through a pointer, unlike the two strings around it, and the constant
         // is expected in the body as the text UPLOAD.
         body.Operation = models::ForceSyncRequestOPERATIONUPLOAD.Pointer();
         body.SyncIntegrationName = "gh";
         auto p = at(NewForceSyncParams()).WithBody(body);
         return errorOf(c.ForceSync(&p));
       },
       "POST", kPre + "/sync/force", "",
       "{\"app_name\":\"web\",\"operation\":\"UPLOAD\",\"sync_integration_name\":\"gh\"}\n"},
      {"put AWS sync integration",
       [](ClientService& c) {
         AwsSmPutSyncIntegrationBody body;
         // One field is set and one key is expected, so nothing left unset may turn up as null, in
         // contrast to sync_integrations in the app bodies.
         body.Name = "aws";
         auto p = at(NewAwsSmPutSyncIntegrationParams()).WithBody(body);
         return errorOf(c.AwsSmPutSyncIntegration(&p));
       },
       "PUT", kPre + "/sync/aws-sm", "", "{\"name\":\"aws\"}\n"},
      {"patch AWS sync integration",
       [](ClientService& c) {
         AwsSmPatchSyncIntegrationBody body;
         // The details are held by pointer and have to be allocated before Region can be written.
         // Of the nested object, just the region key is expected.
         body.AwsSmConnectionDetails = std::make_shared<models::Secrets20221201AwsSmConnectionDetailsRequest>();
         body.AwsSmConnectionDetails->Region = "us";
         auto p = at(NewAwsSmPatchSyncIntegrationParams()).WithName("aws").WithBody(body);
         return errorOf(c.AwsSmPatchSyncIntegration(&p));
       },
       "PATCH", kPre + "/sync/aws-sm/aws", "", "{\"aws_sm_connection_details\":{\"region\":\"us\"}}\n"},
      {"put GitHub sync integration",
       [](ClientService& c) {
         GhRepoPutSyncIntegrationBody body;
         body.GhRepoConnectionDetails = std::make_shared<models::Secrets20221201GhRepoConnectionDetailsRequest>();
         body.GhRepoConnectionDetails->Owner = "me";
         // A put carries the integration's name in the body and its path ends at /sync/gh-repo;
         // the patch below has the name as its last path segment.
         body.Name = "gh";
         auto p = at(NewGhRepoPutSyncIntegrationParams()).WithBody(body);
         return errorOf(c.GhRepoPutSyncIntegration(&p));
       },
       "PUT", kPre + "/sync/gh-repo", "", "{\"gh_repo_connection_details\":{\"owner\":\"me\"},\"name\":\"gh\"}\n"},
      {"patch GitHub sync integration: an empty body is still sent",
       calling(&ClientService::GhRepoPatchSyncIntegration, at(NewGhRepoPatchSyncIntegrationParams()).WithName("gh")),
       "PATCH", kPre + "/sync/gh-repo/gh", "", "{}\n"},
  };
}

// GoogleTest constructs a new fixture for each test, so the recorded requests and the connection
// count start afresh and tests cannot disturb one another.
class SecretsRequests : public ::testing::Test {
 protected:
  SecretsRequests() {
    platform_->address = server_.Address();
    // Chosen to differ from o1 and p1, so the ids in a recorded path tell whether they came from
    // the profile or from the parameter record.
    platform_->profile = {"po", "pp"};
    sdk::httpclient::Config settings;
    settings.YRTConfig = platform_;
    auto built = command::newSecretsClient(settings);
    // A fatal assertion cannot be used in a constructor, so a failed build is recorded here and
    // client_ stays null. That is why each test begins with ASSERT_TRUE(client_).
    EXPECT_TRUE(built) << built.error().Text();
    if (built) client_ = *built;
  }

  // Members are destroyed in reverse order, so the fixture lets go of its client while the server
  // still exists. Keep the server first.
  RecordingServer server_;
  std::shared_ptr<StubPlatform> platform_ = std::make_shared<StubPlatform>();
  std::shared_ptr<ClientService> client_;
};

TEST_F(SecretsRequests, EveryOperationSendsItsMethodPathQueryAndBody) {
  ASSERT_TRUE(client_);
  for (const RequestCase& c : requestCases()) {
    // Without this, a row whose call sent nothing would be compared with the request of the row
    // before it.
    server_.Clear();
    platform::Error err = c.call(*client_);
    ASSERT_FALSE(err) << c.name << ": " << err.Text();
    auto got = server_.Last();
    ASSERT_TRUE(got) << c.name;
    // A mismatch does not end the loop, so one run reports all differing rows, whereas a failed
    // call or a missing request stops the test at that row.
    EXPECT_TRUE(qel::testing::SameRequest(*got, {c.method, c.path, c.query, c.body})) << c.name;
  }
}

TEST_F(SecretsRequests, EveryRequestCarriesAcceptTokenAndRequesterButNoSourceChannel) {
  ASSERT_TRUE(client_);
  auto p = at(NewGetAppParams()).WithName("web");
  ASSERT_TRUE(client_->GetApp(&p));
  auto got = server_.Last();
  ASSERT_TRUE(got);
  // Values gives a list, so comparing it with a one-element vector also catches a header that was
  // sent twice.
  EXPECT_EQ(got->Values("Accept"), std::vector<std::string>{"application/json"});
  // The call passes nothing but the record, so the token has to be added by the stack beneath the
  // client.
  EXPECT_EQ(got->Values("Authorization"), std::vector<std::string>{"Bearer tok"});
  EXPECT_EQ(got->Values("X-Wbn-Requester"), std::vector<std::string>{std::string("cli-") + qel::build::kVersion});
  EXPECT_TRUE(got->Values("X-YRT-Source-Channel").empty());
}

TEST_F(SecretsRequests, TwoRequestsShareOneConnection) {
  ASSERT_TRUE(client_);
  auto p = at(NewGetAppParams()).WithName("web");
  ASSERT_TRUE(client_->GetApp(&p));
  ASSERT_TRUE(client_->GetApp(&p));
  // Checked along with the connections, so that a count of one cannot come from a request that did
  // not arrive.
  EXPECT_EQ(server_.Requests().size(), 2u);
  EXPECT_EQ(server_.Connections(), 1u);
}

TEST_F(SecretsRequests, SendingLeavesTheParameterRecordAsItWas) {
  ASSERT_TRUE(client_);
  // Both ids are empty, so the profile has to supply them for the path. The checks below require
  // that this happens without writing po and pp back into the caller's record.
  auto p = NewListAppsParams().WithLocationOrganizationID("").WithLocationProjectID("");
  ASSERT_TRUE(client_->ListApps(&p));
  EXPECT_EQ(p.LocationOrganizationID, "");
  EXPECT_EQ(p.LocationProjectID, "");
  // Not set in this test: 30 seconds is the value the new record came with, and sending must leave
  // it alone.
  EXPECT_EQ(p.timeout, std::chrono::seconds(30));
}

TEST_F(SecretsRequests, OneClientServesSeveralThreadsAtOnce) {
  ASSERT_TRUE(client_);
  // No more threads than the pool keeps idle connections per host: then every connection is
  // kept for reuse and no thread ever needs a new one after its first call.
  const int kThreads = std::min(4, platform::http::DefaultTransportSettings().maxIdleConnsPerHost);
  constexpr int kCalls = 10;
  // Declared outside the block below, because the threads hold a reference to it and must have
  // ended before it goes away.
  std::atomic<int> failures = 0;
  {
    // The jthread destructors join at the end of this block, so the checks after it see the
    // finished calls of all threads.
    std::vector<std::jthread> threads;
    for (int t = 0; t < kThreads; ++t) {
      // t is copied because the loop goes on changing it while the threads run.
      threads.emplace_back([this, t, &failures, kCalls] {
        for (int i = 0; i < kCalls; ++i) {
          // Each call has its own record; the client is the one object the threads share.
          auto p = at(NewGetAppParams()).WithName("app" + std::to_string(t));
          if (!client_->GetApp(&p)) ++failures;
        }
      });
    }
  }
  EXPECT_EQ(failures.load(), 0);
  auto requests = server_.Requests();
  // With four threads this is 4 * 10 = 40 requests. A smaller idle limit lowers the thread count
  // and the expected total with it.
  ASSERT_EQ(requests.size(), static_cast<std::size_t>(kThreads * kCalls));
  for (const auto& r : requests) {
    EXPECT_EQ(r.Values("X-Wbn-Requester"), std::vector<std::string>{std::string("cli-") + qel::build::kVersion})
        << "one value per request";
  }
  // An upper bound, not an exact count: a thread that starts late may pick up a connection another
  // one has already finished with.
  EXPECT_LE(server_.Connections(), static_cast<std::size_t>(kThreads));
}

}  // namespace
}  // namespace qel::clients::secret_service
