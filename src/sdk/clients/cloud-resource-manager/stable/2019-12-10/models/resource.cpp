// Field tables kept apart from the secrets service's like-shaped ones on purpose: each service's
// records follow that service's own API version.
#include "sdk/clients/cloud-resource-manager/stable/2019-12-10/models/resource.h"

namespace sdk::resource_manager::models {

using platform::openapi::Field;
using platform::openapi::FieldOps;
using platform::openapi::TableOps;
using platform::openapi::Written;

const TableOps& ResourcemanagerResource::Fields() {
  using T = ResourcemanagerResource;
  static constexpr FieldOps kFields[] = {Field<&T::Link>("Link", "link")};
  static constexpr TableOps kTable{"ResourcemanagerResource", kFields};
  return kTable;
}

const TableOps& ResourcemanagerResourceListResponse::Fields() {
  using T = ResourcemanagerResourceListResponse;
  static constexpr FieldOps kFields[] = {
      Field<&T::Pagination>("Pagination", "pagination"),
      Field<&T::Resources>("Resources", "resources", Written::Always),
  };
  static constexpr TableOps kTable{"ResourcemanagerResourceListResponse", kFields};
  return kTable;
}

}  // namespace sdk::resource_manager::models
