/*
 * Sends requests to the secrets HTTP API of a running server and checks statuses and JSON replies,
 * from creating an app to syncing it. Each test gets its own server with the same seed, and the
 * requests early in a test build the state that its later ones look at, so their order matters.
 * Time comes from the fixture's clock, which moves here only through Advance, so timestamps can be
 * compared as exact text. Some replies are compared as whole bodies, where member order counts
 * too, others field by field after parsing.
 */
#include <gtest/gtest.h>

#include "fixture.h"

namespace devserver::testing {
namespace {

// Two organizations are needed to ask for a project under the wrong owner: proj-1 exists, but only
// below org-1. No apps are seeded, so a test creates those it uses.
constexpr const char* kSeed = R"({"organizations":[
  {"id":"org-1","name":"first","projects":[{"id":"proj-1","name":"p1"}]},
  {"id":"org-2","name":"second","projects":[{"id":"proj-2","name":"p2"}]}]})";

class SecretsServiceTest : public ServerTest {
 protected:
  // Runs before every test on a new fixture object, so apps and secrets of one test are not there
  // in the next.
  void SetUp() override {
    StartServerWith([](Options& o) { o.seedJson = kSeed; });
  }
  // The ids must match the first entry of kSeed, or every request built on this path would answer
  // 404.
  std::string base = "/secrets/2022-12-01/organizations/org-1/projects/proj-1";
};

// A piece of a JSON object, not a whole one: it is spliced between other members of an expected
// body, so it has no outer braces or commas.
constexpr const char* kLocation =
    R"("location":{"organization_id":"org-1","project_id":"proj-1","region":{"provider":"aws","region":"us-east-1"}})";
// The identity expected as both creator and updater of what the tests write.
constexpr const char* kCi = R"({"name":"ci","type":"TYPE_SERVICE"})";

TEST_F(SecretsServiceTest, AppLifecycleWithRecordsAsTheServiceWritesThem) {
  // A null list is accepted and comes back as an empty array, not as null.
  auto created = Api("POST", base + "/apps", R"({"name":"web","description":"the site","sync_integrations":null})");
  ASSERT_EQ(created->status, 200) << created->body;
  // Comparing the whole body also fixes the member order and rules out extra members. Both times
  // are equal because the clock has not moved yet.
  EXPECT_EQ(created->body,
            std::string(R"({"app":{"created_at":"2023-05-01T10:20:30.000Z","created_by":)") + kCi +
                R"(,"description":"the site",)" + kLocation +
                R"(,"name":"web","sync_integrations":[],"updated_at":"2023-05-01T10:20:30.000Z","updated_by":)" + kCi +
                "}}");

  // A taken name is refused with HTTP 409, and the body carries gRPC code 6, ALREADY_EXISTS.
  auto duplicate = Api("POST", base + "/apps", R"({"name":"web"})");
  EXPECT_EQ(duplicate->status, 409);
  EXPECT_EQ(RpcCode(duplicate->body), 6);

  // A step with a fraction shows that milliseconds are kept: 10:20:30.000 plus 1500 ms gives
  // 10:20:31.500. Only updated_at may move.
  clock.Advance(std::chrono::milliseconds(1500));
  auto updated = Api("PATCH", base + "/apps/web", R"({"description":"new"})");
  ASSERT_EQ(updated->status, 200) << updated->body;
  // The patterns below contain no white space between members, so they match only the compact
  // form.
  auto app = ParseJson(updated->body).Find("app")->Serialize(false);
  EXPECT_NE(app.find(R"("created_at":"2023-05-01T10:20:30.000Z")"), std::string::npos) << app;
  EXPECT_NE(app.find(R"("updated_at":"2023-05-01T10:20:31.500Z")"), std::string::npos) << app;
  EXPECT_NE(app.find(R"("description":"new")"), std::string::npos) << app;

  // Created after web but expected first in the list, which shows that apps are ordered by name
  // and not by creation.
  ASSERT_EQ(Api("POST", base + "/apps", R"({"name":"api"})")->status, 200);
  auto listed = ParseJson(Api("GET", base + "/apps")->body);
  ASSERT_EQ(listed.Find("apps")->Items().size(), 2u);
  EXPECT_EQ(listed.Find("apps")->Items()[0].Find("name")->Text(), "api");

  EXPECT_EQ(Api("DELETE", base + "/apps/web")->body, "{}");
  EXPECT_EQ(Api("GET", base + "/apps/web")->status, 404);
  EXPECT_EQ(Api("GET", base + "/apps/api")->status, 200);
}

TEST_F(SecretsServiceTest, CreatingAnExistingSecretAddsAVersion) {
  ASSERT_EQ(Api("POST", base + "/apps", R"({"name":"web"})")->status, 200);
  auto first = Api("POST", base + "/apps/web/kv", R"({"secret_name":"DB_URL","secret_value":"pg://one"})");
  ASSERT_EQ(first->status, 200) << first->body;
  // The reply describes the new version but does not echo the secret's value. Version numbers are
  // strings.
  EXPECT_EQ(
      first->body,
      std::string(R"({"secret":{"created_at":"2023-05-01T10:20:30.000Z","created_by":)") + kCi +
          R"(,"latest_version":"1","name":"DB_URL","version":{"created_at":"2023-05-01T10:20:30.000Z","created_by":)" +
          kCi + R"(,"type":"kv","version":"1"}}})");
  // Puts the two versions one second apart, so the checks below can tell the secret's own creation
  // time (30.000) from that of version 2 (31.000).
  clock.Advance(std::chrono::seconds(1));
  auto second = Api("POST", base + "/apps/web/kv", R"({"secret_name":"DB_URL","secret_value":"pg://two"})");
  EXPECT_EQ(ParseJson(second->body).Find("secret")->Find("latest_version")->Text(), "2");
  ASSERT_EQ(Api("POST", base + "/apps/web/kv", R"({"secret_name":"PORT","secret_value":"8080"})")->status, 200);

  // Without a version parameter the latest version is returned.
  auto got = ParseJson(Api("GET", base + "/apps/web/secrets/DB_URL")->body);
  EXPECT_EQ(got.Find("secret")->Find("version")->Find("version")->Text(), "2");
  EXPECT_EQ(got.Find("secret")->Find("version")->Find("value"), nullptr) << "values only in the open views";

  auto oldOpen = ParseJson(Api("GET", base + "/apps/web/open/DB_URL?version=1")->body);
  EXPECT_EQ(oldOpen.Find("secret")->Find("version")->Find("value")->Text(), "pg://one");
  EXPECT_EQ(oldOpen.Find("secret")->Find("created_at")->Text(), "2023-05-01T10:20:30.000Z");

  // The open list gives one entry per secret with its latest value, so three writes to two names
  // yield two entries.
  auto all = ParseJson(Api("GET", base + "/apps/web/open")->body).Find("secrets")->Items();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].Find("name")->Text(), "DB_URL");
  EXPECT_EQ(all[0].Find("version")->Find("value")->Text(), "pg://two");
  EXPECT_EQ(all[0].Find("version")->Find("created_at")->Text(), "2023-05-01T10:20:31.000Z");
  EXPECT_EQ(all[1].Find("version")->Find("value")->Text(), "8080");

  // Versions are listed oldest first: index 1 is version 2, and index 0 of the open list below
  // still holds the first value.
  auto versions = ParseJson(Api("GET", base + "/apps/web/secrets/DB_URL/versions")->body).Find("versions")->Items();
  ASSERT_EQ(versions.size(), 2u);
  EXPECT_EQ(versions[1].Find("version")->Text(), "2");
  EXPECT_EQ(versions[1].Find("value"), nullptr);
  auto openVersions = ParseJson(Api("GET", base + "/apps/web/open/DB_URL/versions")->body).Find("versions")->Items();
  EXPECT_EQ(openVersions[0].Find("value")->Text(), "pg://one");

  auto listed = ParseJson(Api("GET", base + "/apps/web/secrets")->body).Find("secrets")->Items();
  EXPECT_EQ(listed.size(), 2u);

  // Removes the secret with both its versions, while PORT stays as the one remaining entry.
  EXPECT_EQ(Api("DELETE", base + "/apps/web/secrets/DB_URL")->status, 200);
  EXPECT_EQ(Api("GET", base + "/apps/web/secrets/DB_URL")->status, 404);
  EXPECT_EQ(ParseJson(Api("GET", base + "/apps/web/open")->body).Find("secrets")->Items().size(), 1u);
}

TEST_F(SecretsServiceTest, UnknownResourcesAre404WithStatusBodies) {
  ASSERT_EQ(Api("POST", base + "/apps", R"({"name":"web"})")->status, 200);
  ASSERT_EQ(Api("POST", base + "/apps/web/kv", R"({"secret_name":"A","secret_value":"1"})")->status, 200);
  // The app web and its secret A exist, so in the cases below them only the last part of the
  // request is unknown; A has version 1 but no version 7.
  const std::pair<const char*, std::string> cases[] = {
      {"unknown organization", "/secrets/2022-12-01/organizations/nope/projects/proj-1/apps"},
      {"unknown project", "/secrets/2022-12-01/organizations/org-1/projects/nope/apps"},
      {"project of another organization", "/secrets/2022-12-01/organizations/org-2/projects/proj-1/apps"},
      {"empty organization segment", "/secrets/2022-12-01/organizations//projects/proj-1/apps"},
      {"unknown app", base + "/apps/nope"},
      {"secrets of unknown app", base + "/apps/nope/secrets"},
      {"unknown secret", base + "/apps/web/secrets/NOPE"},
      {"unknown version", base + "/apps/web/open/A?version=7"},
      {"unknown sync integration", base + "/sync/integrations/nope"},
  };
  for (const auto& [name, path] : cases) {
    auto res = Api("GET", path);
    ASSERT_TRUE(res) << name;
    EXPECT_EQ(res->status, 404) << name;
    // gRPC code 5 is NOT_FOUND; a bare 404 without such a body would not pass.
    EXPECT_EQ(RpcCode(res->body), 5) << name << ": " << res->body;
  }
  // Writes follow the same rule as reads: storing a secret does not create a missing app.
  EXPECT_EQ(Api("DELETE", base + "/apps/nope")->status, 404);
  EXPECT_EQ(Api("POST", base + "/apps/nope/kv", R"({"secret_name":"A","secret_value":"1"})")->status, 404);
}

TEST_F(SecretsServiceTest, SyncIntegrationsAreStoredWithoutShowingCredentials) {
  auto put = Api("PUT", base + "/sync/aws-sm", R"({"name":"aws","aws_sm_connection_details":
      {"access_key_id":"AKIA","secret_access_key":"hush","region":"eu-west-1","role_arn":"arn:x"}})");
  ASSERT_EQ(put->status, 200) << put->body;
  auto s = ParseJson(put->body).Find("sync_integration")->Serialize(false);
  // The closing brace right after role_arn shows that neither access key is listed among the
  // details.
  EXPECT_NE(s.find(R"("aws_sm_connection_details":{"region":"eu-west-1","role_arn":"arn:x"})"), std::string::npos) << s;
  EXPECT_EQ(s.find("hush"), std::string::npos);
  EXPECT_NE(s.find(R"("type":"aws-sm")"), std::string::npos);
  // PUT only creates here: a second one with the same name is a conflict, not a replacement.
  EXPECT_EQ(Api("PUT", base + "/sync/aws-sm", R"({"name":"aws"})")->status, 409);

  auto patched = Api("PATCH", base + "/sync/aws-sm/aws", R"({"aws_sm_connection_details":{"region":"us-west-2"}})");
  EXPECT_NE(patched->body.find(R"("region":"us-west-2")"), std::string::npos) << patched->body;
  EXPECT_EQ(Api("PATCH", base + "/sync/gh-repo/aws", "{}")->status, 404) << "patching as another kind";
  // This second integration exists but is never attached to web, so the forced sync with it below
  // does not fail for an unknown name.
  ASSERT_EQ(Api("PUT", base + "/sync/gh-repo",
                R"({"name":"gh","gh_repo_connection_details":{"owner":"me","repository":"r","token":"t"}})")
                ->status,
            200);
  EXPECT_EQ(ParseJson(Api("GET", base + "/sync/integrations")->body).Find("sync_integrations")->Items().size(), 2u);

  ASSERT_EQ(Api("POST", base + "/apps", R"({"name":"web","sync_integrations":["aws"]})")->status, 200);
  ASSERT_EQ(Api("POST", base + "/apps/web/kv", R"({"secret_name":"A","secret_value":"1"})")->status, 200);
  EXPECT_EQ(Api("POST", base + "/sync/force", R"({"app_name":"web","sync_integration_name":"gh"})")->status, 400)
      << "gh is not attached to web";
  // The operation is case-sensitive: upload gives 400, UPLOAD gives 200.
  EXPECT_EQ(
      Api("POST", base + "/sync/force", R"({"app_name":"web","sync_integration_name":"aws","operation":"upload"})")
          ->status,
      400);
  ASSERT_EQ(
      Api("POST", base + "/sync/force", R"({"app_name":"web","sync_integration_name":"aws","operation":"UPLOAD"})")
          ->status,
      200);
  auto secret = ParseJson(Api("GET", base + "/apps/web/secrets/A")->body).Find("secret")->Serialize(false);
  EXPECT_NE(secret.find(R"("sync_status":{"aws":{"status":"SYNCED","updated_at":"2023-05-01T10:20:30.000Z"}})"),
            std::string::npos)
      << secret;

  // Deleting an integration also clears what refers to it: the sync status on the secrets and the
  // name in the app's list.
  EXPECT_EQ(Api("DELETE", base + "/sync/integrations/aws")->status, 200);
  EXPECT_EQ(Api("GET", base + "/apps/web/open")->body.find("sync_status"), std::string::npos);
  auto app = ParseJson(Api("GET", base + "/apps/web")->body).Find("app")->Serialize(false);
  EXPECT_NE(app.find(R"("sync_integrations":[])"), std::string::npos) << app;
}

}  // namespace
}  // namespace devserver::testing
