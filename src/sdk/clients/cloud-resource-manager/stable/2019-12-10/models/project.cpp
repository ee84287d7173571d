/*
 * Describes the project records to the generic model code. Each Fields() returns a table that
 * pairs struct members, bound at compile time through member pointers, with their C++ name and a
 * lower-camel-case one. The tables are static constexpr, so they need no start-up order and the
 * returned reference stays valid for the whole run. A member added to a struct in the header is
 * missing from its table until it gets an entry here.
 */
#include "sdk/clients/cloud-resource-manager/stable/2019-12-10/models/project.h"

namespace sdk::resource_manager::models {

using platform::openapi::Field;
using platform::openapi::FieldOps;
using platform::openapi::TableOps;
using platform::openapi::Written;

const TableOps& ResourcemanagerResourceID::Fields() {
  using T = ResourcemanagerResourceID;
  static constexpr FieldOps kFields[] = {
      Field<&T::ID>("ID", "id"),
      Field<&T::Type>("Type", "type"),
  };
  static constexpr TableOps kTable{"ResourcemanagerResourceID", kFields};
  return kTable;
}

const TableOps& ResourcemanagerProject::Fields() {
  using T = ResourcemanagerProject;
  static constexpr FieldOps kFields[] = {
      Field<&T::CreatedAt>("CreatedAt", "createdAt"),
      Field<&T::Description>("Description", "description"),
      Field<&T::ID>("ID", "id"),
      Field<&T::Name>("Name", "name"),
      Field<&T::Parent>("Parent", "parent"),
      Field<&T::State>("State", "state"),
  };
  static constexpr TableOps kTable{"ResourcemanagerProject", kFields};
  return kTable;
}

const TableOps& ResourcemanagerProjectListResponse::Fields() {
  using T = ResourcemanagerProjectListResponse;
  // Projects is the one entry in these project tables marked Written::Always; Pagination, like the
  // others, keeps Field's default.
  static constexpr FieldOps kFields[] = {
      Field<&T::Pagination>("Pagination", "pagination"),
      Field<&T::Projects>("Projects", "projects", Written::Always),
  };
  static constexpr TableOps kTable{"ResourcemanagerProjectListResponse", kFields};
  return kTable;
}

const TableOps& ResourcemanagerProjectGetResponse::Fields() {
  using T = ResourcemanagerProjectGetResponse;
  static constexpr FieldOps kFields[] = {Field<&T::Project>("Project", "project")};
  static constexpr TableOps kTable{"ResourcemanagerProjectGetResponse", kFields};
  return kTable;
}

const TableOps& ResourcemanagerProjectCreateRequest::Fields() {
  using T = ResourcemanagerProjectCreateRequest;
  // A create request names just what the caller chooses. ID, CreatedAt and State, which
  // ResourcemanagerProject also has, are absent from both the struct and this table.
  static constexpr FieldOps kFields[] = {
      Field<&T::Description>("Description", "description"),
      Field<&T::Name>("Name", "name"),
      Field<&T::Parent>("Parent", "parent"),
  };
  static constexpr TableOps kTable{"ResourcemanagerProjectCreateRequest", kFields};
  return kTable;
}

const TableOps& ResourcemanagerProjectCreateResponse::Fields() {
  using T = ResourcemanagerProjectCreateResponse;
  static constexpr FieldOps kFields[] = {Field<&T::Project>("Project", "project")};
  static constexpr TableOps kTable{"ResourcemanagerProjectCreateResponse", kFields};
  return kTable;
}

}  // namespace sdk::resource_manager::models
