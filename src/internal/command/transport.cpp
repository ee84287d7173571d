/*
 * Marks outgoing HTTP requests with the CLI's version by slipping a header-adding layer in front
 * of a runtime's transport before a client is built on that runtime.
 */
#include "internal/command/transport.h"

#include <string>

#include "build_info.h"
#include "sdk/httpclient/httpclient.h"

namespace qel::command {

platform::Result<platform::http::Response> transport::RoundTrip(platform::http::Request& request) {
  request.header.Add("x-wbn-requester", std::string("cli-") + build::kVersion);
  return child->RoundTrip(request);
}

void injectRequestInformation(platform::http::openapi::Runtime& runtime) {
  // The old transport becomes the new layer's child, so a second call on the same runtime would
  // add the header twice.
  runtime.SetTransport(std::make_shared<transport>(runtime.Transport()));
}

platform::Result<std::shared_ptr<clients::secret_service::ClientService>> newSecretsClient(
    const sdk::httpclient::Config& settings) {
  auto runtime = sdk::httpclient::New(settings);
  if (!runtime) return platform::Fail(runtime.error());
  injectRequestInformation(**runtime);
  return clients::secret_service::New(*runtime, nullptr);
}

}  // namespace qel::command
