#pragma once

#include <memory>
#include <string>

#include "sdk/clients/cloud-resource-manager/stable/2019-12-10/models/model_ops.h"

// Kept apart from the secrets service's records of the same shape on purpose: each service's
// records follow that service's own API version, and an answer's type tells which service gave it.
namespace sdk::resource_manager::models {

struct LocationRegion {
  std::string Provider;
  std::string Region;

  static const platform::openapi::TableOps& Fields();
};

struct CloudlocationLocation {
  std::string OrganizationID;
  std::string ProjectID;
  std::shared_ptr<LocationRegion> Region;

  static const platform::openapi::TableOps& Fields();
};

// A reference to a resource.
struct LocationLink {
  std::string Description;
  std::string ID;
  std::shared_ptr<CloudlocationLocation> Location;
  std::string Type;
  std::string UUID;

  static const platform::openapi::TableOps& Fields();
};

}  // namespace sdk::resource_manager::models
