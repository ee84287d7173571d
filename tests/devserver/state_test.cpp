/*
 * Checks where a server's initial data comes from: a state file left by an earlier run, a seed
 * given as text or as a file, or generated bulk secrets. Most tests start the server through the
 * fixture and read the result back over the API. The seed refusal test builds a Server directly,
 * because there Start itself must fail.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "fixture.h"
#include "platform/os/file.h"
#include "support/process.h"

namespace devserver::testing {
namespace {

using qel::testing::TempDir;

TEST_F(ServerTest, StateFileKeepsEverythingAcrossRestarts) {
  TempDir dir;
  const Options o = StartServerWith([&](Options& options) { options.stateFile = dir / "state.json"; });
  std::string org = server->OrganizationId(), project = server->ProjectId();
  ASSERT_EQ(Api("POST", SecretsBase() + "/apps", R"({"name":"web","description":"d"})")->status, 200);
  ASSERT_EQ(Api("POST", SecretsBase() + "/apps/web/kv", R"({"secret_name":"A","secret_value":"one"})")->status, 200);
  // Gives the two versions different times, so the comparison after the restart covers the stored
  // timestamps as well as the numbers.
  clock.Advance(std::chrono::seconds(5));
  ASSERT_EQ(Api("POST", SecretsBase() + "/apps/web/kv", R"({"secret_name":"A","secret_value":"two"})")->status, 200);
  std::string before = Api("GET", SecretsBase() + "/apps/web/open/A/versions")->body;

  struct stat st {};
  ASSERT_EQ(stat(o.stateFile.c_str(), &st), 0);
  // The mask drops the file type bits and leaves the permissions: read and write for the owner,
  // nothing for others.
  EXPECT_EQ(st.st_mode & 0777, 0600u) << "the state holds secret values";

  server->Stop();
  // The token was obtained for the server just stopped, so it is dropped before the next one
  // starts.
  token.clear();
  StartServerWith([&](Options& again) {
    again.stateFile = o.stateFile;
    again.seedJson = R"({"organizations":[]})";  // the state file wins over a seed
  });
  EXPECT_EQ(server->OrganizationId(), org);
  EXPECT_EQ(server->ProjectId(), project);
  EXPECT_EQ(Api("GET", SecretsBase() + "/apps/web/open/A/versions")->body, before);
  EXPECT_EQ(ParseJson(Api("GET", SecretsBase() + "/apps/web")->body).Find("app")->Find("description")->Text(), "d");
}

TEST_F(ServerTest, SeedGivesSecretsWithTheirVersions) {
  TempDir dir;
  // WriteFileAtomic gives a true result on failure, hence ASSERT_FALSE. A version may be a plain
  // string or an object with its own time, and a lone value stands for a single version. Numbers
  // follow the position: old is 1, new is 2.
  ASSERT_FALSE(platform::os::WriteFileAtomic((dir / "seed.json"), R"({"organizations":[{"id":"o","name":"O","projects":[
      {"id":"p","name":"P","apps":[{"name":"web","secrets":[
        {"name":"DB_URL","versions":["old",{"value":"new","created_at":"2022-02-03T04:05:06.789Z"}]},
        {"name":"PORT","value":"8080"}]}]}]}]})"));
  StartServerWith([&](Options& o) { o.seedFile = dir / "seed.json"; });
  ASSERT_EQ(server->ProjectId(), "p");
  auto db = ParseJson(Api("GET", SecretsBase() + "/apps/web/open/DB_URL")->body);
  EXPECT_EQ(db.Find("secret")->Find("latest_version")->Text(), "2");
  EXPECT_EQ(db.Find("secret")->Find("version")->Find("value")->Text(), "new");
  EXPECT_EQ(db.Find("secret")->Find("version")->Find("created_at")->Text(), "2022-02-03T04:05:06.789Z");
  auto old = ParseJson(Api("GET", SecretsBase() + "/apps/web/open/DB_URL?version=1")->body);
  EXPECT_EQ(old.Find("secret")->Find("version")->Find("value")->Text(), "old");
  EXPECT_EQ(ParseJson(Api("GET", SecretsBase() + "/apps/web/secrets")->body).Find("secrets")->Items().size(), 2u);
}

TEST(ServerStart, RefusesAnInvalidSeed) {
  // Each seed has a single defect, so a refusal points to the check named beside it.
  const std::pair<const char*, const char*> cases[] = {
      {"malformed JSON", "{"},
      {"project without name", R"({"organizations":[{"name":"o","projects":[{"id":"p"}]}]})"},
      {"wrong type", R"({"organizations":[{"name":5}]})"},
      {"bad time", R"({"organizations":[{"name":"o","created_at":"yesterday"}]})"},
  };
  for (const auto& [name, seed] : cases) {
    Options o;
    o.seedJson = seed;
    Server s(o);
    EXPECT_FALSE(s.Start()) << name;
  }
}

TEST_F(ServerTest, BulkSeedFillsOneApp) {
  // Asks for 250 secrets with values of 40 characters in the app load; the list must return them
  // all in one reply.
  StartServerWith([](Options& o) { o.bulk = {250, 40, "load"}; });
  auto secrets = ParseJson(Api("GET", SecretsBase() + "/apps/load/open")->body).Find("secrets")->Items();
  ASSERT_EQ(secrets.size(), 250u);
  for (const auto& s : secrets) EXPECT_EQ(s.Find("version")->Find("value")->Text().size(), 40u);
}

}  // namespace
}  // namespace devserver::testing
