// Answers of the secrets service as operations return them and as the user sees them.

#include <gtest/gtest.h>

#include "internal/clients/tamber_secrets/client/secret_service/secret_service_client.h"
#include "internal/command/fmt.h"
#include "internal/command/transport.h"
#include "platform/http/openapi/api_error.h"
#include "support/recording_server.h"

namespace qel::clients::secret_service {
namespace {

using qel::testing::CannedAnswer;
using qel::testing::RecordingServer;
using qel::testing::StubPlatform;

// The start of the operation's answer texts. The path keeps its placeholders, so the text names
// the operation and not the organization, project or app that was asked for.
const std::string kGetApp =
    "[GET /secrets/2022-12-01/organizations/{location.organization_id}/projects/{location.project_id}/apps/{name}]";

// Runs the real client against a local server that gives one canned answer. The platform stub
// points the client at that server and stays reachable through platform_, so a test can change its
// behaviour after the client is built.
class SecretsAnswers : public ::testing::Test {
 protected:
  SecretsAnswers() {
    platform_->address = server_.Address();
    sdk::httpclient::Config settings;
    settings.YRTConfig = platform_;
    auto built = command::newSecretsClient(settings);
    // ASSERT can't be used in a constructor, so a failed build leaves client_ null. That is why
    // the tests check client_ before the first call.
    EXPECT_TRUE(built) << built.error().Text();
    if (built) client_ = *built;
  }

  // The answer has to be in place before the request goes out. It stays set until the next
  // SetAnswer, and the parameters need to live only for the duration of the call.
  platform::Result<GetAppOK> getApp(CannedAnswer answer) {
    server_.SetAnswer(std::move(answer));
    auto p = NewGetAppParams().WithLocationOrganizationID("o1").WithLocationProjectID("p1").WithName("web");
    return client_->GetApp(&p);
  }

  // Declared first, so it is running before the constructor reads its address and is destroyed
  // after the client that talks to it.
  RecordingServer server_;
  std::shared_ptr<StubPlatform> platform_ = std::make_shared<StubPlatform>();
  std::shared_ptr<ClientService> client_;
};

struct AnswerCase {
  const char* name;
  CannedAnswer answer;
  // For a success: the payload as JSON. For a failure: the error's text and what the user sees.
  std::string payload;
  // An empty text marks the row as a success; shown is then not looked at.
  std::string error;
  std::string shown;
};

// Covers the choice between result and error: 200 gives the result, other statuses give an error.
// A missing or unknown content type matters only together with the body, as the rows for an empty
// answer and for text/html show.
TEST_F(SecretsAnswers, StatusContentTypeAndBodyGiveResultOrError) {
  // What a default answer looks like when its body is empty: a status record with zero values, not
  // a missing one.
  const std::string emptyStatus = "&{Code:0 Details:[] Message:}";
  // Decoding stops after the first JSON value, so whatever follows is ignored, even bytes that are
  // not UTF-8. Fields absent from the body take zero values: {"app":{"name":"web"}} comes back
  // with year 1 timestamps and a null sync_integrations. A default answer shows the user just its
  // message, but for 204 that answer is wrapped in an API error, whose whole text is shown.
  const AnswerCase cases[] = {
      {"200 with an app",
       {200, "application/json", R"({"app":{"name":"web"}})"},
       R"({"app":{"created_at":"0001-01-01T00:00:00.000Z","name":"web","sync_integrations":null,"updated_at":"0001-01-01T00:00:00.000Z"}})",
       "",
       ""},
      {"200 with an empty body: an empty record", {200, "application/json", ""}, "{}", "", ""},
      {"content after the first JSON value is ignored",
       {200, "application/json", R"({"app":{"name":"a"}} {"app": tail)"},
       R"({"app":{"created_at":"0001-01-01T00:00:00.000Z","name":"a","sync_integrations":null,"updated_at":"0001-01-01T00:00:00.000Z"}})",
       "",
       ""},
      {"a second whole value after the first is ignored",
       {200, "application/json", R"({"app":{"name":"a"}} {"app":{"name":"b"}})"},
       R"({"app":{"created_at":"0001-01-01T00:00:00.000Z","name":"a","sync_integrations":null,"updated_at":"0001-01-01T00:00:00.000Z"}})",
       "",
       ""},
      {"bytes that are not UTF-8 after the first value are ignored",
       {200, "application/json", "{\"app\":{\"name\":\"a\"}} \xff\"}"},
       R"({"app":{"created_at":"0001-01-01T00:00:00.000Z","name":"a","sync_integrations":null,"updated_at":"0001-01-01T00:00:00.000Z"}})",
       "",
       ""},
      {"media type parameters do not matter",
       {200, "application/json; charset=utf-8", R"({"app":null})"},
       "{}",
       "",
       ""},
      {"no content type and no body is an empty record", {200, "", ""}, "{}", "", ""},
      {"unknown content type",
       {200, "text/html", "<p>hi</p>"},
       "",
       R"(no consumer: "text/html")",
       R"(Error: no consumer: "text/html")"},
      {"content type that cannot be parsed",
       {200, "application/", "{}"},
       "",
       "parse content type: mime: expected token after slash",
       "Error: parse content type: mime: expected token after slash"},
      {"404 with a status body shows its message",
       {404, "application/json", R"({"code":5,"message":"not found","details":[]})"},
       "",
       kGetApp + "[404] GetApp default  &{Code:5 Details:[] Message:not found}",
       "Error: not found"},
      {"404 with an empty body shows nothing after Error:",
       {404, "application/json", ""},
       "",
       kGetApp + "[404] GetApp default  " + emptyStatus,
       "Error: "},
      {"500 with a status body",
       {500, "application/json", R"({"code":13,"message":"internal"})"},
       "",
       kGetApp + "[500] GetApp default  &{Code:13 Details:[] Message:internal}",
       "Error: internal"},
      {"a redirect is a default answer, not followed",
       {302, "application/json", R"({"message":"moved"})"},
       "",
       kGetApp + "[302] GetApp default  &{Code:0 Details:[] Message:moved}",
       "Error: moved"},
      {"204 is the API error, shown whole",
       {204, "application/json", ""},
       "",
       "unexpected success response: content available as default response in error (status 204): '" + kGetApp +
           "[204] GetApp default  " + emptyStatus + "'",
       "Error: unexpected success response: content available as default response in error (status 204): '" + kGetApp +
           "[204] GetApp default  " + emptyStatus + "'"},
  };
  ASSERT_TRUE(client_);
  for (const AnswerCase& c : cases) {
    auto result = getApp(c.answer);
    if (c.error.empty()) {
      ASSERT_TRUE(result) << c.name << ": " << result.error().Text();
      // A success has to carry a record even for an empty body, so the payload can be dereferenced
      // without a further check by the caller.
      ASSERT_TRUE(result->Payload) << c.name;
      EXPECT_EQ(models::ToJSON(*result->Payload), c.payload) << c.name;
    } else {
      ASSERT_FALSE(result) << c.name;
      EXPECT_EQ(result.error().Text(), c.error) << c.name;
      EXPECT_EQ(command::fmtErr(result.error()), c.shown) << c.name;
    }
  }
}

// The bodies are cut short, hold a number where a string belongs, or are cut short under an error
// status. In the last case the decoder error takes the place of the 404 answer, so the caller no
// longer gets a status error.
TEST_F(SecretsAnswers, UndecodableBodiesFailWithTheDecoderError) {
  const CannedAnswer cases[] = {
      {200, "application/json", R"({"app":)"},
      {200, "application/json", R"({"app":{"name":5}})"},
      {404, "application/json", R"({"message":)"},
  };
  ASSERT_TRUE(client_);
  for (const CannedAnswer& c : cases) {
    auto result = getApp(c);
    ASSERT_FALSE(result) << c.body;
    EXPECT_EQ(StatusError(result.error()), nullptr) << c.body << ": not a status error";
    EXPECT_NE(result.error().Text().find("failed to decode"), std::string::npos) << result.error().Text();
  }
}

// Each row expects exactly one of the three classes to be set. The codes are apart: 5 comes from
// the body, while Code() gives the HTTP status.
TEST_F(SecretsAnswers, DefaultAnswerClassifiesItsStatus) {
  struct Row {
    int status;
    bool redirect, client, server;
  };
  const Row rows[] = {{302, true, false, false}, {404, false, true, false}, {503, false, false, true}};
  ASSERT_TRUE(client_);
  for (const Row& r : rows) {
    auto result = getApp({r.status, "application/json", R"({"code":5,"message":"m"})"});
    ASSERT_FALSE(result) << r.status;
    // The pointer refers to the error held by result, so result has to stay alive while answer is
    // used.
    const GetAppDefault* answer = sdk::httpclient::operation::DefaultOf<GetAppOperation>(result.error());
    ASSERT_NE(answer, nullptr) << r.status;
    EXPECT_EQ(answer->Code(), r.status);
    EXPECT_TRUE(answer->IsCode(r.status));
    EXPECT_FALSE(answer->IsCode(200));
    EXPECT_FALSE(answer->IsSuccess());
    EXPECT_EQ(answer->IsRedirect(), r.redirect) << r.status;
    EXPECT_EQ(answer->IsClientError(), r.client) << r.status;
    EXPECT_EQ(answer->IsServerError(), r.server) << r.status;
    ASSERT_TRUE(answer->GetPayload());
    EXPECT_EQ(answer->GetPayload()->Code, 5);
    EXPECT_EQ(answer->GetPayload()->Message, "m");
    EXPECT_EQ(answer->String(), answer->Error());
  }
  // Another operation's default answer is not taken for this one's.
  auto result = getApp({404, "application/json", "{}"});
  ASSERT_FALSE(result);
  // The lookup depends on the operation's type, not on the status, so an error of GetApp gives
  // null for ListApps.
  EXPECT_EQ(sdk::httpclient::operation::DefaultOf<ListAppsOperation>(result.error()), nullptr);
}

// A 2xx status other than 200 is a failure for the caller, yet the decoded body isn't lost: the
// API error carries the default answer in Response.
TEST_F(SecretsAnswers, UnexpectedSuccessCarriesTheDefaultAnswer) {
  ASSERT_TRUE(client_);
  auto result = getApp({201, "application/json", R"({"message":"created"})"});
  ASSERT_FALSE(result);
  const auto* api = platform::As<platform::http::openapi::APIError>(result.error());
  ASSERT_NE(api, nullptr);
  EXPECT_EQ(api->Code, 201);
  const GetAppDefault* answer = sdk::httpclient::operation::DefaultOf<GetAppOperation>(api->Response);
  ASSERT_NE(answer, nullptr);
  // True for the answer's status 201, although the call as a whole failed; the two must not be
  // confused.
  EXPECT_TRUE(answer->IsSuccess());
  EXPECT_EQ(answer->GetPayload()->Message, "created");
}

TEST_F(SecretsAnswers, SuccessAnswerTexts) {
  ASSERT_TRUE(client_);
  auto result = getApp({200, "application/json", ""});
  ASSERT_TRUE(result);
  // An empty body leaves App null, which the text prints as <nil>.
  EXPECT_EQ(result->Error(), kGetApp + "[200] getAppOK  &{App:<nil>}");
  EXPECT_EQ(result->String(), result->Error());
  EXPECT_TRUE(result->IsSuccess());
  EXPECT_TRUE(result->IsCode(200));
  EXPECT_FALSE(result->IsCode(201));
  EXPECT_EQ(result->Code(), 200);
}

// The payload has no fixed model, so numbers must keep their spelling: the 30-digit integer would
// lose digits as a double, and 1.50e3 or -0.0 could be rewritten. Only the spaces between tokens
// go. An empty body becomes null.
TEST_F(SecretsAnswers, FreeFormAnswersKeepTheValueAsReceived) {
  struct Row {
    const char* body;
    std::string value;
  };
  const Row rows[] = {
      {R"({"big": 123456789012345678901234567890, "e": [1.50e3, -0.0], "s": "x<y"})",
       R"({"big":123456789012345678901234567890,"e":[1.50e3,-0.0],"s":"x<y"})"},
      {R"("done")", R"("done")"},
      {"", "null"},
  };
  ASSERT_TRUE(client_);
  for (const Row& r : rows) {
    server_.SetAnswer({200, "application/json", r.body});
    auto p = NewDeleteAppParams().WithLocationOrganizationID("o1").WithLocationProjectID("p1").WithName("web");
    auto result = client_->DeleteApp(&p);
    ASSERT_TRUE(result) << r.body << ": " << result.error().Text();
    EXPECT_EQ(result->Payload.Serialize(false), r.value);
    EXPECT_EQ(result->Error(),
              "[DELETE /secrets/2022-12-01/organizations/{location.organization_id}/projects/{location.project_id}/"
              "apps/{name}][200] deleteAppOK  " +
                  r.value);
  }
}

// A failure before any answer exists has no status or payload, so the text names the method and
// the URL.
TEST_F(SecretsAnswers, TransportFailuresNameMethodAndUrl) {
  // Set after the client was built. The stub is shared with the client, so the next request sees
  // it.
  platform_->tokenError = platform::NewError("token endpoint unreachable");
  ASSERT_TRUE(client_);
  auto result = getApp({200, "application/json", "{}"});
  ASSERT_FALSE(result);
  // Here the placeholders are filled in: o1, p1 and web come from getApp, unlike in the text of a
  // received answer.
  std::string url = "http://" + server_.Address() + "/secrets/2022-12-01/organizations/o1/projects/p1/apps/web";
  EXPECT_EQ(command::fmtErr(result.error()), "Error: Get \"" + url + "\": token endpoint unreachable");
  // The added method and URL must not hide the original error from callers that test for it.
  EXPECT_TRUE(platform::Is(result.error(), platform_->tokenError));
  EXPECT_TRUE(server_.Requests().empty()) << "nothing is sent without a token";
}

}  // namespace
}  // namespace qel::clients::secret_service
