/*
 * Maps the IAM records to their JSON keys. Each Fields method returns a constant table that ties a
 * member pointer to the member's name and key, so that general code can walk a record without
 * knowing its type. The tables nest through the member types: a policy answer leads to a policy,
 * then to its bindings, then to their members. A new struct member needs an entry here too, or
 * code that goes by the tables will not see it.
 */
#include "sdk/clients/cloud-resource-manager/stable/2019-12-10/models/iam.h"

namespace sdk::resource_manager::models {

using platform::openapi::Field;
using platform::openapi::FieldOps;
using platform::openapi::TableOps;
using platform::openapi::Written;

// The keys differ from the C++ names in more than their first letter's case at times: MemberID
// goes with "memberId", so a key cannot be derived by lowering one letter.
const TableOps& ResourcemanagerPolicyBindingMember::Fields() {
  using T = ResourcemanagerPolicyBindingMember;
  static constexpr FieldOps kFields[] = {
      Field<&T::MemberID>("MemberID", "memberId"),
      Field<&T::MemberType>("MemberType", "memberType"),
  };
  static constexpr TableOps kTable{"ResourcemanagerPolicyBindingMember", kFields};
  return kTable;
}

// Members is marked Written::Always and RoleID is not; the other tables in this file split lists
// from the remaining members in the same way.
const TableOps& ResourcemanagerPolicyBinding::Fields() {
  using T = ResourcemanagerPolicyBinding;
  static constexpr FieldOps kFields[] = {
      Field<&T::Members>("Members", "members", Written::Always),
      Field<&T::RoleID>("RoleID", "roleId"),
  };
  static constexpr TableOps kTable{"ResourcemanagerPolicyBinding", kFields};
  return kTable;
}

// For example, a policy with the etag "abc" and one binding has the shape {"bindings":
// [{"members": [...], "roleId": "..."}], "etag": "abc"}.
const TableOps& ResourcemanagerPolicy::Fields() {
  using T = ResourcemanagerPolicy;
  static constexpr FieldOps kFields[] = {
      Field<&T::Bindings>("Bindings", "bindings", Written::Always),
      Field<&T::Etag>("Etag", "etag"),
  };
  static constexpr TableOps kTable{"ResourcemanagerPolicy", kFields};
  return kTable;
}

// Permissions holds plain strings, so it needs no further table, unlike the lists of bindings and
// members.
const TableOps& ResourcemanagerRole::Fields() {
  using T = ResourcemanagerRole;
  static constexpr FieldOps kFields[] = {
      Field<&T::Description>("Description", "description"),
      Field<&T::ID>("ID", "id"),
      Field<&T::Permissions>("Permissions", "permissions", Written::Always),
      Field<&T::Title>("Title", "title"),
      Field<&T::Version>("Version", "version"),
  };
  static constexpr TableOps kTable{"ResourcemanagerRole", kFields};
  return kTable;
}

// The policy sits one level down, under "policy"; its etag is thus found at policy.etag.
const TableOps& ResourcemanagerOrganizationGetIamPolicyResponse::Fields() {
  using T = ResourcemanagerOrganizationGetIamPolicyResponse;
  static constexpr FieldOps kFields[] = {Field<&T::Policy>("Policy", "policy")};
  static constexpr TableOps kTable{"ResourcemanagerOrganizationGetIamPolicyResponse", kFields};
  return kTable;
}

// Has the same single key as the get answer but a table name of its own, so the two can be told
// apart by name.
const TableOps& ResourcemanagerOrganizationSetIamPolicyResponse::Fields() {
  using T = ResourcemanagerOrganizationSetIamPolicyResponse;
  static constexpr FieldOps kFields[] = {Field<&T::Policy>("Policy", "policy")};
  static constexpr TableOps kTable{"ResourcemanagerOrganizationSetIamPolicyResponse", kFields};
  return kTable;
}

const TableOps& ResourcemanagerProjectGetIamPolicyResponse::Fields() {
  using T = ResourcemanagerProjectGetIamPolicyResponse;
  static constexpr FieldOps kFields[] = {Field<&T::Policy>("Policy", "policy")};
  static constexpr TableOps kTable{"ResourcemanagerProjectGetIamPolicyResponse", kFields};
  return kTable;
}

const TableOps& ResourcemanagerProjectSetIamPolicyResponse::Fields() {
  using T = ResourcemanagerProjectSetIamPolicyResponse;
  static constexpr FieldOps kFields[] = {Field<&T::Policy>("Policy", "policy")};
  static constexpr TableOps kTable{"ResourcemanagerProjectSetIamPolicyResponse", kFields};
  return kTable;
}

const TableOps& ResourcemanagerOrganizationGetRoleResponse::Fields() {
  using T = ResourcemanagerOrganizationGetRoleResponse;
  static constexpr FieldOps kFields[] = {Field<&T::Role>("Role", "role")};
  static constexpr TableOps kTable{"ResourcemanagerOrganizationGetRoleResponse", kFields};
  return kTable;
}

// The tokens are described by CommonPaginationResponse::Fields and not repeated here; the next
// page's token is at pagination.next_page_token.
const TableOps& ResourcemanagerOrganizationListRolesResponse::Fields() {
  using T = ResourcemanagerOrganizationListRolesResponse;
  static constexpr FieldOps kFields[] = {
      Field<&T::Pagination>("Pagination", "pagination"),
      Field<&T::Roles>("Roles", "roles", Written::Always),
  };
  static constexpr TableOps kTable{"ResourcemanagerOrganizationListRolesResponse", kFields};
  return kTable;
}

// A bare list of permission strings under one key, with no paging part.
const TableOps& ResourcemanagerOrganizationTestIamPermissionsResponse::Fields() {
  using T = ResourcemanagerOrganizationTestIamPermissionsResponse;
  static constexpr FieldOps kFields[] = {
      Field<&T::AllowedPermissions>("AllowedPermissions", "allowedPermissions", Written::Always)};
  static constexpr TableOps kTable{"ResourcemanagerOrganizationTestIamPermissionsResponse", kFields};
  return kTable;
}

}  // namespace sdk::resource_manager::models
