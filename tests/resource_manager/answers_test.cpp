// Answers of the resource manager, its parameter defaults and the facade.

#include <gtest/gtest.h>

#include "internal/command/fmt.h"
#include "platform/http/openapi/api_error.h"
#include "resource_manager/recorded_client.h"

namespace sdk::resource_manager::client {
namespace {

using namespace organization_service;
using namespace project_service;
using namespace resource_service;
using qel::testing::CannedAnswer;

// GoogleTest builds a new fixture for each test, so every test gets its own server and client, and
// no answer set in one leaks into another.
class ResourceManagerAnswers : public ::testing::Test, protected RecordedClient {
 protected:
  // The answer has to be in place before the call, since the call returns only once the server has
  // replied.
  platform::Result<OrganizationServiceGetOK> getOrganization(CannedAnswer answer) {
    server.SetAnswer(std::move(answer));
    auto p = NewOrganizationServiceGetParamsWithContext(platform::http::Context::Background()).WithID("o1");
    return rm.OrganizationService->OrganizationServiceGet(&p);
  }

  platform::Result<OrganizationServiceListOK> listOrganizations(CannedAnswer answer) {
    server.SetAnswer(std::move(answer));
    // Null parameters are accepted by the list operation and stand for a request without any.
    return rm.OrganizationService->OrganizationServiceList(nullptr);
  }
};

TEST_F(ResourceManagerAnswers, DefaultAnswerIsShownWholeByTheFormatter) {
  // Two codes are in play: 404 is the HTTP status and 5 is the code inside the body. The text
  // shows both, the status in brackets and the body's fields in name order, not in the order they
  // were sent.
  auto result = getOrganization({404, "application/json", R"({"code":5,"message":"not found","details":[]})"});
  ASSERT_FALSE(result);
  const std::string text =
      "[GET /resource-manager/2019-12-10/organizations/{id}][404] OrganizationService_Get default  "
      "&{Code:5 Details:[] Message:not found}";
  EXPECT_EQ(result.error().Text(), text);
  EXPECT_EQ(qel::command::fmtErr(result.error()), "Error: " + text);
  // DefaultOf gets the typed answer back out of the general error, which gives callers the status
  // and the payload without parsing the text.
  const OrganizationServiceGetDefault* answer =
      sdk::httpclient::operation::DefaultOf<OrganizationServiceGetOperation>(result.error());
  ASSERT_NE(answer, nullptr);
  EXPECT_TRUE(answer->IsClientError());
  EXPECT_EQ(answer->Code(), 404);
  EXPECT_EQ(answer->GetPayload()->Message, "not found");
}

TEST_F(ResourceManagerAnswers, ListAnswers) {
  struct Case {
    const char* name;
    const char* body;
    bool listPresent;
    std::size_t count;
    std::string nextPageToken;
  };
  // The first three cases all count zero organizations, so only listPresent tells an empty list
  // from an absent one. An empty body decodes like {}, without an error.
  const Case cases[] = {
      {"an empty list", R"({"organizations":[]})", true, 0, ""},
      {"no list key: an absent list", "{}", false, 0, ""},
      {"an empty body: an absent list", "", false, 0, ""},
      {"a next page is not followed", R"({"organizations":[{"id":"o1"}],"pagination":{"next_page_token":"n2"}})", true,
       1, "n2"},
  };
  for (const Case& c : cases) {
    // Forgets the requests of earlier cases, so the count at the end of the loop belongs to this
    // case alone.
    server.Clear();
    auto result = listOrganizations({200, "application/json", c.body});
    ASSERT_TRUE(result) << c.name << ": " << result.error().Text();
    const auto& list = result->GetPayload()->Organizations;
    EXPECT_EQ(list.has_value(), c.listPresent) << c.name;
    EXPECT_EQ(list ? list->size() : 0, c.count) << c.name;
    const auto& pagination = result->GetPayload()->Pagination;
    EXPECT_EQ(pagination ? pagination->NextPageToken : "", c.nextPageToken) << c.name;
    // Exactly one request shows that the client leaves paging to its caller, even when the answer
    // names a next page.
    EXPECT_EQ(server.Requests().size(), 1u) << c.name;
  }
}

TEST_F(ResourceManagerAnswers, UnknownEnumerationValueDecodes) {
  // The state is kept as the text received, so a value the client does not know is handed on
  // instead of failing the whole answer.
  server.SetAnswer({200, "application/json", R"({"project":{"id":"p1","state":"ARCHIVED"}})"});
  auto p = NewProjectServiceGetParams().WithID("p1");
  auto result = rm.ProjectService->ProjectServiceGet(&p);
  ASSERT_TRUE(result) << result.error().Text();
  // Project and State may each be absent, so both are checked before they are dereferenced.
  ASSERT_TRUE(result->Payload->Project && result->Payload->Project->State);
  EXPECT_EQ(result->Payload->Project->State->Value(), "ARCHIVED");
}

TEST_F(ResourceManagerAnswers, AnswerTexts) {
  auto ok = listOrganizations({200, "application/json", R"({"organizations":[]})"});
  ASSERT_TRUE(ok);
  // A successful answer can also describe itself through Error. An empty list prints as [], while
  // the absent pagination prints as <nil>.
  EXPECT_EQ(ok->Error(),
            "[GET /resource-manager/2019-12-10/organizations][200] organizationServiceListOK  "
            "&{Organizations:[] Pagination:<nil>}");

  // A 204 is a success status, but the operation's own success answer is 200, so the call fails
  // and its error carries the default answer. With no body to decode, the payload shows zero
  // values.
  auto unexpected = listOrganizations({204, "application/json", ""});
  ASSERT_FALSE(unexpected);
  EXPECT_EQ(unexpected.error().Text(),
            "unexpected success response: content available as default response in error (status 204): "
            "'[GET /resource-manager/2019-12-10/organizations][204] OrganizationService_List default  "
            "&{Code:0 Details:[] Message:}'");

  // This operation's payload is free-form JSON, kept as it came rather than decoded into a model.
  // It is written out again in compact form, which is why the space after the colon disappears.
  server.SetAnswer({200, "application/json", R"({"ok": true})"});
  auto p = NewProjectServiceSetNameParams().WithID("p1").WithBody({"n"});
  auto freeForm = rm.ProjectService->ProjectServiceSetName(&p);
  ASSERT_TRUE(freeForm) << freeForm.error().Text();
  EXPECT_EQ(freeForm->Payload.Serialize(false), R"({"ok":true})");
  EXPECT_EQ(freeForm->Error(),
            R"([PUT /resource-manager/2019-12-10/projects/{id}/name][200] projectServiceSetNameOK  {"ok":true})");
}

TEST(ResourceManagerParams, DefaultsOfTheScopedListsClearEveryParameter) {
  auto ctx = platform::http::Context::Background();
  // Every field gets a value that differs from its default, so that the checks can tell a field
  // that was reset from one that was never touched.
  auto p = NewProjectServiceListParamsWithContext(ctx)
               .WithScopeID("abc")
               .WithPaginationPageSize(5)
               .WithPaginationNextPageToken("n")
               .WithTimeout(std::chrono::seconds(7));
  // SetDefaults overwrites instead of filling gaps: the scope ID and the paging values set above
  // are lost, and ScopeType becomes UNKNOWN. Only the timeout and the context survive, so defaults
  // have to be applied before the values a caller wants to keep.
  p.SetDefaults();
  EXPECT_EQ(p.ScopeID, std::nullopt);
  EXPECT_EQ(p.ScopeType, std::optional<std::string>("UNKNOWN"));
  EXPECT_EQ(p.PaginationPageSize, std::nullopt);
  EXPECT_EQ(p.PaginationNextPageToken, std::nullopt);
  EXPECT_EQ(p.timeout, std::chrono::seconds(7));
  EXPECT_TRUE(p.Context.has_value());

  // WithDefaults does the same within a chain of calls.
  auto r = NewResourceServiceListParams().WithScopeID("abc").WithDefaults();
  EXPECT_EQ(r.ScopeID, std::nullopt);
  EXPECT_EQ(r.ScopeType, std::optional<std::string>("UNKNOWN"));

  // The constructors do not apply them, and the other records have none.
  EXPECT_EQ(NewProjectServiceListParams().ScopeType, std::nullopt);
  // On this record WithDefaults changes nothing, so the page size of 3 stays.
  auto o = NewOrganizationServiceListParams().WithPaginationPageSize(3).WithDefaults();
  EXPECT_EQ(o.PaginationPageSize, std::optional<std::int64_t>(3));
}

TEST(ResourceManagerParams, ParameterRecordsStartWithTheirRequestSettings) {
  auto plain = NewOrganizationServiceListParams();
  // The way a record is made decides its request settings: the plain constructor gives 30 seconds
  // and no context, while the one that takes a context leaves the timeout at zero.
  EXPECT_EQ(plain.timeout, std::chrono::seconds(30));
  EXPECT_FALSE(plain.Context);
  auto withContext = NewProjectServiceGetParamsWithContext(platform::http::Context::Background());
  EXPECT_EQ(withContext.timeout, platform::http::Duration::zero());
  EXPECT_TRUE(withContext.Context);
  auto withTimeout = NewProjectServiceGetParamsWithTimeout(std::chrono::seconds(3));
  EXPECT_EQ(withTimeout.timeout, std::chrono::seconds(3));
}

TEST(ResourceManagerFacade, ServicesShareOneTransport) {
  auto runtime = std::make_shared<platform::http::openapi::Runtime>("h:1", "", std::vector<std::string>{"http"});
  CloudResourceManager rm = client::New(runtime, nullptr);
  EXPECT_EQ(rm.Transport, runtime);
  // The casts reach the transport member of the concrete clients, which the service interfaces are
  // not used for here. Comparing pointers proves that it is the same runtime and not an equal
  // copy.
  for (const auto& transport :
       {std::static_pointer_cast<organization_service::Client>(rm.OrganizationService)->transport,
        std::static_pointer_cast<project_service::Client>(rm.ProjectService)->transport,
        std::static_pointer_cast<resource_service::Client>(rm.ResourceService)->transport}) {
    EXPECT_EQ(transport, runtime);
  }
  EXPECT_EQ(std::static_pointer_cast<project_service::Client>(rm.ProjectService)->formats,
            &platform::http::openapi::Formats::Default())
      << "the standard registry when none is given";
}

TEST(ResourceManagerFacade, DefaultTransportSettings) {
  // With neither formats nor settings given, the transport falls back to the built-in host, base
  // path and scheme.
  CloudResourceManager rm = NewHTTPClientWithConfig(nullptr, nullptr);
  auto runtime = std::dynamic_pointer_cast<platform::http::openapi::Runtime>(rm.Transport);
  ASSERT_TRUE(runtime);
  EXPECT_EQ(runtime->Host(), "api.yrt.example");
  EXPECT_EQ(runtime->BasePath(), "/");
  EXPECT_EQ(runtime->Schemes(), std::vector<std::string>{"http"});

  TransportConfig own{"h:2", "/base", {"https", "http"}};
  auto custom =
      std::dynamic_pointer_cast<platform::http::openapi::Runtime>(NewHTTPClientWithConfig(nullptr, &own).Transport);
  ASSERT_TRUE(custom);
  EXPECT_EQ(custom->Host(), "h:2");
  EXPECT_EQ(custom->BasePath(), "/base");
  // Comparing addresses shows that Default hands out one shared client and does not build a new
  // one for each call.
  EXPECT_EQ(&Default(), &Default());
}

}  // namespace
}  // namespace sdk::resource_manager::client
