// Field tables kept apart from the secrets service's like-shaped ones on purpose: each service's
// records follow that service's own API version.
#include "sdk/clients/cloud-resource-manager/stable/2019-12-10/models/common.h"

namespace sdk::resource_manager::models {

using platform::openapi::Field;
using platform::openapi::FieldOps;
using platform::openapi::TableOps;
using platform::openapi::Written;

// kFields needs static storage because the constant kTable is built from it; the returned
// reference stays valid for the whole program. Just "@type" is mapped, so an Any's other keys have
// no member to go to.
const TableOps& ProtobufAny::Fields() {
  static constexpr FieldOps kFields[] = {Field<&ProtobufAny::AtType>("AtType", "@type")};
  static constexpr TableOps kTable{"ProtobufAny", kFields};
  return kTable;
}

// Details, the one list here, is marked Written::Always; Code and Message keep Field's default.
const TableOps& RPCStatus::Fields() {
  using T = RPCStatus;
  static constexpr FieldOps kFields[] = {
      Field<&T::Code>("Code", "code"),
      Field<&T::Details>("Details", "details", Written::Always),
      Field<&T::Message>("Message", "message"),
  };
  static constexpr TableOps kTable{"RPCStatus", kFields};
  return kTable;
}

// These keys are snake_case, unlike the camelCase ones of the policy records: NextPageToken goes
// with "next_page_token".
const TableOps& CommonPaginationResponse::Fields() {
  using T = CommonPaginationResponse;
  static constexpr FieldOps kFields[] = {
      Field<&T::NextPageToken>("NextPageToken", "next_page_token"),
      Field<&T::PreviousPageToken>("PreviousPageToken", "previous_page_token"),
  };
  static constexpr TableOps kTable{"CommonPaginationResponse", kFields};
  return kTable;
}

}  // namespace sdk::resource_manager::models
