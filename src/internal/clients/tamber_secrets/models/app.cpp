/*
 * Maps the members of the app and principal records to their JSON keys. Each Fields() returns a
 * reference to a static constant table, so callers may keep it and nothing is built per call.
 */
#include "internal/clients/tamber_secrets/models/app.h"

namespace qel::clients::models {

using platform::openapi::Field;
using platform::openapi::FieldOps;
using platform::openapi::TableOps;
using platform::openapi::Written;

// The member pointer is checked by the compiler, but the key string is not: a mistyped key
// compiles and simply fails to match the service's JSON.
const TableOps& Secrets20221201Principal::Fields() {
  using T = Secrets20221201Principal;
  static constexpr FieldOps kFields[] = {
      Field<&T::Email>("Email", "email"),
      Field<&T::Name>("Name", "name"),
      Field<&T::Type>("Type", "type"),
  };
  static constexpr TableOps kTable{"Secrets20221201Principal", kFields};
  return kTable;
}

// sync_integrations is the one key written even when its list is absent; the others are left out
// when unset. CreatedBy and UpdatedBy share the principal record above and may each be null.
const TableOps& Secrets20221201App::Fields() {
  using T = Secrets20221201App;
  static constexpr FieldOps kFields[] = {
      Field<&T::CreatedAt>("CreatedAt", "created_at"),
      Field<&T::CreatedBy>("CreatedBy", "created_by"),
      Field<&T::Description>("Description", "description"),
      Field<&T::Location>("Location", "location"),
      Field<&T::Name>("Name", "name"),
      Field<&T::SyncIntegrations>("SyncIntegrations", "sync_integrations", Written::Always),
      Field<&T::UpdatedAt>("UpdatedAt", "updated_at"),
      Field<&T::UpdatedBy>("UpdatedBy", "updated_by"),
  };
  static constexpr TableOps kTable{"Secrets20221201App", kFields};
  return kTable;
}

}  // namespace qel::clients::models
