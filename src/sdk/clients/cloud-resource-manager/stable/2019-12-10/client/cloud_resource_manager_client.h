#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/http/openapi/formats.h"
#include "platform/http/openapi/operation.h"
#include "sdk/clients/cloud-resource-manager/stable/2019-12-10/client/organization_service/organization_service_client.h"
#include "sdk/clients/cloud-resource-manager/stable/2019-12-10/client/project_service/project_service_client.h"
#include "sdk/clients/cloud-resource-manager/stable/2019-12-10/client/resource_service/resource_service_client.h"

namespace sdk::resource_manager::client {

// The resource manager's three services over one runtime.
struct CloudResourceManager {
  std::shared_ptr<organization_service::ClientService> OrganizationService;
  std::shared_ptr<project_service::ClientService> ProjectService;
  std::shared_ptr<resource_service::ClientService> ResourceService;
  std::shared_ptr<platform::http::openapi::ClientTransport> Transport;
};

// Where a client made by NewHTTPClientWithConfig sends its requests.
struct TransportConfig {
  std::string Host;
  std::string BasePath;
  std::vector<std::string> Schemes;
};

// The single scheme "http".
const std::vector<std::string>& DefaultSchemes();
// The platform's API host name without a port, base path "/", DefaultSchemes().
TransportConfig DefaultTransportConfig();

// Each service submits to transport and hands formats (none: the standard registry) to its readers.
CloudResourceManager New(std::shared_ptr<platform::http::openapi::ClientTransport> transport,
                         const platform::http::openapi::Formats* formats);

// A client over a new runtime for config's host, base path and schemes (none:
// DefaultTransportConfig()), with formats or the standard registry.
CloudResourceManager NewHTTPClientWithConfig(const platform::http::openapi::Formats* formats,
                                             const TransportConfig* config);
CloudResourceManager NewHTTPClient(const platform::http::openapi::Formats* formats);

// A client with the default settings, made on first use; nothing in this program sends through it.
const CloudResourceManager& Default();

}  // namespace sdk::resource_manager::client
