/*
 * Describes the organization calls of the resource manager API and offers them as a client behind
 * an abstract interface. The operation macros bind an HTTP method, path, answer type and
 * parameters to a name. QEL_ORGANIZATION_SERVICE_OPERATIONS then lists those names again, and
 * expanding it gives ClientService its methods, Client its overrides and the .cpp its definitions.
 * A new operation therefore needs both a description and an entry in the list. Callers get a
 * client from New and hold it as a ClientService.
 */
#pragma once

#include <memory>
#include <vector>

#include "platform/http/openapi/formats.h"
#include "platform/http/openapi/operation.h"
#include "sdk/clients/cloud-resource-manager/stable/2019-12-10/client/params.h"

namespace sdk::resource_manager::client::organization_service {

// The suffix is joined to the shared prefix as adjacent string literals, so "/organizations"
// becomes "/resource-manager/2019-12-10/organizations"; it has to stay a literal for this to
// compile. A path with {id} goes with IDParam, and GetRole adds RoleIDParam for {roleId}. Create
// takes its request model by reference, while the PUT operations and TestIamPermissions take a
// body type of their own by value.
QEL_RESOURCE_MANAGER_OPERATION(OrganizationServiceCreate, "OrganizationService_Create", "POST", "/organizations",
                               models::ResourcemanagerOrganizationCreateResponse,
                               BodyByReference<models::ResourcemanagerOrganizationCreateRequest>::Param)
QEL_RESOURCE_MANAGER_OPERATION(OrganizationServiceGet, "OrganizationService_Get", "GET", "/organizations/{id}",
                               models::ResourcemanagerOrganizationGetResponse, IDParam)
QEL_RESOURCE_MANAGER_OPERATION(OrganizationServiceGetIamPolicy, "OrganizationService_GetIamPolicy", "GET",
                               "/organizations/{id}/iam-policy",
                               models::ResourcemanagerOrganizationGetIamPolicyResponse, IDParam)
QEL_RESOURCE_MANAGER_OPERATION(OrganizationServiceGetRole, "OrganizationService_GetRole", "GET",
                               "/organizations/{id}/{roleId}", models::ResourcemanagerOrganizationGetRoleResponse,
                               IDParam, RoleIDParam)
QEL_RESOURCE_MANAGER_OPERATION(OrganizationServiceList, "OrganizationService_List", "GET", "/organizations",
                               models::ResourcemanagerOrganizationListResponse, QEL_PAGINATION)
QEL_RESOURCE_MANAGER_OPERATION(OrganizationServiceListRoles, "OrganizationService_ListRoles", "GET",
                               "/organizations/{id}/roles", models::ResourcemanagerOrganizationListRolesResponse,
                               IDParam, QEL_PAGINATION)
QEL_RESOURCE_MANAGER_OPERATION(OrganizationServiceSetIamPolicy, "OrganizationService_SetIamPolicy", "PUT",
                               "/organizations/{id}/iam-policy",
                               models::ResourcemanagerOrganizationSetIamPolicyResponse,
                               BodyByValue<OrganizationServiceSetIamPolicyBody>::Param, IDParam)
QEL_RESOURCE_MANAGER_OPERATION(OrganizationServiceSetName, "OrganizationService_SetName", "PUT",
                               "/organizations/{id}/name", models::ResourcemanagerOrganizationSetNameResponse,
                               BodyByValue<OrganizationServiceSetNameBody>::Param, IDParam)
QEL_RESOURCE_MANAGER_OPERATION(OrganizationServiceTestIamPermissions, "OrganizationService_TestIamPermissions", "POST",
                               "/organizations/{id}/test-iam-permissions",
                               models::ResourcemanagerOrganizationTestIamPermissionsResponse,
                               BodyByValue<OrganizationServiceTestIamPermissionsBody>::Param, IDParam)

#define QEL_ORGANIZATION_SERVICE_OPERATIONS(X) \
  X(OrganizationServiceCreate)                 \
  X(OrganizationServiceGet)                    \
  X(OrganizationServiceGetIamPolicy)           \
  X(OrganizationServiceGetRole)                \
  X(OrganizationServiceList)                   \
  X(OrganizationServiceListRoles)              \
  X(OrganizationServiceSetIamPolicy)           \
  X(OrganizationServiceSetName)                \
  X(OrganizationServiceTestIamPermissions)

// The organization service: operations as in the secrets service client; a default answer
// carries this API's own RPCStatus.
class ClientService {
 public:
  // Virtual, so that a client can be destroyed through this interface.
  virtual ~ClientService() = default;
  // An operation described above but left out of the list gets no method here.
  QEL_ORGANIZATION_SERVICE_OPERATIONS(QEL_DECLARE_OPERATION_METHOD)
  // Replaces the transport (see ServiceClient).
  virtual void SetTransport(std::shared_ptr<platform::http::openapi::ClientTransport> transport) = 0;
};

// Adds no state of its own: the constructors are inherited, and SetTransport has to come from
// ServiceClient, since nothing here names it.
class Client final : public sdk::httpclient::operation::ServiceClient<ClientService> {
 public:
  using ServiceClient::ServiceClient;
  QEL_ORGANIZATION_SERVICE_OPERATIONS(QEL_OVERRIDE_OPERATION_METHOD)
};

// The transport comes as a shared pointer and can be replaced later through SetTransport; formats
// is a plain pointer, which conveys no ownership, and the interface has no call to replace it.
std::shared_ptr<ClientService> New(std::shared_ptr<platform::http::openapi::ClientTransport> transport,
                                   const platform::http::openapi::Formats* formats);

}  // namespace sdk::resource_manager::client::organization_service
