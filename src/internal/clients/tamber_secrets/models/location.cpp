// Field tables kept apart from the resource manager's like-shaped ones on purpose: each service's
// records follow that service's own API version.
#include "internal/clients/tamber_secrets/models/location.h"

namespace qel::clients::models {

using platform::openapi::Field;
using platform::openapi::FieldOps;
using platform::openapi::TableOps;

const TableOps& LocationRegion::Fields() {
  using T = LocationRegion;
  static constexpr FieldOps kFields[] = {
      Field<&T::Provider>("Provider", "provider"),
      Field<&T::Region>("Region", "region"),
  };
  static constexpr TableOps kTable{"LocationRegion", kFields};
  return kTable;
}

const TableOps& CloudlocationLocation::Fields() {
  using T = CloudlocationLocation;
  static constexpr FieldOps kFields[] = {
      Field<&T::OrganizationID>("OrganizationID", "organization_id"),
      Field<&T::ProjectID>("ProjectID", "project_id"),
      Field<&T::Region>("Region", "region"),
  };
  static constexpr TableOps kTable{"CloudlocationLocation", kFields};
  return kTable;
}

}  // namespace qel::clients::models
