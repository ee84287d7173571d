#pragma once

// A loopback server that records every request exactly as it arrived (method, raw path, raw
// query, headers, body bytes) and answers each with the currently set status, content type and
// body; and a platform configuration pointing at it.

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "sdk/config/yrt_config.h"
#include "support/http_test_server.h"

namespace qel::testing {

struct RecordedRequest {
  std::string method;
  std::string path;                                          // as sent, escapes kept
  std::string rawQuery;                                      // as sent, without "?"
  std::vector<std::pair<std::string, std::string>> headers;  // in arrival order, names as sent
  std::string body;

  // Every value of the header name (compared without regard to case), in arrival order.
  std::vector<std::string> Values(const std::string& name) const {
    std::vector<std::string> out;
    for (const auto& [key, value] : headers) {
      if (key.size() == name.size() && std::equal(key.begin(), key.end(), name.begin(),
                                                  [](char a, char b) { return std::tolower(a) == std::tolower(b); })) {
        out.push_back(value);
      }
    }
    return out;
  }
};

// What an operation should send: method, path and raw query as on the wire, and the body; a
// body goes with "Content-Type: application/json" and no body with no Content-Type.
struct ExpectedRequest {
  std::string method;
  std::string path;
  std::string query;
  std::string body;
};

// Whether got is the request want describes; the failure names each part that differs.
inline ::testing::AssertionResult SameRequest(const RecordedRequest& got, const ExpectedRequest& want) {
  std::vector<std::string> contentType;
  if (!want.body.empty()) contentType = {"application/json"};
  auto result = ::testing::AssertionSuccess();
  auto differs = [&](const char* part, const auto& g, const auto& w) {
    if (g == w) return;
    if (result) result = ::testing::AssertionFailure();
    result << part << " differs: got " << ::testing::PrintToString(g) << ", want " << ::testing::PrintToString(w)
           << "; ";
  };
  differs("method", got.method, want.method);
  differs("path", got.path, want.path);
  differs("query", got.rawQuery, want.query);
  differs("body", got.body, want.body);
  differs("Content-Type", got.Values("Content-Type"), contentType);
  return result;
}

struct CannedAnswer {
  int status = 200;
  std::string contentType = "application/json";  // empty: no Content-Type header
  std::string body = "{}";
};

class RecordingServer {
 public:
  explicit RecordingServer(const SelfSignedCert* cert = nullptr) : server_(cert) {
    auto handler = [this](const httplib::Request& req, httplib::Response& res) { handle(req, res); };
    auto& s = server_.server();
    s.Get(".*", handler);
    s.Post(".*", handler);
    s.Put(".*", handler);
    s.Patch(".*", handler);
    s.Delete(".*", handler);
  }

  void SetAnswer(CannedAnswer answer) {
    std::lock_guard lock(mu_);
    answer_ = std::move(answer);
  }
  std::vector<RecordedRequest> Requests() const {
    std::lock_guard lock(mu_);
    return requests_;
  }
  std::optional<RecordedRequest> Last() const {
    std::lock_guard lock(mu_);
    if (requests_.empty()) return std::nullopt;
    return requests_.back();
  }
  void Clear() {
    std::lock_guard lock(mu_);
    requests_.clear();
  }
  // Distinct client connections that have sent a request.
  std::size_t Connections() const { return server_.Connections(); }
  std::string Address() { return "127.0.0.1:" + std::to_string(server_.port()); }
  httplib::Server& server() { return server_.server(); }

 private:
  void handle(const httplib::Request& req, httplib::Response& res) {
    RecordedRequest r;
    r.method = req.method;
    auto q = req.target.find('?');
    r.path = req.target.substr(0, q);
    if (q != std::string::npos) r.rawQuery = req.target.substr(q + 1);
    for (const auto& [key, value] : req.headers) r.headers.emplace_back(key, value);
    r.body = req.body;
    std::lock_guard lock(mu_);
    requests_.push_back(std::move(r));
    res.status = answer_.status;
    res.body = answer_.body;
    if (!answer_.contentType.empty()) res.set_header("Content-Type", answer_.contentType);
  }

  TestServer server_;
  mutable std::mutex mu_;
  std::vector<RecordedRequest> requests_;
  CannedAnswer answer_;
};

// A platform configuration for the API at address, plain HTTP unless tls is given, with a
// settable token (or token failure) and profile. Counts the tokens it was asked for.
class StubPlatform final : public sdk::config::YRTConfig {
 public:
  std::string address = "127.0.0.1:1";
  std::optional<platform::http::TlsSettings> tls;
  sdk::profile::UserProfile profile;
  platform::oauth2::Token token{"tok", "bearer", "", {}};
  platform::Error tokenError;
  mutable std::atomic<int> tokenCalls = 0;

  std::string APIAddress() const override { return address; }
  std::optional<platform::http::TlsSettings> APITLSConfig() const override { return tls; }
  platform::http::Url PortalURL() const override { return {}; }
  sdk::profile::UserProfile* Profile() const override { return const_cast<sdk::profile::UserProfile*>(&profile); }
  std::string SCADAAddress() const override { return "127.0.0.1:2"; }
  std::optional<platform::http::TlsSettings> SCADATLSConfig() const override { return std::nullopt; }
  platform::Result<platform::oauth2::Token> Token() const override {
    ++tokenCalls;
    if (tokenError) return platform::Fail(tokenError);
    return token;
  }
};

}  // namespace qel::testing
