/*
 * Describes the project calls of the resource manager API and builds an abstract interface and its
 * client from them. One list, QEL_PROJECT_SERVICE_OPERATIONS, drives the interface, the overrides
 * and the definitions, so the three stay in step as long as an operation is both described and
 * listed. The header ends with the parameter defaults for the list call, the one operation here
 * that takes a scope.
 */
#pragma once

#include <memory>
#include <vector>

#include "platform/http/openapi/formats.h"
#include "platform/http/openapi/operation.h"
#include "sdk/clients/cloud-resource-manager/stable/2019-12-10/client/params.h"

namespace sdk::resource_manager::client::project_service {

// Delete answers with a model that wraps a long-running operation, not with the project.
// SetDescription and SetName answer with FreeForm, so their callers get a plain JSON value and no
// typed project. List takes the three paging parameters, then the two of the scope.
QEL_RESOURCE_MANAGER_OPERATION(ProjectServiceCreate, "ProjectService_Create", "POST", "/projects",
                               models::ResourcemanagerProjectCreateResponse,
                               BodyByReference<models::ResourcemanagerProjectCreateRequest>::Param)
QEL_RESOURCE_MANAGER_OPERATION(ProjectServiceDelete, "ProjectService_Delete", "DELETE", "/projects/{id}",
                               models::ResourcemanagerProjectDeleteResponse, IDParam)
QEL_RESOURCE_MANAGER_OPERATION(ProjectServiceGet, "ProjectService_Get", "GET", "/projects/{id}",
                               models::ResourcemanagerProjectGetResponse, IDParam)
QEL_RESOURCE_MANAGER_OPERATION(ProjectServiceGetIamPolicy, "ProjectService_GetIamPolicy", "GET",
                               "/projects/{id}/iam-policy", models::ResourcemanagerProjectGetIamPolicyResponse, IDParam)
QEL_RESOURCE_MANAGER_OPERATION(ProjectServiceList, "ProjectService_List", "GET", "/projects",
                               models::ResourcemanagerProjectListResponse, QEL_PAGINATION, ScopeIDParam, ScopeTypeParam)
QEL_RESOURCE_MANAGER_OPERATION(ProjectServiceSetDescription, "ProjectService_SetDescription", "PUT",
                               "/projects/{id}/description", models::FreeForm,
                               BodyByValue<ProjectServiceSetDescriptionBody>::Param, IDParam)
QEL_RESOURCE_MANAGER_OPERATION(ProjectServiceSetIamPolicy, "ProjectService_SetIamPolicy", "PUT",
                               "/projects/{id}/iam-policy", models::ResourcemanagerProjectSetIamPolicyResponse,
                               BodyByValue<ProjectServiceSetIamPolicyBody>::Param, IDParam)
QEL_RESOURCE_MANAGER_OPERATION(ProjectServiceSetName, "ProjectService_SetName", "PUT", "/projects/{id}/name",
                               models::FreeForm, BodyByValue<ProjectServiceSetNameBody>::Param, IDParam)

#define QEL_PROJECT_SERVICE_OPERATIONS(X) \
  X(ProjectServiceCreate)                 \
  X(ProjectServiceDelete)                 \
  X(ProjectServiceGet)                    \
  X(ProjectServiceGetIamPolicy)           \
  X(ProjectServiceList)                   \
  X(ProjectServiceSetDescription)         \
  X(ProjectServiceSetIamPolicy)           \
  X(ProjectServiceSetName)

// The project service: operations as in the secrets service client; a default answer carries
// this API's own RPCStatus.
class ClientService {
 public:
  // Lets an implementation be deleted through a ClientService pointer.
  virtual ~ClientService() = default;
  // Expanded inside the class, so the order of the list is also the order of the virtual methods.
  QEL_PROJECT_SERVICE_OPERATIONS(QEL_DECLARE_OPERATION_METHOD)
  // Replaces the transport (see ServiceClient).
  virtual void SetTransport(std::shared_ptr<platform::http::openapi::ClientTransport> transport) = 0;
};

// Final, so the overrides made from the list below cannot be changed further down; another
// implementation has to start from ClientService.
class Client final : public sdk::httpclient::operation::ServiceClient<ClientService> {
 public:
  using ServiceClient::ServiceClient;
  QEL_PROJECT_SERVICE_OPERATIONS(QEL_OVERRIDE_OPERATION_METHOD)
};

// Returns the interface type, so callers do not depend on Client; formats is borrowed as far as
// its type tells, while the transport is shared.
std::shared_ptr<ClientService> New(std::shared_ptr<platform::http::openapi::ClientTransport> transport,
                                   const platform::http::openapi::Formats* formats);

}  // namespace sdk::resource_manager::client::project_service

// Stands outside the client namespace because a specialization must be declared in a namespace
// that encloses its template. It has to be seen before the first use of these defaults, which is
// why it sits in the header beside the operation. ScopedListDefaults clears the parameters first
// and sets ScopeType to "UNKNOWN" after that; the other order would lose the value.
template <>
struct sdk::httpclient::operation::ParamDefaults<
    sdk::resource_manager::client::project_service::ProjectServiceListOperation>
    : sdk::resource_manager::client::ScopedListDefaults {};
