// Field tables kept apart from the resource manager's like-shaped ones on purpose: each service's
// records follow that service's own API version.
#include "internal/clients/tamber_secrets/client/secret_service/bodies.h"

namespace qel::clients::secret_service {

using platform::openapi::Checked;
using platform::openapi::Field;
using platform::openapi::FieldOps;
using platform::openapi::TableOps;
using platform::openapi::Written;

namespace {
// Fields of a request body sit in the body: their failures are named body.KEY.
constexpr std::string_view kInBody = "body.";
}  // namespace

// One table serves the eight alias names in the header, so a change to it reaches every request
// body that has a location. It gets no kInBody, because this record is a part of a body, held by
// the body's Location field, and not a body itself. Only the region is here: the organization and
// project IDs travel in the path.
const TableOps& ParamsBodyLocation::Fields() {
  static constexpr FieldOps kFields[] = {Field<&ParamsBodyLocation::Region>("Region", "region")};
  static constexpr TableOps kTable{"ParamsBodyLocation", kFields};
  return kTable;
}

// With only Name set to "web", the body written holds name "web" and sync_integrations null;
// description and location are left out.
const TableOps& CreateAppBody::Fields() {
  using T = CreateAppBody;
  static constexpr FieldOps kFields[] = {
      Field<&T::Description>("Description", "description"),
      Field<&T::Location>("Location", "location"),
      Field<&T::Name>("Name", "name"),
      Field<&T::SyncIntegrations>("SyncIntegrations", "sync_integrations", Written::Always),
  };
  static constexpr TableOps kTable{"CreateAppBody", kFields, kInBody};
  return kTable;
}

// No Name field here, since UpdateApp names the app by {name} in its path. Because
// sync_integrations is Written::Always, a caller that changes only Description still sends that
// key, as null when the list is absent.
const TableOps& UpdateAppBody::Fields() {
  using T = UpdateAppBody;
  static constexpr FieldOps kFields[] = {
      Field<&T::Description>("Description", "description"),
      Field<&T::Location>("Location", "location"),
      Field<&T::SyncIntegrations>("SyncIntegrations", "sync_integrations", Written::Always),
  };
  static constexpr TableOps kTable{"UpdateAppBody", kFields, kInBody};
  return kTable;
}

// The app itself is named by {app_name} in the path; only the new secret's name and value go in
// the body. Both are plain strings, which have no state for unset apart from empty.
const TableOps& CreateAppKVSecretBody::Fields() {
  using T = CreateAppKVSecretBody;
  static constexpr FieldOps kFields[] = {
      Field<&T::Location>("Location", "location"),
      Field<&T::SecretName>("SecretName", "secret_name"),
      Field<&T::SecretValue>("SecretValue", "secret_value"),
  };
  static constexpr TableOps kTable{"CreateAppKVSecretBody", kFields, kInBody};
  return kTable;
}

// The path /sync/force names neither an app nor an integration, so both names have to travel in
// this body.
const TableOps& ForceSyncBody::Fields() {
  using T = ForceSyncBody;
  static constexpr FieldOps kFields[] = {
      Field<&T::AppName>("AppName", "app_name"),
      Field<&T::Location>("Location", "location"),
      Field<&T::Operation>("Operation", "operation"),
      Field<&T::SyncIntegrationName>("SyncIntegrationName", "sync_integration_name"),
  };
  static constexpr TableOps kTable{"ForceSyncBody", kFields, kInBody};
  return kTable;
}

const TableOps& AwsSmPutSyncIntegrationBody::Fields() {
  using T = AwsSmPutSyncIntegrationBody;
  // Checked comes after Written in Field's arguments, so Written::IfSet is spelled out here just
  // to reach Checked::No. Location keeps the default checking.
  static constexpr FieldOps kFields[] = {
      Field<&T::AwsSmConnectionDetails>("AwsSmConnectionDetails", "aws_sm_connection_details", Written::IfSet,
                                        Checked::No),
      Field<&T::Location>("Location", "location"),
      Field<&T::Name>("Name", "name"),
  };
  static constexpr TableOps kTable{"AwsSmPutSyncIntegrationBody", kFields, kInBody};
  return kTable;
}

// Unlike the PUT body this one has no Name: the PATCH path ends in {name}, while the PUT path
// /sync/aws-sm does not name the integration.
const TableOps& AwsSmPatchSyncIntegrationBody::Fields() {
  using T = AwsSmPatchSyncIntegrationBody;
  static constexpr FieldOps kFields[] = {
      Field<&T::AwsSmConnectionDetails>("AwsSmConnectionDetails", "aws_sm_connection_details", Written::IfSet,
                                        Checked::No),
      Field<&T::Location>("Location", "location"),
  };
  static constexpr TableOps kTable{"AwsSmPatchSyncIntegrationBody", kFields, kInBody};
  return kTable;
}

// Same layout as AwsSmPutSyncIntegrationBody with another type and key for the connection details.
// The key decides where the details land, so gh_repo_connection_details must not be swapped with
// the AWS one.
const TableOps& GhRepoPutSyncIntegrationBody::Fields() {
  using T = GhRepoPutSyncIntegrationBody;
  static constexpr FieldOps kFields[] = {
      Field<&T::GhRepoConnectionDetails>("GhRepoConnectionDetails", "gh_repo_connection_details", Written::IfSet,
                                         Checked::No),
      Field<&T::Location>("Location", "location"),
      Field<&T::Name>("Name", "name"),
  };
  static constexpr TableOps kTable{"GhRepoPutSyncIntegrationBody", kFields, kInBody};
  return kTable;
}

const TableOps& GhRepoPatchSyncIntegrationBody::Fields() {
  using T = GhRepoPatchSyncIntegrationBody;
  // The integration's name comes from the path here too, so a Name entry would have no member to
  // point to.
  static constexpr FieldOps kFields[] = {
      Field<&T::GhRepoConnectionDetails>("GhRepoConnectionDetails", "gh_repo_connection_details", Written::IfSet,
                                         Checked::No),
      Field<&T::Location>("Location", "location"),
  };
  static constexpr TableOps kTable{"GhRepoPatchSyncIntegrationBody", kFields, kInBody};
  return kTable;
}

}  // namespace qel::clients::secret_service
