#pragma once

#include <memory>
#include <string>

#include "sdk/clients/cloud-resource-manager/stable/2019-12-10/models/models.h"

// Kept apart from the secrets service's records of the same shape on purpose: each service's
// records follow that service's own API version, and an answer's type tells which service gave it.

// The request bodies of the resource manager operations that take one by value. Keys are
// written only when set, except "permissions" (null when absent); failures of their fields are
// named body.KEY.
namespace sdk::resource_manager::client {

struct OrganizationServiceSetIamPolicyBody {
  std::shared_ptr<models::ResourcemanagerPolicy> Policy;

  static const platform::openapi::TableOps& Fields();
};

struct OrganizationServiceSetNameBody {
  std::string Name;

  static const platform::openapi::TableOps& Fields();
};

struct OrganizationServiceTestIamPermissionsBody {
  models::StringList Permissions;

  static const platform::openapi::TableOps& Fields();
};

struct ProjectServiceSetDescriptionBody {
  std::string Description;

  static const platform::openapi::TableOps& Fields();
};

struct ProjectServiceSetIamPolicyBody {
  std::shared_ptr<models::ResourcemanagerPolicy> Policy;

  static const platform::openapi::TableOps& Fields();
};

struct ProjectServiceSetNameBody {
  std::string Name;

  static const platform::openapi::TableOps& Fields();
};

using platform::openapi::ContextValidate;
using platform::openapi::MarshalBinary;
using platform::openapi::ToJSON;
using platform::openapi::UnmarshalBinary;
using platform::openapi::Validate;

}  // namespace sdk::resource_manager::client
