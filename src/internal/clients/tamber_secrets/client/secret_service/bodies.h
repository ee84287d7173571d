#pragma once

#include <memory>
#include <string>

#include "internal/clients/tamber_secrets/models/models.h"

// Kept apart from the resource manager's records of the same shape on purpose: each service's
// records follow that service's own API version, and an answer's type tells which service gave it.

// The request bodies of the operations. Their keys are written only when set, except
// "sync_integrations" (null when absent); failures of their fields are named body.KEY.
namespace qel::clients::secret_service {

// The location part of a request body.
struct ParamsBodyLocation {
  std::shared_ptr<models::LocationRegion> Region;

  static const platform::openapi::TableOps& Fields();
};

using CreateAppParamsBodyLocation = ParamsBodyLocation;
using UpdateAppParamsBodyLocation = ParamsBodyLocation;
using CreateAppKVSecretParamsBodyLocation = ParamsBodyLocation;
using ForceSyncParamsBodyLocation = ParamsBodyLocation;
using AwsSmPutSyncIntegrationParamsBodyLocation = ParamsBodyLocation;
using AwsSmPatchSyncIntegrationParamsBodyLocation = ParamsBodyLocation;
using GhRepoPutSyncIntegrationParamsBodyLocation = ParamsBodyLocation;
using GhRepoPatchSyncIntegrationParamsBodyLocation = ParamsBodyLocation;

struct CreateAppBody {
  std::string Description;
  std::shared_ptr<CreateAppParamsBodyLocation> Location;
  std::string Name;
  models::StringList SyncIntegrations;

  static const platform::openapi::TableOps& Fields();
};

struct UpdateAppBody {
  std::string Description;
  std::shared_ptr<UpdateAppParamsBodyLocation> Location;
  models::StringList SyncIntegrations;

  static const platform::openapi::TableOps& Fields();
};

struct CreateAppKVSecretBody {
  std::shared_ptr<CreateAppKVSecretParamsBodyLocation> Location;
  std::string SecretName;
  std::string SecretValue;

  static const platform::openapi::TableOps& Fields();
};

struct ForceSyncBody {
  std::string AppName;
  std::shared_ptr<ForceSyncParamsBodyLocation> Location;
  std::shared_ptr<models::ForceSyncRequestOPERATION> Operation;
  std::string SyncIntegrationName;

  static const platform::openapi::TableOps& Fields();
};

// The connection details of the sync-integration bodies are sent as given, never checked.
struct AwsSmPutSyncIntegrationBody {
  std::shared_ptr<models::Secrets20221201AwsSmConnectionDetailsRequest> AwsSmConnectionDetails;
  std::shared_ptr<AwsSmPutSyncIntegrationParamsBodyLocation> Location;
  std::string Name;

  static const platform::openapi::TableOps& Fields();
};

struct AwsSmPatchSyncIntegrationBody {
  std::shared_ptr<models::Secrets20221201AwsSmConnectionDetailsRequest> AwsSmConnectionDetails;
  std::shared_ptr<AwsSmPatchSyncIntegrationParamsBodyLocation> Location;

  static const platform::openapi::TableOps& Fields();
};

struct GhRepoPutSyncIntegrationBody {
  std::shared_ptr<models::Secrets20221201GhRepoConnectionDetailsRequest> GhRepoConnectionDetails;
  std::shared_ptr<GhRepoPutSyncIntegrationParamsBodyLocation> Location;
  std::string Name;

  static const platform::openapi::TableOps& Fields();
};

struct GhRepoPatchSyncIntegrationBody {
  std::shared_ptr<models::Secrets20221201GhRepoConnectionDetailsRequest> GhRepoConnectionDetails;
  std::shared_ptr<GhRepoPatchSyncIntegrationParamsBodyLocation> Location;

  static const platform::openapi::TableOps& Fields();
};

using platform::openapi::ContextValidate;
using platform::openapi::MarshalBinary;
using platform::openapi::ToJSON;
using platform::openapi::UnmarshalBinary;
using platform::openapi::Validate;

}  // namespace qel::clients::secret_service
