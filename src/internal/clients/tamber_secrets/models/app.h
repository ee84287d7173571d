#pragma once

#include <memory>
#include <string>

#include "internal/clients/tamber_secrets/models/location.h"
#include "internal/clients/tamber_secrets/models/model_ops.h"
#include "platform/openapi/date_time.h"

namespace qel::clients::models {

// Who created or changed something.
struct Secrets20221201Principal {
  std::string Email;
  std::string Name;
  std::string Type;  // kind of principal

  static const platform::openapi::TableOps& Fields();
};

// An app: a named group of secrets in a project.
struct Secrets20221201App {
  platform::openapi::DateTime CreatedAt;
  std::shared_ptr<Secrets20221201Principal> CreatedBy;
  std::string Description;
  std::shared_ptr<CloudlocationLocation> Location;
  std::string Name;  // unique in its project
  // Names of the sync integrations attached to the app.
  StringList SyncIntegrations;
  platform::openapi::DateTime UpdatedAt;
  std::shared_ptr<Secrets20221201Principal> UpdatedBy;

  static const platform::openapi::TableOps& Fields();
};

}  // namespace qel::clients::models
