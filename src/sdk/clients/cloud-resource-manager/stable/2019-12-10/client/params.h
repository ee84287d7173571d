#pragma once

// The parameters of the resource manager operations (API version 2019-12-10), shared by its
// three services.
// Kept apart from the secrets service's like-shaped parameters on purpose: each service's
// operations follow that service's own API version.

#include "sdk/clients/cloud-resource-manager/stable/2019-12-10/client/bodies.h"
#include "sdk/clients/cloud-resource-manager/stable/2019-12-10/models/models.h"
#include "sdk/httpclient/operation/call.h"

namespace sdk::resource_manager::client {

using sdk::httpclient::operation::BodyByReference;
using sdk::httpclient::operation::BodyByValue;
using sdk::httpclient::operation::ClientOption;

QEL_PATH_PARAM(ID, "id")
QEL_OPTIONAL_QUERY_PARAM(PaginationNextPageToken, "pagination.next_page_token")
QEL_OPTIONAL_INT64_QUERY_PARAM(PaginationPageSize, "pagination.page_size")
QEL_OPTIONAL_QUERY_PARAM(PaginationPreviousPageToken, "pagination.previous_page_token")
QEL_PATH_PARAM(RoleID, "roleId")
QEL_OPTIONAL_QUERY_PARAM(ScopeID, "scope.id")
QEL_OPTIONAL_QUERY_PARAM(ScopeType, "scope.type")

// The defaults of the list operations with a scope: every parameter absent, the scope type
// "UNKNOWN".
struct ScopedListDefaults {
  template <class P>
  static void Apply(P& p) {
    sdk::httpclient::operation::ClearParams(p);
    p.ScopeType = "UNKNOWN";
  }
};

}  // namespace sdk::resource_manager::client

#define QEL_RESOURCE_MANAGER_PATH(suffix) "/resource-manager/2019-12-10" suffix
#define QEL_PAGINATION PaginationNextPageTokenParam, PaginationPageSizeParam, PaginationPreviousPageTokenParam
#define QEL_RESOURCE_MANAGER_OPERATION(NameT, Id, Method, Suffix, Answer, ...)                                    \
  QEL_OPERATION(NameT, Id, Method, QEL_RESOURCE_MANAGER_PATH(Suffix), ::sdk::resource_manager::models::RPCStatus, \
                Answer __VA_OPT__(, ) __VA_ARGS__)
