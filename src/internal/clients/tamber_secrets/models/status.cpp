// Field tables kept apart from the resource manager's like-shaped ones on purpose: each service's
// records follow that service's own API version.
#include "internal/clients/tamber_secrets/models/status.h"

namespace qel::clients::models {

using platform::openapi::Field;
using platform::openapi::FieldOps;
using platform::openapi::TableOps;
using platform::openapi::Written;

const TableOps& ProtobufAny::Fields() {
  using T = ProtobufAny;
  static constexpr FieldOps kFields[] = {Field<&T::AtType>("AtType", "@type")};
  static constexpr TableOps kTable{"ProtobufAny", kFields};
  return kTable;
}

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

}  // namespace qel::clients::models
