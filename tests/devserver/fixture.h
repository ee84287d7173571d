#pragma once

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "devserver/server.h"
#include "platform/json/value.h"

namespace devserver::testing {

// A clock the test moves by hand, so expiry is exercised without waiting.
class FakeClock {
 public:
  Time Now() const { return Time{} + std::chrono::milliseconds(ms_->load()); }
  void Advance(std::chrono::milliseconds d) { *ms_ += d.count(); }
  Clock AsClock() const {
    return [ms = ms_] { return Time{} + std::chrono::milliseconds(ms->load()); };
  }

 private:
  // 2023-05-01T10:20:30.000Z
  std::shared_ptr<std::atomic<std::int64_t>> ms_ = std::make_shared<std::atomic<std::int64_t>>(1682936430000);
};

// Starts one server per test on ephemeral ports with a fake clock, and talks to it over real
// HTTP/HTTPS (the identity provider's certificate is verified against the generated authority).
class ServerTest : public ::testing::Test {
 protected:
  // Options with the fake clock and one confidential client "ci"/"ci-secret".
  Options BaseOptions() const;
  void StartServer(Options options);
  void StartServer() { StartServer(BaseOptions()); }
  // Starts with BaseOptions as change leaves them, and returns the options it started with.
  Options StartServerWith(const std::function<void(Options&)>& change);

  std::unique_ptr<httplib::SSLClient> AuthClient() const;
  std::unique_ptr<httplib::Client> ApiClient() const;

  // A token answer of the client-credentials grant for ci, through the token endpoint.
  std::string FetchToken();

  // One API request with the bearer token (fetched on first use) and a JSON body when given.
  httplib::Result Api(const std::string& method, const std::string& path, const std::string& body = "");
  // The secrets service prefix of the seeded project.
  std::string SecretsBase() const;

  FakeClock clock;
  std::unique_ptr<Server> server;
  std::string token;
};

// Parses a JSON body, failing the test on malformed JSON.
platform::json::Value ParseJson(const std::string& body);
// The "code" of an RPC status body, or -1.
int RpcCode(const std::string& body);

}  // namespace devserver::testing
