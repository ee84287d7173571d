// Field tables kept apart from the secrets service's like-shaped ones on purpose: each service's
// records follow that service's own API version.
#include "sdk/clients/cloud-resource-manager/stable/2019-12-10/models/location.h"

namespace sdk::resource_manager::models {

using platform::openapi::Field;
using platform::openapi::FieldOps;
using platform::openapi::TableOps;

// Region is both the struct's topic and one of its members, so inside a location the region's name
// is at region.region, next to region.provider.
const TableOps& LocationRegion::Fields() {
  using T = LocationRegion;
  static constexpr FieldOps kFields[] = {
      Field<&T::Provider>("Provider", "provider"),
      Field<&T::Region>("Region", "region"),
  };
  static constexpr TableOps kTable{"LocationRegion", kFields};
  return kTable;
}

// The ID keys are snake_case here, "organization_id" and "project_id", though other records of
// this API use camelCase; do not make them alike. Region is a nested record with the table above.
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

// Location nests the table of CloudlocationLocation, so a link's project is at
// location.project_id. UUID and ID are separate keys.
const TableOps& LocationLink::Fields() {
  using T = LocationLink;
  static constexpr FieldOps kFields[] = {
      Field<&T::Description>("Description", "description"),
      Field<&T::ID>("ID", "id"),
      Field<&T::Location>("Location", "location"),
      Field<&T::Type>("Type", "type"),
      Field<&T::UUID>("UUID", "uuid"),
  };
  static constexpr TableOps kTable{"LocationLink", kFields};
  return kTable;
}

}  // namespace sdk::resource_manager::models
