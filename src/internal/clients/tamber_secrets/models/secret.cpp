/*
 * Builds the tables that tie each member of the secret records to its JSON key. Each Fields()
 * keeps its table in static storage and returns a reference to the same object on every call. The
 * two secret records take their entries from one template, while the version records list theirs
 * separately because only the open one has a value.
 */
#include "internal/clients/tamber_secrets/models/secret.h"

#include <array>

namespace qel::clients::models {

using platform::openapi::Field;
using platform::openapi::FieldOps;
using platform::openapi::TableOps;

const TableOps& Secrets20221201SyncStatus::Fields() {
  using T = Secrets20221201SyncStatus;
  static constexpr FieldOps kFields[] = {
      Field<&T::LastErrorCode>("LastErrorCode", "last_error_code"),
      Field<&T::Status>("Status", "status"),
      Field<&T::UpdatedAt>("UpdatedAt", "updated_at"),
  };
  static constexpr TableOps kTable{"Secrets20221201SyncStatus", kFields};
  return kTable;
}

const TableOps& Secrets20221201SecretVersion::Fields() {
  using T = Secrets20221201SecretVersion;
  static constexpr FieldOps kFields[] = {
      Field<&T::CreatedAt>("CreatedAt", "created_at"),
      Field<&T::CreatedBy>("CreatedBy", "created_by"),
      Field<&T::Type>("Type", "type"),
      Field<&T::Version>("Version", "version"),
  };
  static constexpr TableOps kTable{"Secrets20221201SecretVersion", kFields};
  return kTable;
}

const TableOps& Secrets20221201OpenSecretVersion::Fields() {
  using T = Secrets20221201OpenSecretVersion;
  // The value entry is the one difference from the table above; it carries the clear text, so it
  // belongs to this record alone.
  static constexpr FieldOps kFields[] = {
      Field<&T::CreatedAt>("CreatedAt", "created_at"),
      Field<&T::CreatedBy>("CreatedBy", "created_by"),
      Field<&T::Type>("Type", "type"),
      Field<&T::Value>("Value", "value"),
      Field<&T::Version>("Version", "version"),
  };
  static constexpr TableOps kTable{"Secrets20221201OpenSecretVersion", kFields};
  return kTable;
}

namespace {

// The secret and the open secret share their keys; only the type of Version differs.
template <class T>
constexpr auto secretFields() {
  // Raise the 6 with each entry added: a seventh entry without that does not compile. A function
  // cannot return a built-in array, hence std::array.
  return std::array<FieldOps, 6>{
      Field<&T::CreatedAt>("CreatedAt", "created_at"),
      Field<&T::CreatedBy>("CreatedBy", "created_by"),
      Field<&T::LatestVersion>("LatestVersion", "latest_version"),
      Field<&T::Name>("Name", "name"),
      Field<&T::SyncStatus>("SyncStatus", "sync_status"),
      Field<&T::Version>("Version", "version"),
  };
}

}  // namespace

const TableOps& Secrets20221201Secret::Fields() {
  static constexpr auto kFields = secretFields<Secrets20221201Secret>();
  static constexpr TableOps kTable{"Secrets20221201Secret", kFields};
  return kTable;
}

const TableOps& Secrets20221201OpenSecret::Fields() {
  // Here &T::Version points to a version record that has a Value, so the same template text yields
  // a different last entry.
  static constexpr auto kFields = secretFields<Secrets20221201OpenSecret>();
  static constexpr TableOps kTable{"Secrets20221201OpenSecret", kFields};
  return kTable;
}

}  // namespace qel::clients::models
