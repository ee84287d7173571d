// Requests of every resource manager operation as the service receives them, through the HTTP
// client that New builds (as the configuration commands use it: no requester header).

#include <gtest/gtest.h>

#include <functional>

#include "resource_manager/recorded_client.h"

namespace sdk::resource_manager::client {
namespace {

using namespace organization_service;
using namespace project_service;
using namespace resource_service;

const std::string kPre = "/resource-manager/2019-12-10";

template <class R>
platform::Error errorOf(const R& result) {
  return result ? platform::Error() : result.error();
}

struct RequestCase {
  const char* name;
  std::function<platform::Error(const CloudResourceManager&)> call;
  std::string method;
  std::string path;
  std::string query;
  std::string body;  // empty: no body and no Content-Type
};

std::shared_ptr<models::ResourcemanagerPolicy> policy(std::string etag, bool emptyBindings) {
  auto p = std::make_shared<models::ResourcemanagerPolicy>();
  p->Etag = std::move(etag);
  if (emptyBindings) p->Bindings.emplace();
  return p;
}

std::vector<RequestCase> requestCases() {
  return {
      {"organizations without parameters",
       [](const CloudResourceManager& c) { return errorOf(c.OrganizationService->OrganizationServiceList(nullptr)); },
       "GET", kPre + "/organizations", "", ""},
      {"page size zero is sent, an empty token is not",
       [](const CloudResourceManager& c) {
         auto p = NewOrganizationServiceListParams()
                      .WithPaginationPageSize(0)
                      .WithPaginationNextPageToken("")
                      .WithPaginationPreviousPageToken("b");
         return errorOf(c.OrganizationService->OrganizationServiceList(&p));
       },
       "GET", kPre + "/organizations", "pagination.page_size=0&pagination.previous_page_token=b", ""},
      {"projects of an organization: scope.id before scope.type",
       [](const CloudResourceManager& c) {
         auto p = NewProjectServiceListParamsWithContext(platform::http::Context::Background())
                      .WithScopeType("ORGANIZATION")
                      .WithScopeID("abc");
         return errorOf(c.ProjectService->ProjectServiceList(&p));
       },
       "GET", kPre + "/projects", "scope.id=abc&scope.type=ORGANIZATION", ""},
      {"every list parameter, in name order",
       [](const CloudResourceManager& c) {
         auto p = NewProjectServiceListParams()
                      .WithScopeType("ORGANIZATION")
                      .WithScopeID("abc")
                      .WithPaginationPreviousPageToken("p")
                      .WithPaginationPageSize(25)
                      .WithPaginationNextPageToken("n");
         return errorOf(c.ProjectService->ProjectServiceList(&p));
       },
       "GET", kPre + "/projects",
       "pagination.next_page_token=n&pagination.page_size=25&pagination.previous_page_token=p&scope.id=abc&scope.type="
       "ORGANIZATION",
       ""},
      {"resources of a project",
       [](const CloudResourceManager& c) {
         auto p = NewResourceServiceListParams().WithScopeID("p1").WithScopeType("PROJECT");
         return errorOf(c.ResourceService->ResourceServiceList(&p));
       },
       "GET", kPre + "/resources", "scope.id=p1&scope.type=PROJECT", ""},
      {"an ID with a slash stays one segment",
       [](const CloudResourceManager& c) {
         auto p = NewOrganizationServiceGetParams().WithID("o/1");
         return errorOf(c.OrganizationService->OrganizationServiceGet(&p));
       },
       "GET", kPre + "/organizations/o%2F1", "", ""},
      {"organization IAM policy",
       [](const CloudResourceManager& c) {
         auto p = NewOrganizationServiceGetIamPolicyParams().WithID("o1");
         return errorOf(c.OrganizationService->OrganizationServiceGetIamPolicy(&p));
       },
       "GET", kPre + "/organizations/o1/iam-policy", "", ""},
      {"organization role",
       [](const CloudResourceManager& c) {
         auto p = NewOrganizationServiceGetRoleParams().WithID("o1").WithRoleID("r1");
         return errorOf(c.OrganizationService->OrganizationServiceGetRole(&p));
       },
       "GET", kPre + "/organizations/o1/r1", "", ""},
      {"organization roles, paged",
       [](const CloudResourceManager& c) {
         auto p = NewOrganizationServiceListRolesParams().WithID("o1").WithPaginationPageSize(10);
         return errorOf(c.OrganizationService->OrganizationServiceListRoles(&p));
       },
       "GET", kPre + "/organizations/o1/roles", "pagination.page_size=10", ""},
      {"create organization without a body: nothing is sent",
       [](const CloudResourceManager& c) {
         auto p = NewOrganizationServiceCreateParams();
         return errorOf(c.OrganizationService->OrganizationServiceCreate(&p));
       },
       "POST", kPre + "/organizations", "", ""},
      {"create organization",
       [](const CloudResourceManager& c) {
         auto body = std::make_shared<models::ResourcemanagerOrganizationCreateRequest>();
         body->Name = "acme";
         auto p = NewOrganizationServiceCreateParams().WithBody(body);
         return errorOf(c.OrganizationService->OrganizationServiceCreate(&p));
       },
       "POST", kPre + "/organizations", "", "{\"name\":\"acme\"}\n"},
      {"set organization IAM policy: bindings always written",
       [](const CloudResourceManager& c) {
         auto p = NewOrganizationServiceSetIamPolicyParams().WithID("o1").WithBody({policy("e1", false)});
         return errorOf(c.OrganizationService->OrganizationServiceSetIamPolicy(&p));
       },
       "PUT", kPre + "/organizations/o1/iam-policy", "", "{\"policy\":{\"bindings\":null,\"etag\":\"e1\"}}\n"},
      {"rename organization",
       [](const CloudResourceManager& c) {
         auto p = NewOrganizationServiceSetNameParams().WithID("o1").WithBody({"n<&>"});
         return errorOf(c.OrganizationService->OrganizationServiceSetName(&p));
       },
       "PUT", kPre + "/organizations/o1/name", "", "{\"name\":\"n<&>\"}\n"},
      {"test permissions with an empty body: permissions null",
       [](const CloudResourceManager& c) {
         auto p = NewOrganizationServiceTestIamPermissionsParams().WithID("o1");
         return errorOf(c.OrganizationService->OrganizationServiceTestIamPermissions(&p));
       },
       "POST", kPre + "/organizations/o1/test-iam-permissions", "", "{\"permissions\":null}\n"},
      {"create project",
       [](const CloudResourceManager& c) {
         auto body = std::make_shared<models::ResourcemanagerProjectCreateRequest>();
         body->Name = "p";
         body->Parent = std::make_shared<models::ResourcemanagerResourceID>();
         body->Parent->ID = "o1";
         body->Parent->Type = std::make_shared<models::ResourceIDResourceType>("ORGANIZATION");
         auto p = NewProjectServiceCreateParams().WithBody(body);
         return errorOf(c.ProjectService->ProjectServiceCreate(&p));
       },
       "POST", kPre + "/projects", "", "{\"name\":\"p\",\"parent\":{\"id\":\"o1\",\"type\":\"ORGANIZATION\"}}\n"},
      {"delete project",
       [](const CloudResourceManager& c) {
         auto p = NewProjectServiceDeleteParams().WithID("p1");
         return errorOf(c.ProjectService->ProjectServiceDelete(&p));
       },
       "DELETE", kPre + "/projects/p1", "", ""},
      {"get project",
       [](const CloudResourceManager& c) {
         auto p = NewProjectServiceGetParams().WithID("p1");
         return errorOf(c.ProjectService->ProjectServiceGet(&p));
       },
       "GET", kPre + "/projects/p1", "", ""},
      {"project IAM policy",
       [](const CloudResourceManager& c) {
         auto p = NewProjectServiceGetIamPolicyParams().WithID("p1");
         return errorOf(c.ProjectService->ProjectServiceGetIamPolicy(&p));
       },
       "GET", kPre + "/projects/p1/iam-policy", "", ""},
      {"set project description",
       [](const CloudResourceManager& c) {
         auto p = NewProjectServiceSetDescriptionParams().WithID("p1").WithBody({"d"});
         return errorOf(c.ProjectService->ProjectServiceSetDescription(&p));
       },
       "PUT", kPre + "/projects/p1/description", "", "{\"description\":\"d\"}\n"},
      {"set project IAM policy: empty bindings",
       [](const CloudResourceManager& c) {
         auto p = NewProjectServiceSetIamPolicyParams().WithID("p1").WithBody({policy("", true)});
         return errorOf(c.ProjectService->ProjectServiceSetIamPolicy(&p));
       },
       "PUT", kPre + "/projects/p1/iam-policy", "", "{\"policy\":{\"bindings\":[]}}\n"},
      {"rename project",
       [](const CloudResourceManager& c) {
         auto p = NewProjectServiceSetNameParams().WithID("p1").WithBody({"n"});
         return errorOf(c.ProjectService->ProjectServiceSetName(&p));
       },
       "PUT", kPre + "/projects/p1/name", "", "{\"name\":\"n\"}\n"},
  };
}

TEST(ResourceManagerRequests, EveryOperationSendsItsMethodPathQueryAndBody) {
  RecordedClient built({"po", "pp"});
  ASSERT_TRUE(built.rm.OrganizationService);
  for (const RequestCase& c : requestCases()) {
    built.server.Clear();
    platform::Error err = c.call(built.rm);
    ASSERT_FALSE(err) << c.name << ": " << err.Text();
    auto got = built.server.Last();
    ASSERT_TRUE(got) << c.name;
    EXPECT_TRUE(qel::testing::SameRequest(*got, {c.method, c.path, c.query, c.body})) << c.name;
    EXPECT_EQ(got->Values("Accept"), std::vector<std::string>{"application/json"}) << c.name;
    EXPECT_EQ(got->Values("Authorization"), std::vector<std::string>{"Bearer tok"}) << c.name;
    EXPECT_TRUE(got->Values("X-Wbn-Requester").empty()) << c.name;
  }
}

}  // namespace
}  // namespace sdk::resource_manager::client
