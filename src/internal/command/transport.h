#pragma once

#include <memory>

#include "internal/clients/tamber_secrets/client/secret_service/secret_service_client.h"
#include "platform/http/openapi/runtime.h"
#include "platform/http/round_tripper.h"
#include "sdk/httpclient/config.h"

namespace qel::command {

// The requester-header layer: adds "x-wbn-requester: cli-<version>" to the request itself, after
// any earlier values of that header, then passes the request to child and returns its result.
class transport final : public platform::http::RoundTripper {
 public:
  explicit transport(std::shared_ptr<platform::http::RoundTripper> next) : child(std::move(next)) {}

  platform::Result<platform::http::Response> RoundTrip(platform::http::Request& request) override;

  std::shared_ptr<platform::http::RoundTripper> child;
};

// Puts the requester-header layer in front of the runtime's current transport.
void injectRequestInformation(platform::http::openapi::Runtime& runtime);

// The secrets service client of the command table: the HTTP client that New builds for
// settings, with the requester-header layer in front, and no format registry. New's error is
// returned as it is.
platform::Result<std::shared_ptr<clients::secret_service::ClientService>> newSecretsClient(
    const sdk::httpclient::Config& settings);

}  // namespace qel::command
