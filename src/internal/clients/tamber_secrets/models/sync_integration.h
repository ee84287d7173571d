#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "internal/clients/tamber_secrets/models/app.h"
#include "internal/clients/tamber_secrets/models/location.h"
#include "internal/clients/tamber_secrets/models/model_ops.h"
#include "platform/openapi/date_time.h"
#include "platform/openapi/enum.h"

namespace qel::clients::models {

// Connection details of an AWS Secrets Manager integration as sent; the service does not
// return the credentials.
struct Secrets20221201AwsSmConnectionDetailsRequest {
  std::string AccessKeyID;
  std::string ExternalID;
  std::string Region;
  std::string RoleArn;
  std::string SecretAccessKey;

  static const platform::openapi::TableOps& Fields();
};

struct Secrets20221201AwsSmConnectionDetailsResponse {
  std::string ExternalID;
  std::string Region;
  std::string RoleArn;

  static const platform::openapi::TableOps& Fields();
};

// Connection details of a GitHub repository integration as sent.
struct Secrets20221201GhRepoConnectionDetailsRequest {
  std::string InstallationID;
  std::string Owner;
  std::string Repository;
  std::string Token;

  static const platform::openapi::TableOps& Fields();
};

struct Secrets20221201GhRepoConnectionDetailsResponse {
  std::string InstallationID;
  std::string Owner;
  std::string Repository;

  static const platform::openapi::TableOps& Fields();
};

// A connection that copies an app's secrets to an outside secret store.
struct Secrets20221201SyncIntegration {
  std::shared_ptr<Secrets20221201AwsSmConnectionDetailsResponse> AwsSmConnectionDetails;
  platform::openapi::DateTime CreatedAt;
  std::shared_ptr<Secrets20221201Principal> CreatedBy;
  std::shared_ptr<Secrets20221201GhRepoConnectionDetailsResponse> GhRepoConnectionDetails;
  std::shared_ptr<CloudlocationLocation> Location;
  std::string Name;
  std::string Type;  // kind of integration
  platform::openapi::DateTime UpdatedAt;
  std::shared_ptr<Secrets20221201Principal> UpdatedBy;

  static const platform::openapi::TableOps& Fields();
};

// What a forced sync does.
struct ForceSyncRequestOPERATION : platform::openapi::Enum<ForceSyncRequestOPERATION> {
  using Enum::Enum;
  static constexpr std::array<std::string_view, 2> kValues{"UPLOAD", "PURGE"};
};

inline const ForceSyncRequestOPERATION ForceSyncRequestOPERATIONUPLOAD{"UPLOAD"};
inline const ForceSyncRequestOPERATION ForceSyncRequestOPERATIONPURGE{"PURGE"};

}  // namespace qel::clients::models
