#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/http/openapi/operation.h"
#include "platform/http/round_tripper.h"

namespace platform::http::openapi {

// The client runtime: submits operations to one host. Requests go through its transport
// (replaceable at any time; a request uses the transport current when it is sent).
//
// Per request: the scheme is the runtime's own when it has one ("https" preferred among
// several), else the operation's (same preference), else "http"; the path is the base path
// joined with the pattern, every "{name}" replaced by its path parameter escaped as one
// segment; the query is form-encoded in name order; "Accept" carries the produced media types
// and a request with a body "Content-Type: application/json". The answer's Content-Type
// ("application/json" when absent) selects the decoder: "parse content type: <cause>" when it
// cannot be parsed, "no consumer: <quoted type>" when none is registered.
class Runtime final : public ClientTransport {
 public:
  static constexpr Duration DefaultTimeout = std::chrono::seconds(30);

  // basePath "" becomes "/". The initial transport is a DefaultPooledTransport() without TLS.
  Runtime(std::string host, std::string basePath, std::vector<std::string> schemes);

  Result<std::any> Submit(const ClientOperation& operation) override;

  void SetTransport(std::shared_ptr<RoundTripper> transport);
  std::shared_ptr<RoundTripper> Transport() const;

  // Registers (or replaces) the decoder of a media type ("application/json" is registered).
  void SetConsumer(std::string mediaType, std::shared_ptr<const Consumer> consumer);

  // The registry handed to request writers and authenticators (Formats::Default()).
  void SetFormats(const Formats* formats) { formats_ = formats; }

  const std::string& Host() const { return host_; }
  const std::string& BasePath() const { return basePath_; }
  const std::vector<std::string>& Schemes() const { return schemes_; }

 private:
  std::shared_ptr<const Consumer> consumerFor(const std::string& mediaType) const;

  std::string host_;
  std::string basePath_;
  std::vector<std::string> schemes_;
  const Formats* formats_;
  mutable std::mutex mu_;
  std::shared_ptr<RoundTripper> transport_;
  std::map<std::string, std::shared_ptr<const Consumer>> consumers_;
};

// The scheme a request uses (see Runtime).
std::string PickScheme(const std::vector<std::string>& runtimeSchemes,
                       const std::vector<std::string>& operationSchemes);

}  // namespace platform::http::openapi
