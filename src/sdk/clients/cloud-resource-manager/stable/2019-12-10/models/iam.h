/*
 * Holds the IAM records: a policy made of bindings that tie a role to members, the role itself,
 * and the answers that wrap them. Nested single records are shared pointers that start null, while
 * lists are held directly and start empty. Each struct declares a Fields table, which must be kept
 * in step with its members.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/openapi/date_time.h"
#include "sdk/clients/cloud-resource-manager/stable/2019-12-10/models/common.h"
#include "sdk/clients/cloud-resource-manager/stable/2019-12-10/models/enums.h"
#include "sdk/clients/cloud-resource-manager/stable/2019-12-10/models/model_ops.h"

namespace sdk::resource_manager::models {

struct ResourcemanagerPolicyBindingMember {
  std::string MemberID;
  // Null means that no type is set, which differs from a type whose value is "UNSET".
  std::shared_ptr<ResourcemanagerPolicyBindingMemberType> MemberType;

  static const platform::openapi::TableOps& Fields();
};

struct ResourcemanagerPolicyBinding {
  List<ResourcemanagerPolicyBindingMember> Members;
  // Refers to a role by ID alone; the role's permissions are not part of the binding.
  std::string RoleID;

  static const platform::openapi::TableOps& Fields();
};

// An IAM policy: role bindings and the version tag.
struct ResourcemanagerPolicy {
  List<ResourcemanagerPolicyBinding> Bindings;
  std::string Etag;

  static const platform::openapi::TableOps& Fields();
};

struct ResourcemanagerRole {
  std::string Description;
  std::string ID;
  StringList Permissions;
  std::string Title;
  // The initializer keeps the number from being indeterminate in a fresh record; 0 can thus also
  // mean that no version was set.
  std::int32_t Version = 0;

  static const platform::openapi::TableOps& Fields();
};

struct ResourcemanagerOrganizationGetIamPolicyResponse {
  // Starts null, so check it before reading the bindings.
  std::shared_ptr<ResourcemanagerPolicy> Policy;

  static const platform::openapi::TableOps& Fields();
};

struct ResourcemanagerOrganizationSetIamPolicyResponse {
  std::shared_ptr<ResourcemanagerPolicy> Policy;

  static const platform::openapi::TableOps& Fields();
};

struct ResourcemanagerProjectGetIamPolicyResponse {
  std::shared_ptr<ResourcemanagerPolicy> Policy;

  static const platform::openapi::TableOps& Fields();
};

struct ResourcemanagerProjectSetIamPolicyResponse {
  std::shared_ptr<ResourcemanagerPolicy> Policy;

  static const platform::openapi::TableOps& Fields();
};

struct ResourcemanagerOrganizationGetRoleResponse {
  std::shared_ptr<ResourcemanagerRole> Role;

  static const platform::openapi::TableOps& Fields();
};

struct ResourcemanagerOrganizationListRolesResponse {
  // Null and a record with empty tokens are different states; check the pointer before reading a
  // token.
  std::shared_ptr<CommonPaginationResponse> Pagination;
  List<ResourcemanagerRole> Roles;

  static const platform::openapi::TableOps& Fields();
};

struct ResourcemanagerOrganizationTestIamPermissionsResponse {
  StringList AllowedPermissions;

  static const platform::openapi::TableOps& Fields();
};

}  // namespace sdk::resource_manager::models
