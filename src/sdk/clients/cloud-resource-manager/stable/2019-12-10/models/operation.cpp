/*
 * Maps a long-running operation, and the project deletion answer that carries one, to JSON keys.
 * The operation's table leads on to the tables of the error, link, location and response records.
 */
#include "sdk/clients/cloud-resource-manager/stable/2019-12-10/models/operation.h"

namespace sdk::resource_manager::models {

using platform::openapi::Field;
using platform::openapi::FieldOps;
using platform::openapi::TableOps;
using platform::openapi::Written;

// The operation's own keys are camelCase, such as "createdAt", while those inside its location are
// snake_case, such as location.project_id.
const TableOps& CloudoperationOperation::Fields() {
  using T = CloudoperationOperation;
  static constexpr FieldOps kFields[] = {
      Field<&T::CreatedAt>("CreatedAt", "createdAt"),
      Field<&T::Error>("Error", "error"),
      Field<&T::ID>("ID", "id"),
      Field<&T::Link>("Link", "link"),
      Field<&T::Location>("Location", "location"),
      Field<&T::Response>("Response", "response"),
      Field<&T::State>("State", "state"),
      Field<&T::UpdatedAt>("UpdatedAt", "updatedAt"),
  };
  static constexpr TableOps kTable{"CloudoperationOperation", kFields};
  return kTable;
}

// The state of a deletion is therefore at operation.state.
const TableOps& ResourcemanagerProjectDeleteResponse::Fields() {
  using T = ResourcemanagerProjectDeleteResponse;
  static constexpr FieldOps kFields[] = {Field<&T::Operation>("Operation", "operation")};
  static constexpr TableOps kTable{"ResourcemanagerProjectDeleteResponse", kFields};
  return kTable;
}

}  // namespace sdk::resource_manager::models
