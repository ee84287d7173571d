#pragma once

#include <memory>
#include <string>

#include "internal/clients/tamber_secrets/models/model_ops.h"

// Kept apart from the resource manager's records of the same shape on purpose: each service's
// records follow that service's own API version, and an answer's type tells which service gave it.
namespace qel::clients::models {

struct LocationRegion {
  std::string Provider;  // cloud provider
  std::string Region;    // region of that provider

  static const platform::openapi::TableOps& Fields();
};

// Where a resource lives.
struct CloudlocationLocation {
  std::string OrganizationID;
  std::string ProjectID;
  std::shared_ptr<LocationRegion> Region;

  static const platform::openapi::TableOps& Fields();
};

}  // namespace qel::clients::models
