/*
 * Declares the secrets service's operations by macro. The parameter lines come first because the
 * rows refer to the types they make; each row then passes through QEL_SECRETS_OPERATION, which
 * adds the common path prefix, the models::RPCStatus body for default answers and the operation's
 * ID, taken from its name. The helper macros are undefined after the last row, so they do not leak
 * into including files. QEL_SECRET_SERVICE_OPERATIONS stays defined: the client class and its
 * source expand it to declare, override and define one method per operation, so a new operation
 * needs both a row and an entry in that list.
 */
#pragma once

// The operation table of the secrets service (API version 2022-12-01): one row per operation
// with its ID, method, path pattern, answer record and parameters in field order. Each row
// gives the operation's Params, Reader, OK and Default pieces and their constructors.
// Kept apart from the resource manager's like-shaped parameters on purpose: each service's
// operations follow that service's own API version.

#include "internal/clients/tamber_secrets/client/secret_service/bodies.h"
#include "internal/clients/tamber_secrets/models/models.h"
#include "sdk/httpclient/operation/call.h"

namespace qel::clients::secret_service {

using sdk::httpclient::operation::BodyByValue;
using sdk::httpclient::operation::ClientOption;

// The first argument gives the type name used in the rows (AppName becomes AppNameParam), and the
// string is the key on the wire. A path key must match its placeholder exactly: "app_name" fills
// {app_name}. QEL_SECRETS_PATH joins literals, so GetApp's "/apps/{name}" becomes
// "/secrets/2022-12-01/organizations/{location.organization_id}/projects/{location.project_id}/apps/{name}",
// which is why every row lists QEL_LOCATION. Rows without a body also list QEL_REGION and send the
// region as optional query parameters; rows with a body carry it in the body's Location instead.
// Only GetAppSecret and OpenAppSecret take a version.
QEL_PATH_PARAM(AppName, "app_name")
QEL_PATH_PARAM(LocationOrganizationID, "location.organization_id")
QEL_PATH_PARAM(LocationProjectID, "location.project_id")
QEL_OPTIONAL_QUERY_PARAM(LocationRegionProvider, "location.region.provider")
QEL_OPTIONAL_QUERY_PARAM(LocationRegionRegion, "location.region.region")
QEL_PATH_PARAM(Name, "name")
QEL_PATH_PARAM(SecretName, "secret_name")
QEL_OPTIONAL_QUERY_PARAM(Version, "version")

#define QEL_SECRETS_PATH(suffix) \
  "/secrets/2022-12-01/organizations/{location.organization_id}/projects/{location.project_id}" suffix
#define QEL_SECRETS_OPERATION(NameT, Method, Suffix, Answer, ...) \
  QEL_OPERATION(NameT, #NameT, Method, QEL_SECRETS_PATH(Suffix), models::RPCStatus, Answer, __VA_ARGS__)
#define QEL_LOCATION LocationOrganizationIDParam, LocationProjectIDParam
#define QEL_REGION LocationRegionProviderParam, LocationRegionRegionParam

QEL_SECRETS_OPERATION(AwsSmPatchSyncIntegration, "PATCH", "/sync/aws-sm/{name}",
                      models::Secrets20221201PatchSyncIntegrationResponse,
                      BodyByValue<AwsSmPatchSyncIntegrationBody>::Param, QEL_LOCATION, NameParam)
QEL_SECRETS_OPERATION(AwsSmPutSyncIntegration, "PUT", "/sync/aws-sm", models::Secrets20221201PutSyncIntegrationResponse,
                      BodyByValue<AwsSmPutSyncIntegrationBody>::Param, QEL_LOCATION)
QEL_SECRETS_OPERATION(CreateApp, "POST", "/apps", models::Secrets20221201CreateAppResponse,
                      BodyByValue<CreateAppBody>::Param, QEL_LOCATION)
QEL_SECRETS_OPERATION(CreateAppKVSecret, "POST", "/apps/{app_name}/kv",
                      models::Secrets20221201CreateAppKVSecretResponse, AppNameParam,
                      BodyByValue<CreateAppKVSecretBody>::Param, QEL_LOCATION)
QEL_SECRETS_OPERATION(DeleteApp, "DELETE", "/apps/{name}", models::Secrets20221201DeleteAppResponse, QEL_LOCATION,
                      QEL_REGION, NameParam)
QEL_SECRETS_OPERATION(DeleteAppSecret, "DELETE", "/apps/{app_name}/secrets/{secret_name}",
                      models::Secrets20221201DeleteAppSecretResponse, AppNameParam, QEL_LOCATION, QEL_REGION,
                      SecretNameParam)
QEL_SECRETS_OPERATION(DeleteSyncIntegration, "DELETE", "/sync/integrations/{name}",
                      models::Secrets20221201DeleteSyncIntegrationResponse, QEL_LOCATION, QEL_REGION, NameParam)
QEL_SECRETS_OPERATION(ForceSync, "POST", "/sync/force", models::Secrets20221201ForceSyncResponse,
                      BodyByValue<ForceSyncBody>::Param, QEL_LOCATION)
QEL_SECRETS_OPERATION(GetApp, "GET", "/apps/{name}", models::Secrets20221201GetAppResponse, QEL_LOCATION, QEL_REGION,
                      NameParam)
QEL_SECRETS_OPERATION(GetAppSecret, "GET", "/apps/{app_name}/secrets/{secret_name}",
                      models::Secrets20221201GetAppSecretResponse, AppNameParam, QEL_LOCATION, QEL_REGION,
                      SecretNameParam, VersionParam)
QEL_SECRETS_OPERATION(GetSyncIntegration, "GET", "/sync/integrations/{name}",
                      models::Secrets20221201GetSyncIntegrationResponse, QEL_LOCATION, QEL_REGION, NameParam)
QEL_SECRETS_OPERATION(GhRepoPatchSyncIntegration, "PATCH", "/sync/gh-repo/{name}",
                      models::Secrets20221201PatchSyncIntegrationResponse,
                      BodyByValue<GhRepoPatchSyncIntegrationBody>::Param, QEL_LOCATION, NameParam)
QEL_SECRETS_OPERATION(GhRepoPutSyncIntegration, "PUT", "/sync/gh-repo",
                      models::Secrets20221201PutSyncIntegrationResponse,
                      BodyByValue<GhRepoPutSyncIntegrationBody>::Param, QEL_LOCATION)
QEL_SECRETS_OPERATION(ListAppSecretVersions, "GET", "/apps/{app_name}/secrets/{secret_name}/versions",
                      models::Secrets20221201ListAppSecretVersionsResponse, AppNameParam, QEL_LOCATION, QEL_REGION,
                      SecretNameParam)
QEL_SECRETS_OPERATION(ListAppSecrets, "GET", "/apps/{app_name}/secrets", models::Secrets20221201ListAppSecretsResponse,
                      AppNameParam, QEL_LOCATION, QEL_REGION)
QEL_SECRETS_OPERATION(ListApps, "GET", "/apps", models::Secrets20221201ListAppsResponse, QEL_LOCATION, QEL_REGION)
QEL_SECRETS_OPERATION(ListOpenAppSecretVersions, "GET", "/apps/{app_name}/open/{secret_name}/versions",
                      models::Secrets20221201ListOpenAppSecretVersionsResponse, AppNameParam, QEL_LOCATION, QEL_REGION,
                      SecretNameParam)
QEL_SECRETS_OPERATION(ListSyncIntegrations, "GET", "/sync/integrations",
                      models::Secrets20221201ListSyncIntegrationsResponse, QEL_LOCATION, QEL_REGION)
QEL_SECRETS_OPERATION(OpenAppSecret, "GET", "/apps/{app_name}/open/{secret_name}",
                      models::Secrets20221201OpenAppSecretResponse, AppNameParam, QEL_LOCATION, QEL_REGION,
                      SecretNameParam, VersionParam)
QEL_SECRETS_OPERATION(OpenAppSecrets, "GET", "/apps/{app_name}/open", models::Secrets20221201OpenAppSecretsResponse,
                      AppNameParam, QEL_LOCATION, QEL_REGION)
QEL_SECRETS_OPERATION(UpdateApp, "PATCH", "/apps/{name}", models::Secrets20221201UpdateAppResponse,
                      BodyByValue<UpdateAppBody>::Param, QEL_LOCATION, NameParam)

#undef QEL_REGION
#undef QEL_LOCATION
#undef QEL_SECRETS_OPERATION
#undef QEL_SECRETS_PATH

// The operations in the order of the service interface.
#define QEL_SECRET_SERVICE_OPERATIONS(X) \
  X(AwsSmPatchSyncIntegration)           \
  X(AwsSmPutSyncIntegration)             \
  X(CreateApp)                           \
  X(CreateAppKVSecret)                   \
  X(DeleteApp)                           \
  X(DeleteAppSecret)                     \
  X(DeleteSyncIntegration)               \
  X(ForceSync)                           \
  X(GetApp)                              \
  X(GetAppSecret)                        \
  X(GetSyncIntegration)                  \
  X(GhRepoPatchSyncIntegration)          \
  X(GhRepoPutSyncIntegration)            \
  X(ListAppSecretVersions)               \
  X(ListAppSecrets)                      \
  X(ListApps)                            \
  X(ListOpenAppSecretVersions)           \
  X(ListSyncIntegrations)                \
  X(OpenAppSecret)                       \
  X(OpenAppSecrets)                      \
  X(UpdateApp)

}  // namespace qel::clients::secret_service
