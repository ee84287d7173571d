/*
 * Builds the options, starts a server on the fixture's clock and talks to it over loopback with a
 * new httplib client for each request. StartServer has to come before the client, token and path
 * helpers, since they read ports, the certificate file and the project ids from the server it
 * creates. Api depends on FetchToken for its bearer token.
 */
#include "fixture.h"

#include "devserver/crypto.h"

namespace devserver::testing {

Options ServerTest::BaseOptions() const {
  Options o;
  // The returned function shares the fixture's counter, so clock.Advance also moves the time of a
  // server that is already running.
  o.clock = clock.AsClock();
  o.clients = {{"ci", "ci-secret", true, true}};
  o.workerThreads = 4;
  return o;
}

void ServerTest::StartServer(Options options) {
  server = std::make_unique<Server>(std::move(options));
  auto ports = server->Start();
  ASSERT_TRUE(ports) << ports.error().Text();
}

Options ServerTest::StartServerWith(const std::function<void(Options&)>& change) {
  Options options = BaseOptions();
  change(options);
  StartServer(options);
  return options;
}

std::unique_ptr<httplib::SSLClient> ServerTest::AuthClient() const {
  auto c = std::make_unique<httplib::SSLClient>("127.0.0.1", server->ports().auth);
  c->set_ca_cert_path(server->CaFile().c_str());
  c->enable_server_certificate_verification(true);
  return c;
}

std::unique_ptr<httplib::Client> ServerTest::ApiClient() const {
  return std::make_unique<httplib::Client>("127.0.0.1", server->ports().api);
}

std::string ServerTest::FetchToken() {
  auto res = AuthClient()->Post("/oauth2/token", {{"Authorization", "Basic " + Base64Encode("ci:ci-secret")}},
                                "grant_type=client_credentials&audience=https%3A%2F%2Fapi.example",
                                "application/x-www-form-urlencoded");
  // EXPECT is used because ASSERT needs a void function; the check below then returns an empty
  // string on a transport failure.
  EXPECT_TRUE(res) << httplib::to_string(res.error());
  if (!res) return {};
  EXPECT_EQ(res->status, 200) << res->body;
  auto answer = ParseJson(res->body);
  const auto* at = answer.Find("access_token");
  return at ? at->Text() : std::string();
}

httplib::Result ServerTest::Api(const std::string& method, const std::string& path, const std::string& body) {
  // Only an empty token is fetched. A test may set a forged or expired one and it is sent
  // unchanged.
  if (token.empty()) token = FetchToken();
  httplib::Headers h{{"Authorization", "Bearer " + token}};
  auto c = ApiClient();
  if (method == "GET") return c->Get(path, h);
  if (method == "DELETE") return c->Delete(path, h);
  if (method == "POST") return c->Post(path, h, body, "application/json");
  if (method == "PUT") return c->Put(path, h, body, "application/json");
  return c->Patch(path, h, body, "application/json");
}

std::string ServerTest::SecretsBase() const {
  return "/secrets/2022-12-01/organizations/" + server->OrganizationId() + "/projects/" + server->ProjectId();
}

platform::json::Value ParseJson(const std::string& body) {
  auto v = platform::json::Parse(body);
  EXPECT_TRUE(v) << "not JSON: " << body;
  return v ? *v : platform::json::Value();
}

int RpcCode(const std::string& body) {
  auto v = platform::json::Parse(body);
  // Requiring all three keys means that a code other than -1 also proves the body has the full
  // status shape.
  if (!v || v->Find("code") == nullptr || v->Find("details") == nullptr || v->Find("message") == nullptr) return -1;
  return std::stoi(v->Find("code")->Text());
}

}  // namespace devserver::testing
