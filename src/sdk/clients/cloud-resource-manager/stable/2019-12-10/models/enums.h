#pragma once

#include <array>
#include <string_view>

#include "platform/openapi/enum.h"

// The string enumerations of the resource manager, values in the service's order. Each is a type
// of its own, so that one enumeration's value cannot stand where another's is meant; what they
// share is platform::openapi::Enum.
namespace sdk::resource_manager::models {

struct OrganizationOrganizationState : platform::openapi::Enum<OrganizationOrganizationState> {
  using Enum::Enum;
  static constexpr std::array<std::string_view, 3> kValues{"UNKNOWN", "ACTIVE", "PENDING_DELETE"};
};

struct ProjectProjectState : platform::openapi::Enum<ProjectProjectState> {
  using Enum::Enum;
  static constexpr std::array<std::string_view, 4> kValues{"UNKNOWN", "ACTIVE", "DELETING", "DELETED"};
};

struct ResourceIDResourceType : platform::openapi::Enum<ResourceIDResourceType> {
  using Enum::Enum;
  static constexpr std::array<std::string_view, 3> kValues{"UNKNOWN", "ORGANIZATION", "PROJECT"};
};

struct OperationState : platform::openapi::Enum<OperationState> {
  using Enum::Enum;
  static constexpr std::array<std::string_view, 4> kValues{"PENDING", "RUNNING", "DONE", "QUEUED"};
};

struct ResourcemanagerPolicyBindingMemberType : platform::openapi::Enum<ResourcemanagerPolicyBindingMemberType> {
  using Enum::Enum;
  static constexpr std::array<std::string_view, 4> kValues{"UNSET", "USER", "GROUP", "SERVICE_PRINCIPAL"};
};

}  // namespace sdk::resource_manager::models
