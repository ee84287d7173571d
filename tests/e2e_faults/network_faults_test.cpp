// Failures below the answer: redirects elsewhere, connections closed or never answered, ports
// that refuse, certificates nobody trusts. Local endpoints stand in for the service and the
// identity provider; everything else comes from a logged-in sandbox.
#include <gtest/gtest.h>

#include <memory>

#include "e2e_faults/fault_check.h"
#include "e2e_faults/raw_server.h"
#include "support/http_test_server.h"

namespace qel::testing {
namespace {

// Replaces (or adds, or with an empty value removes) NAME in the sandbox's environment.
void setEnv(FaultSandbox& s, const std::string& name, const std::string& value) {
  auto& env = s.box().env();
  std::erase_if(env, [&](const std::string& e) { return e.starts_with(name + "="); });
  if (!value.empty()) env.push_back(name + "=" + value);
}

// Points the sandbox at apiAddress for the API and at https://authAddress for the token endpoint.
void pointAt(FaultSandbox& s, const std::string& apiAddress, const std::string& authAddress) {
  setEnv(s, "YRT_API_ADDRESS", apiAddress);
  setEnv(s, "YRT_AUTH_URL", "https://" + authAddress);
}

std::string address(TestServer& server) { return "127.0.0.1:" + std::to_string(server.port()); }

void redirectAll(TestServer& server) {
  auto moved = [](const httplib::Request&, httplib::Response& res) {
    res.status = 302;
    res.set_header("Location", "https://elsewhere.invalid/moved");
  };
  server.server().Get(".*", moved).Post(".*", moved).Patch(".*", moved).Delete(".*", moved);
}

TEST(NetworkFaults, RedirectToAnotherHostIsNotFollowed) {
  FaultSandbox s;
  SelfSignedCert cert;
  TempDir dir;
  const std::string trusted = dir / "trusted.pem";
  cert.Write(trusted);
  TestServer api;
  TestServer auth(&cert);
  redirectAll(api);
  redirectAll(auth);
  pointAt(s, address(api), address(auth));
  setEnv(s, "SSL_CERT_FILE", trusted);
  // The redirect's empty body is a status body without a message.
  CheckEveryCommand(s, {.name = "302 to another host", .expect = {.service = "Error: "}});
}

// Points every command at an API and an identity provider that fail alike (two Endpoints made
// from args), and checks that each command says so, naming the API's address.
template <class Endpoint, class... Args>
void checkBothFail(const char* name, const Args&... args) {
  FaultSandbox s;
  Endpoint api(args...);
  Endpoint auth(args...);
  pointAt(s, api.Address(), auth.Address());
  CheckEveryCommand(s, {.name = name, .expect = {.service = "Error: ", .prefix = true, .cause = api.Address()}});
}

TEST(NetworkFaults, ConnectionClosedBeforeTheAnswer) {
  checkBothFail<RawServer>("connection closed before the answer", RawServer::Mode::Close);
}

TEST(NetworkFaults, ConnectionRefused) { checkBothFail<BoundPort>("connection refused"); }

TEST(NetworkFaults, UntrustedCertificate) {
  FaultSandbox s;
  SelfSignedCert cert;
  TestServer api(&cert);
  TestServer auth(&cert);
  auto ok = [](const httplib::Request&, httplib::Response& res) { res.set_content("{}", "application/json"); };
  api.server().Get(".*", ok).Post(".*", ok).Patch(".*", ok).Delete(".*", ok);
  auth.server().Post(".*", ok);
  pointAt(s, address(api), address(auth));
  setEnv(s, "YRT_API_TLS", "");  // TLS with the usual verification, no "insecure" setting
  CheckEveryCommand(
      s, {.name = "untrusted certificate", .expect = {.service = "Error: ", .prefix = true, .cause = address(api)}});
  EXPECT_EQ(api.Connections(), 0U) << "no request may get past the handshake";
}

// Each command gives up after the request time-out of 30 seconds (all at once, so the whole
// case takes that long once).
TEST(NetworkFaults, ServerThatNeverAnswers) {
  checkBothFail<RawServer>("server that never answers", RawServer::Mode::Stall);
}

}  // namespace
}  // namespace qel::testing
