/*
 * Sends faulty requests to a running devserver and checks how it refuses them. The API test walks
 * a table of requests, comparing the HTTP status and the numeric code in the body, then makes one
 * good request to see that the server still works. The token endpoint has its own test, because it
 * answers with a textual OAuth "error" member instead of a numeric code. Within each test all rows
 * share one server, so no bad request may disturb the next.
 */
#include <gtest/gtest.h>

#include "fixture.h"

namespace devserver::testing {
namespace {

// Both numbers are needed: code 3 goes with 400, 413 and 415 alike, and code 12 with 405 as well
// as 501.
struct BadInput {
  const char* name;
  const char* method;
  std::string path;  // relative to the secrets prefix when it starts with "~"
  std::string body;
  std::string contentType;
  bool withToken;
  int status;
  int code;
};

TEST_F(ServerTest, BadInputGets4xxWithStatusBody) {
  Options o = BaseOptions();
  // The limit is lowered so that the 8192-byte body in the table exceeds it without being large.
  o.maxBodyBytes = 4096;
  StartServer(o);
  // The token comes from the server just started, so it has to be fetched after StartServer.
  token = FetchToken();
  const BadInput cases[] = {
      {"malformed JSON", "POST", "~/apps", "{\"name\":", "application/json", true, 400, 3},
      {"body not an object", "POST", "~/apps", "[1,2]", "application/json", true, 400, 3},
      {"field of the wrong type", "POST", "~/apps", R"({"name":5})", "application/json", true, 400, 3},
      {"invalid app name", "POST", "~/apps", R"({"name":"a b/c"})", "application/json", true, 400, 3},
      {"invalid secret name", "POST", "~/apps/x/kv", R"({"secret_name":"1X"})", "application/json", true, 400, 3},
      {"wrong content type", "POST", "~/apps", "name=web", "application/x-www-form-urlencoded", true, 415, 3},
      {"oversized body", "POST", "~/apps", std::string(8192, ' '), "application/json", true, 413, 3},
      {"unknown path", "GET", "/nothing/here", "", "", true, 404, 5},
      {"unknown API version", "GET", "/secrets/2099-01-01/organizations", "", "", true, 404, 5},
      {"wrong method", "PUT", "~/apps", "{}", "application/json", true, 405, 12},
      {"malformed escape", "GET", "~/apps/%zz", "", "", true, 400, 3},
      {"no token", "GET", "~/apps", "", "", false, 401, 16},
      {"unimplemented resource manager operation", "PUT", "/resource-manager/2019-12-10/projects/p/name", "{}",
       "application/json", true, 501, 12},
      {"control endpoint without its token", "GET", "/devserver/faults", "", "", true, 401, 16},
  };
  for (const auto& c : cases) {
    // "~/apps" becomes the secrets prefix followed by "/apps"; other paths are sent unchanged.
    std::string path = c.path.starts_with("~") ? SecretsBase() + c.path.substr(1) : c.path;
    // A hand-built request lets the table choose any method and leave out headers. An empty
    // contentType sends no Content-Type. The control endpoint row does carry the API token and
    // still expects 401, because that endpoint wants a different one.
    httplib::Request req;
    req.method = c.method;
    req.path = path;
    req.body = c.body;
    if (!c.contentType.empty()) req.set_header("Content-Type", c.contentType);
    if (c.withToken) req.set_header("Authorization", "Bearer " + token);
    auto res = ApiClient()->send(req);
    ASSERT_TRUE(res) << c.name << ": " << httplib::to_string(res.error());
    EXPECT_EQ(res->status, c.status) << c.name << ": " << res->body;
    EXPECT_EQ(RpcCode(res->body), c.code) << c.name << ": " << res->body;
  }
  // The server is still there after all of it.
  EXPECT_EQ(Api("GET", SecretsBase() + "/apps")->status, 200);
}

TEST_F(ServerTest, TokenEndpointErrorsAreOAuthErrors) {
  StartServer();
  const std::tuple<const char*, std::string, std::string, int, const char*> cases[] = {
      {"not a form", R"({"grant_type":"client_credentials"})", "application/json", 400, "invalid_request"},
      {"no grant type", "audience=x", "application/x-www-form-urlencoded", 400, "invalid_request"},
      {"unknown grant type", "grant_type=password", "application/x-www-form-urlencoded", 400, "unsupported_grant_type"},
      {"unknown code", "grant_type=authorization_code&code=zz&redirect_uri=x", "application/x-www-form-urlencoded", 400,
       "invalid_grant"},
  };
  for (const auto& [name, body, type, status, error] : cases) {
    // The same Authorization header goes with each row, so the differing errors come from the body
    // and its type alone.
    auto res = AuthClient()->Post("/oauth2/token?", {{"Authorization", "Basic Y2k6Y2ktc2VjcmV0"}}, body, type);
    ASSERT_TRUE(res) << name;
    EXPECT_EQ(res->status, status) << name;
    EXPECT_EQ(ParseJson(res->body).Find("error")->Text(), error) << name << ": " << res->body;
  }
}

}  // namespace
}  // namespace devserver::testing
