/*
 * Assembles the three service clients over one shared transport. NewHTTPClient calls
 * NewHTTPClientWithConfig without a config; that function settles the host, base path and schemes,
 * builds a runtime from them and passes it to New. A caller with its own transport can call New
 * directly.
 */
#include "sdk/clients/cloud-resource-manager/stable/2019-12-10/client/cloud_resource_manager_client.h"

#include "platform/http/openapi/runtime.h"
#include "sdk/config/platform_defaults.h"

namespace sdk::resource_manager::client {

namespace openapi = platform::http::openapi;

const std::vector<std::string>& DefaultSchemes() {
  static const std::vector<std::string> schemes{"http"};
  return schemes;
}

TransportConfig DefaultTransportConfig() { return {sdk::config::defaults::kAPIHost, "/", DefaultSchemes()}; }

CloudResourceManager New(std::shared_ptr<openapi::ClientTransport> transport, const openapi::Formats* formats) {
  // Replaced once here, so all three services receive the same registry.
  if (formats == nullptr) formats = &openapi::Formats::Default();
  return CloudResourceManager{
      .OrganizationService = organization_service::New(transport, formats),
      .ProjectService = project_service::New(transport, formats),
      .ResourceService = resource_service::New(transport, formats),
      .Transport = transport,
  };
}

CloudResourceManager NewHTTPClientWithConfig(const openapi::Formats* formats, const TransportConfig* config) {
  // Works on a copy, so the caller's config is left unchanged.
  TransportConfig settings = config != nullptr ? *config : DefaultTransportConfig();
  auto runtime = std::make_shared<openapi::Runtime>(settings.Host, settings.BasePath, settings.Schemes);
  return New(std::move(runtime), formats);
}

CloudResourceManager NewHTTPClient(const openapi::Formats* formats) {
  return NewHTTPClientWithConfig(formats, nullptr);
}

// The static is initialized once, even when threads race for the first call; later calls return
// the same client.
const CloudResourceManager& Default() {
  static const CloudResourceManager client = NewHTTPClient(nullptr);
  return client;
}

}  // namespace sdk::resource_manager::client
