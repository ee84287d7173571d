// Field tables kept apart from the secrets service's like-shaped ones on purpose: each service's
// records follow that service's own API version.
#include "sdk/clients/cloud-resource-manager/stable/2019-12-10/models/organization.h"

namespace sdk::resource_manager::models {

using platform::openapi::Field;
using platform::openapi::FieldOps;
using platform::openapi::TableOps;
using platform::openapi::Written;

// The owner is an object with one key and not a bare string, so an organization's owner is read at
// owner.user.
const TableOps& ResourcemanagerOrganizationOwner::Fields() {
  using T = ResourcemanagerOrganizationOwner;
  static constexpr FieldOps kFields[] = {Field<&T::User>("User", "user")};
  static constexpr TableOps kTable{"ResourcemanagerOrganizationOwner", kFields};
  return kTable;
}

// Owner is a nested record with the table above, while State is a string enumeration. None of
// these members is a list, and none is marked Written::Always.
const TableOps& ResourcemanagerOrganization::Fields() {
  using T = ResourcemanagerOrganization;
  static constexpr FieldOps kFields[] = {
      Field<&T::CreatedAt>("CreatedAt", "createdAt"),
      Field<&T::ID>("ID", "id"),
      Field<&T::Name>("Name", "name"),
      Field<&T::Owner>("Owner", "owner"),
      Field<&T::State>("State", "state"),
  };
  static constexpr TableOps kTable{"ResourcemanagerOrganization", kFields};
  return kTable;
}

// Organizations is marked Written::Always and Pagination keeps Field's default. An answer with one
// organization has the shape {"organizations": [{"id": "..."}], "pagination": {"next_page_token":
// "..."}}.
const TableOps& ResourcemanagerOrganizationListResponse::Fields() {
  using T = ResourcemanagerOrganizationListResponse;
  static constexpr FieldOps kFields[] = {
      Field<&T::Organizations>("Organizations", "organizations", Written::Always),
      Field<&T::Pagination>("Pagination", "pagination"),
  };
  static constexpr TableOps kTable{"ResourcemanagerOrganizationListResponse", kFields};
  return kTable;
}

// Puts the organization under the singular key "organization", where the list answer uses
// "organizations".
const TableOps& ResourcemanagerOrganizationGetResponse::Fields() {
  using T = ResourcemanagerOrganizationGetResponse;
  static constexpr FieldOps kFields[] = {Field<&T::Organization>("Organization", "organization")};
  static constexpr TableOps kTable{"ResourcemanagerOrganizationGetResponse", kFields};
  return kTable;
}

// The name is the one thing a create request can carry; ID, state and owner have no key here.
const TableOps& ResourcemanagerOrganizationCreateRequest::Fields() {
  using T = ResourcemanagerOrganizationCreateRequest;
  static constexpr FieldOps kFields[] = {Field<&T::Name>("Name", "name")};
  static constexpr TableOps kTable{"ResourcemanagerOrganizationCreateRequest", kFields};
  return kTable;
}

// Unlike the flat request, the answer nests the organization, so the new ID is at organization.id.
const TableOps& ResourcemanagerOrganizationCreateResponse::Fields() {
  using T = ResourcemanagerOrganizationCreateResponse;
  static constexpr FieldOps kFields[] = {Field<&T::Organization>("Organization", "organization")};
  static constexpr TableOps kTable{"ResourcemanagerOrganizationCreateResponse", kFields};
  return kTable;
}

// Carries an organization record like the get and create answers, unlike the project service's
// SetName, which answers with free-form JSON.
const TableOps& ResourcemanagerOrganizationSetNameResponse::Fields() {
  using T = ResourcemanagerOrganizationSetNameResponse;
  static constexpr FieldOps kFields[] = {Field<&T::Organization>("Organization", "organization")};
  static constexpr TableOps kTable{"ResourcemanagerOrganizationSetNameResponse", kFields};
  return kTable;
}

}  // namespace sdk::resource_manager::models
