/*
 * Reads organizations and projects back from a server that was started with a fixed JSON seed. The
 * tests compare single items, lists filtered by scope and lists fetched page by page with the
 * seed's contents and order, so a change to the seed changes the expected ids, counts and page
 * limits below.
 */
#include <gtest/gtest.h>

#include "fixture.h"

namespace devserver::testing {
namespace {

// Some fields are left out on purpose of the checks: the projects have no creation time, and p-a
// then reports the fake clock's start time.
constexpr const char* kSeed = R"({"organizations":[
  {"id":"org-1","name":"first","owner":"owner@example.com","created_at":"2022-01-02T03:04:05.678Z",
   "projects":[{"id":"p-a","name":"a","description":"A"},{"id":"p-b","name":"b"},{"id":"p-c","name":"c"}]},
  {"id":"org-2","name":"second","projects":[{"id":"p-z","name":"z"}]}]})";

class ResourceManagerTest : public ServerTest {
 protected:
  void SetUp() override {
    StartServerWith([](Options& o) { o.seedJson = kSeed; });
  }
  const std::string rm = "/resource-manager/2019-12-10";

  std::vector<std::string> projectIds(const std::string& body) {
    std::vector<std::string> ids;
    auto doc = ParseJson(body);
    for (const auto& p : doc.Find("projects")->Items()) ids.push_back(p.Find("id")->Text());
    return ids;
  }
};

TEST_F(ResourceManagerTest, OrganizationsListAndGet) {
  auto listed = Api("GET", rm + "/organizations");
  ASSERT_EQ(listed->status, 200);
  // The parsed document is a temporary that ends with this statement, so auto makes a copy of the
  // items where a reference would dangle.
  auto orgs = ParseJson(listed->body).Find("organizations")->Items();
  ASSERT_EQ(orgs.size(), 2u);
  // The answer is not the seed entry as written: created_at becomes createdAt, the owner's address
  // moves into an object under user, a state is added and the projects are left out.
  EXPECT_EQ(
      orgs[0].Serialize(false),
      R"({"createdAt":"2022-01-02T03:04:05.678Z","id":"org-1","name":"first","owner":{"user":"owner@example.com"},"state":"ACTIVE"})");
  EXPECT_EQ(ParseJson(Api("GET", rm + "/organizations/org-2")->body).Find("organization")->Find("name")->Text(),
            "second");
  auto missing = Api("GET", rm + "/organizations/nope");
  EXPECT_EQ(missing->status, 404);
  EXPECT_EQ(RpcCode(missing->body), 5);
}

TEST_F(ResourceManagerTest, ProjectsFilteredByScope) {
  auto inOrg = Api("GET", rm + "/projects?scope.id=org-1&scope.type=ORGANIZATION");
  ASSERT_EQ(inOrg->status, 200) << inOrg->body;
  EXPECT_EQ(projectIds(inOrg->body), (std::vector<std::string>{"p-a", "p-b", "p-c"}));
  auto first = ParseJson(inOrg->body).Find("projects")->Items()[0].Serialize(false);
  EXPECT_EQ(first, R"({"createdAt":"2023-05-01T10:20:30.000Z","description":"A","id":"p-a","name":"a",)"
                   R"("parent":{"id":"org-1","type":"ORGANIZATION"},"state":"ACTIVE"})");
  EXPECT_EQ(projectIds(Api("GET", rm + "/projects?scope.id=org-2&scope.type=ORGANIZATION")->body),
            (std::vector<std::string>{"p-z"}));
  EXPECT_EQ(projectIds(Api("GET", rm + "/projects?scope.id=p-b&scope.type=PROJECT")->body),
            (std::vector<std::string>{"p-b"}));
  // Without a scope the projects of both organizations are listed, three and one.
  EXPECT_EQ(projectIds(Api("GET", rm + "/projects")->body).size(), 4u);
  // The id exists, so the unknown scope type alone causes the 400. The next line has a known type
  // with an unknown id and gets 404.
  EXPECT_EQ(Api("GET", rm + "/projects?scope.id=org-1&scope.type=FOLDER")->status, 400);
  EXPECT_EQ(Api("GET", rm + "/projects?scope.id=nope&scope.type=ORGANIZATION")->status, 404);
  EXPECT_EQ(ParseJson(Api("GET", rm + "/projects/p-c")->body).Find("project")->Find("name")->Text(), "c");
  EXPECT_EQ(Api("GET", rm + "/projects/nope")->status, 404);
}

TEST_F(ResourceManagerTest, PageTokensWalkThroughTheList) {
  std::vector<std::string> seen;
  // With two per page, the three projects arrive as p-a and p-b with a token, then p-c without a
  // further one.
  std::string query = "?scope.id=org-1&scope.type=ORGANIZATION&pagination.page_size=2";
  std::string next;
  do {
    auto res = Api("GET", rm + "/projects" + query + (next.empty() ? "" : "&pagination.next_page_token=" + next));
    ASSERT_EQ(res->status, 200) << res->body;
    auto ids = projectIds(res->body);
    seen.insert(seen.end(), ids.begin(), ids.end());
    auto doc = ParseJson(res->body);
    const auto* nextToken = doc.Find("pagination")->Find("next_page_token");
    // A missing token and an empty one both end the loop.
    next = nextToken ? nextToken->Text() : "";
    // Stops a walk that goes round in circles: if the first page came twice, four ids would have
    // been seen.
    ASSERT_LE(seen.size(), 3u);
  } while (!next.empty());
  EXPECT_EQ(seen, (std::vector<std::string>{"p-a", "p-b", "p-c"}));
  EXPECT_EQ(Api("GET", rm + "/projects?pagination.next_page_token=garbage")->status, 400);
}

}  // namespace
}  // namespace devserver::testing
