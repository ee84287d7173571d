#pragma once

#include <map>
#include <memory>
#include <string>

#include "internal/clients/tamber_secrets/models/app.h"
#include "internal/clients/tamber_secrets/models/model_ops.h"
#include "platform/openapi/date_time.h"

namespace qel::clients::models {

// State of one secret in one sync integration.
struct Secrets20221201SyncStatus {
  std::string LastErrorCode;
  std::string Status;
  platform::openapi::DateTime UpdatedAt;

  static const platform::openapi::TableOps& Fields();
};

// One version of a secret, without its value.
struct Secrets20221201SecretVersion {
  platform::openapi::DateTime CreatedAt;
  std::shared_ptr<Secrets20221201Principal> CreatedBy;
  std::string Type;  // kind of secret
  std::string Version;

  static const platform::openapi::TableOps& Fields();
};

// One version of a secret with its value.
struct Secrets20221201OpenSecretVersion {
  platform::openapi::DateTime CreatedAt;
  std::shared_ptr<Secrets20221201Principal> CreatedBy;
  std::string Type;
  std::string Value;  // the secret value in clear text
  std::string Version;

  static const platform::openapi::TableOps& Fields();
};

// A secret without its value; SyncStatus is keyed by sync integration name.
struct Secrets20221201Secret {
  platform::openapi::DateTime CreatedAt;
  std::shared_ptr<Secrets20221201Principal> CreatedBy;
  std::string LatestVersion;
  std::string Name;
  std::map<std::string, Secrets20221201SyncStatus> SyncStatus;
  std::shared_ptr<Secrets20221201SecretVersion> Version;

  static const platform::openapi::TableOps& Fields();
};

// A secret together with the value of one version.
struct Secrets20221201OpenSecret {
  platform::openapi::DateTime CreatedAt;
  std::shared_ptr<Secrets20221201Principal> CreatedBy;
  std::string LatestVersion;
  std::string Name;
  std::map<std::string, Secrets20221201SyncStatus> SyncStatus;
  std::shared_ptr<Secrets20221201OpenSecretVersion> Version;

  static const platform::openapi::TableOps& Fields();
};

}  // namespace qel::clients::models
