// Requests of every resource manager operation as the service receives them, through the HTTP
// client that New builds (as the configuration commands use it: no requester header).

#include <gtest/gtest.h>

#include <functional>
#include <type_traits>

#include "resource_manager/recorded_client.h"

namespace sdk::resource_manager::client {
namespace {

using namespace organization_service;
using namespace project_service;
using namespace resource_service;

// Every expected path starts with this, so a row spells out only the part that is its own.
const std::string kPre = "/resource-manager/2019-12-10";

template <class R>
platform::Error errorOf(const R& result) {
  // An empty Error stands for success. Dropping the payload here gives all operations one return
  // type, which lets their rows share a table.
  return result ? platform::Error() : result.error();
}

// One row of the table: a call to make, and the request the server must then have seen.
struct RequestCase {
  const char* name;
  // Takes the client as an argument, so the rows can be built before there is any client to call.
  std::function<platform::Error(const CloudResourceManager&)> call;
  std::string method;
  // Compared in its escaped form: the ID o/1 is expected as o%2F1, so a slash in an ID cannot add
  // a path segment.
  std::string path;
  // Written without the question mark; empty means that no parameter was sent.
  std::string query;
  std::string body;  // empty: no body and no Content-Type
};

// Builds the two policy bodies whose JSON differs in a subtle way. policy("e1", false) is sent
// with bindings null and its etag, while policy("", true) is sent with bindings [] and no etag,
// because an empty etag is left out.
std::shared_ptr<models::ResourcemanagerPolicy> policy(std::string etag, bool emptyBindings) {
  auto p = std::make_shared<models::ResourcemanagerPolicy>();
  p->Etag = std::move(etag);
  // emplace makes the list present but empty; without it the list is absent and is written as
  // null.
  if (emptyBindings) p->Bindings.emplace();
  return p;
}

using Organizations = organization_service::ClientService;
using Projects = project_service::ClientService;
using Resources = resource_service::ClientService;

// The service of c that offers the operations of Service.
template <class Service>
Service& serviceOf(const CloudResourceManager& c) {
  // The choice has to be made at compile time: the three services are unrelated return types, so
  // with a plain if the branches not taken would not compile.
  if constexpr (std::is_same_v<Service, Organizations>) {
    return *c.OrganizationService;
  } else if constexpr (std::is_same_v<Service, Projects>) {
    return *c.ProjectService;
  } else {
    return *c.ResourceService;
  }
}

// A row's call of op, on the service that offers it, with params.
template <class Service, class P, class OK>
std::function<platform::Error(const CloudResourceManager&)> calling(
    platform::Result<OK> (Service::*op)(const P*, const platform::http::openapi::ClientAuthInfoWriter*,
                                        const std::vector<sdk::httpclient::operation::ClientOption>&),
    P params) {
  // The parameters are captured by value because the row outlives the expression that built them.
  // The operation wants a pointer, and it gets the address of the closure's own copy, which lives
  // as long as the row does.
  return [op, params](const CloudResourceManager& c) {
    // The null pointer and the empty list mean that the call brings no authentication writer and
    // no options of its own.
    return errorOf((serviceOf<Service>(c).*op)(&params, nullptr, {}));
  };
}

std::vector<RequestCase> requestCases() {
  // The query strings show the rules for parameters. They are sorted by name, not by the order of
  // the With calls, so scope.id comes before scope.type even when the type was set first. An
  // optional number is sent whenever it is set, so a page size of 0 appears, while an empty token
  // is dropped. JSON bodies end with a line feed, and characters such as < and & are sent
  // unescaped.
  return {
      {"organizations without parameters",
       [](const CloudResourceManager& c) { return errorOf(c.OrganizationService->OrganizationServiceList(nullptr)); },
       "GET", kPre + "/organizations", "", ""},
      {"page size zero is sent, an empty token is not",
       calling(&Organizations::OrganizationServiceList, NewOrganizationServiceListParams()
                                                            .WithPaginationPageSize(0)
                                                            .WithPaginationNextPageToken("")
                                                            .WithPaginationPreviousPageToken("b")),
       "GET", kPre + "/organizations", "pagination.page_size=0&pagination.previous_page_token=b", ""},
      {"projects of an organization: scope.id before scope.type",
       calling(&Projects::ProjectServiceList,
               NewProjectServiceListParamsWithContext(platform::http::Context::Background())
                   .WithScopeType("ORGANIZATION")
                   .WithScopeID("abc")),
       "GET", kPre + "/projects", "scope.id=abc&scope.type=ORGANIZATION", ""},
      {"every list parameter, in name order",
       calling(&Projects::ProjectServiceList, NewProjectServiceListParams()
                                                  .WithScopeType("ORGANIZATION")
                                                  .WithScopeID("abc")
                                                  .WithPaginationPreviousPageToken("p")
                                                  .WithPaginationPageSize(25)
                                                  .WithPaginationNextPageToken("n")),
       "GET", kPre + "/projects",
       "pagination.next_page_token=n&pagination.page_size=25&pagination.previous_page_token=p&scope.id=abc&scope.type="
       "ORGANIZATION",
       ""},
      {"resources of a project",
       calling(&Resources::ResourceServiceList,
               NewResourceServiceListParams().WithScopeID("p1").WithScopeType("PROJECT")),
       "GET", kPre + "/resources", "scope.id=p1&scope.type=PROJECT", ""},
      {"an ID with a slash stays one segment",
       calling(&Organizations::OrganizationServiceGet, NewOrganizationServiceGetParams().WithID("o/1")), "GET",
       kPre + "/organizations/o%2F1", "", ""},
      {"organization IAM policy",
       calling(&Organizations::OrganizationServiceGetIamPolicy,
               NewOrganizationServiceGetIamPolicyParams().WithID("o1")),
       "GET", kPre + "/organizations/o1/iam-policy", "", ""},
      {"organization role",
       calling(&Organizations::OrganizationServiceGetRole,
               NewOrganizationServiceGetRoleParams().WithID("o1").WithRoleID("r1")),
       "GET", kPre + "/organizations/o1/r1", "", ""},
      {"organization roles, paged",
       calling(&Organizations::OrganizationServiceListRoles,
               NewOrganizationServiceListRolesParams().WithID("o1").WithPaginationPageSize(10)),
       "GET", kPre + "/organizations/o1/roles", "pagination.page_size=10", ""},
      {"create organization without a body: nothing is sent",
       calling(&Organizations::OrganizationServiceCreate, NewOrganizationServiceCreateParams()), "POST",
       kPre + "/organizations", "", ""},
      {"create organization",
       [](const CloudResourceManager& c) {
         // Built in steps inside a lambda, because the request model sits behind a shared pointer
         // and its fields are set one by one.
         auto body = std::make_shared<models::ResourcemanagerOrganizationCreateRequest>();
         body->Name = "acme";
         auto p = NewOrganizationServiceCreateParams().WithBody(body);
         // p is a local passed by address, which works because the call has finished before the
         // lambda returns.
         return errorOf(c.OrganizationService->OrganizationServiceCreate(&p));
       },
       "POST", kPre + "/organizations", "", "{\"name\":\"acme\"}\n"},
      {"set organization IAM policy: bindings always written",
       calling(&Organizations::OrganizationServiceSetIamPolicy,
               NewOrganizationServiceSetIamPolicyParams().WithID("o1").WithBody({policy("e1", false)})),
       "PUT", kPre + "/organizations/o1/iam-policy", "", "{\"policy\":{\"bindings\":null,\"etag\":\"e1\"}}\n"},
      {"rename organization",
       calling(&Organizations::OrganizationServiceSetName,
               NewOrganizationServiceSetNameParams().WithID("o1").WithBody({"n<&>"})),
       "PUT", kPre + "/organizations/o1/name", "", "{\"name\":\"n<&>\"}\n"},
      {"test permissions with an empty body: permissions null",
       calling(&Organizations::OrganizationServiceTestIamPermissions,
               NewOrganizationServiceTestIamPermissionsParams().WithID("o1")),
       "POST", kPre + "/organizations/o1/test-iam-permissions", "", "{\"permissions\":null}\n"},
      {"create project",
       [](const CloudResourceManager& c) {
         auto body = std::make_shared<models::ResourcemanagerProjectCreateRequest>();
         body->Name = "p";
         // The parent has to be allocated before its fields can be set; so does its type, which is
         // a pointer of its own.
         body->Parent = std::make_shared<models::ResourcemanagerResourceID>();
         body->Parent->ID = "o1";
         body->Parent->Type = std::make_shared<models::ResourceIDResourceType>("ORGANIZATION");
         auto p = NewProjectServiceCreateParams().WithBody(body);
         return errorOf(c.ProjectService->ProjectServiceCreate(&p));
       },
       "POST", kPre + "/projects", "", "{\"name\":\"p\",\"parent\":{\"id\":\"o1\",\"type\":\"ORGANIZATION\"}}\n"},
      {"delete project", calling(&Projects::ProjectServiceDelete, NewProjectServiceDeleteParams().WithID("p1")),
       "DELETE", kPre + "/projects/p1", "", ""},
      {"get project", calling(&Projects::ProjectServiceGet, NewProjectServiceGetParams().WithID("p1")), "GET",
       kPre + "/projects/p1", "", ""},
      {"project IAM policy",
       calling(&Projects::ProjectServiceGetIamPolicy, NewProjectServiceGetIamPolicyParams().WithID("p1")), "GET",
       kPre + "/projects/p1/iam-policy", "", ""},
      {"set project description",
       calling(&Projects::ProjectServiceSetDescription,
               NewProjectServiceSetDescriptionParams().WithID("p1").WithBody({"d"})),
       "PUT", kPre + "/projects/p1/description", "", "{\"description\":\"d\"}\n"},
      {"set project IAM policy: empty bindings",
       calling(&Projects::ProjectServiceSetIamPolicy,
               NewProjectServiceSetIamPolicyParams().WithID("p1").WithBody({policy("", true)})),
       "PUT", kPre + "/projects/p1/iam-policy", "", "{\"policy\":{\"bindings\":[]}}\n"},
      {"rename project",
       calling(&Projects::ProjectServiceSetName, NewProjectServiceSetNameParams().WithID("p1").WithBody({"n"})), "PUT",
       kPre + "/projects/p1/name", "", "{\"name\":\"n\"}\n"},
  };
}

TEST(ResourceManagerRequests, EveryOperationSendsItsMethodPathQueryAndBody) {
  // No row expects either of these values as an ID or a parameter, so a profile that slipped into
  // a request would show up as a difference.
  RecordedClient built({"po", "pp"});
  // The constructor can only record a failure, not stop the test. Without this check, a client
  // that could not be built would leave null services for the rows to dereference.
  ASSERT_TRUE(built.rm.OrganizationService);
  for (const RequestCase& c : requestCases()) {
    // Clearing first ensures that Last returns the request of this row and never one left over
    // from the row before.
    built.server.Clear();
    platform::Error err = c.call(built.rm);
    // No answer is set in this test, so the one the server gives by itself has to count as a
    // success for every operation.
    ASSERT_FALSE(err) << c.name << ": " << err.Text();
    auto got = built.server.Last();
    // A call could report success without having reached the server; this is checked before the
    // request is dereferenced.
    ASSERT_TRUE(got) << c.name;
    EXPECT_TRUE(qel::testing::SameRequest(*got, {c.method, c.path, c.query, c.body})) << c.name;
    // Values gives every value of the header, so comparing with a list of one also rules out a
    // header sent twice.
    EXPECT_EQ(got->Values("Accept"), std::vector<std::string>{"application/json"}) << c.name;
    // No row passes an authentication writer, so the token has to come from the client itself.
    EXPECT_EQ(got->Values("Authorization"), std::vector<std::string>{"Bearer tok"}) << c.name;
    // The header must be missing even though the client was built with a profile.
    EXPECT_TRUE(got->Values("X-Wbn-Requester").empty()) << c.name;
  }
}

}  // namespace
}  // namespace sdk::resource_manager::client
