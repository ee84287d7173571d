/*
 * Offers the paged, scoped listing of resources as a client behind an abstract interface, with the
 * same list-driven layout as the organization and project clients.
 */
#pragma once

#include <memory>
#include <vector>

#include "platform/http/openapi/formats.h"
#include "platform/http/openapi/operation.h"
#include "sdk/clients/cloud-resource-manager/stable/2019-12-10/client/params.h"

namespace sdk::resource_manager::client::resource_service {

// The full path is "/resource-manager/2019-12-10/resources"; the scope travels as the query
// parameters scope.id and scope.type, not in the path.
QEL_RESOURCE_MANAGER_OPERATION(ResourceServiceList, "ResourceService_List", "GET", "/resources",
                               models::ResourcemanagerResourceListResponse, QEL_PAGINATION, ScopeIDParam,
                               ScopeTypeParam)

#define QEL_RESOURCE_SERVICE_OPERATIONS(X) X(ResourceServiceList)

// The resource service: operations as in the secrets service client; a default answer carries
// this API's own RPCStatus.
class ClientService {
 public:
  virtual ~ClientService() = default;
  QEL_RESOURCE_SERVICE_OPERATIONS(QEL_DECLARE_OPERATION_METHOD)
  // Replaces the transport (see ServiceClient).
  virtual void SetTransport(std::shared_ptr<platform::http::openapi::ClientTransport> transport) = 0;
};

// Takes its constructors from ServiceClient, so New's arguments need no handling here.
class Client final : public sdk::httpclient::operation::ServiceClient<ClientService> {
 public:
  using ServiceClient::ServiceClient;
  QEL_RESOURCE_SERVICE_OPERATIONS(QEL_OVERRIDE_OPERATION_METHOD)
};

std::shared_ptr<ClientService> New(std::shared_ptr<platform::http::openapi::ClientTransport> transport,
                                   const platform::http::openapi::Formats* formats);

}  // namespace sdk::resource_manager::client::resource_service

// Without this specialization the list call would use the general ParamDefaults, and its scope
// type would not start as "UNKNOWN".
template <>
struct sdk::httpclient::operation::ParamDefaults<
    sdk::resource_manager::client::resource_service::ResourceServiceListOperation>
    : sdk::resource_manager::client::ScopedListDefaults {};
