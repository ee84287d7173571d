/*
 * Maps the members of the sync integration records to their JSON keys, with separate tables for
 * connection details as sent and as received. The received tables leave out the credentials, and
 * the integration record points only to the received forms, so an integration read back does not
 * hold all that is needed to send its connection again. Each table is built at compile time and
 * lives as long as the process, which is why Fields() can return a reference.
 */
#include "internal/clients/tamber_secrets/models/sync_integration.h"

namespace qel::clients::models {

using platform::openapi::Field;
using platform::openapi::FieldOps;
using platform::openapi::TableOps;

const TableOps& Secrets20221201AwsSmConnectionDetailsRequest::Fields() {
  using T = Secrets20221201AwsSmConnectionDetailsRequest;
  // access_key_id and secret_access_key appear in this table only, so text encoded through it can
  // contain credentials and should not be logged.
  static constexpr FieldOps kFields[] = {
      Field<&T::AccessKeyID>("AccessKeyID", "access_key_id"),
      Field<&T::ExternalID>("ExternalID", "external_id"),
      Field<&T::Region>("Region", "region"),
      Field<&T::RoleArn>("RoleArn", "role_arn"),
      Field<&T::SecretAccessKey>("SecretAccessKey", "secret_access_key"),
  };
  static constexpr TableOps kTable{"Secrets20221201AwsSmConnectionDetailsRequest", kFields};
  return kTable;
}

const TableOps& Secrets20221201AwsSmConnectionDetailsResponse::Fields() {
  using T = Secrets20221201AwsSmConnectionDetailsResponse;
  // Field takes a pointer to a member, so a new key here needs a member in the struct first.
  static constexpr FieldOps kFields[] = {
      Field<&T::ExternalID>("ExternalID", "external_id"),
      Field<&T::Region>("Region", "region"),
      Field<&T::RoleArn>("RoleArn", "role_arn"),
  };
  static constexpr TableOps kTable{"Secrets20221201AwsSmConnectionDetailsResponse", kFields};
  return kTable;
}

const TableOps& Secrets20221201GhRepoConnectionDetailsRequest::Fields() {
  using T = Secrets20221201GhRepoConnectionDetailsRequest;
  // token appears here and not in the received form; the other three keys are the same in both.
  static constexpr FieldOps kFields[] = {
      Field<&T::InstallationID>("InstallationID", "installation_id"),
      Field<&T::Owner>("Owner", "owner"),
      Field<&T::Repository>("Repository", "repository"),
      Field<&T::Token>("Token", "token"),
  };
  static constexpr TableOps kTable{"Secrets20221201GhRepoConnectionDetailsRequest", kFields};
  return kTable;
}

const TableOps& Secrets20221201GhRepoConnectionDetailsResponse::Fields() {
  using T = Secrets20221201GhRepoConnectionDetailsResponse;
  static constexpr FieldOps kFields[] = {
      Field<&T::InstallationID>("InstallationID", "installation_id"),
      Field<&T::Owner>("Owner", "owner"),
      Field<&T::Repository>("Repository", "repository"),
  };
  static constexpr TableOps kTable{"Secrets20221201GhRepoConnectionDetailsResponse", kFields};
  return kTable;
}

const TableOps& Secrets20221201SyncIntegration::Fields() {
  using T = Secrets20221201SyncIntegration;
  // Both connection details are shared pointers to received forms and either can be null, so test
  // the one you need before using it rather than relying on Type alone.
  static constexpr FieldOps kFields[] = {
      Field<&T::AwsSmConnectionDetails>("AwsSmConnectionDetails", "aws_sm_connection_details"),
      Field<&T::CreatedAt>("CreatedAt", "created_at"),
      Field<&T::CreatedBy>("CreatedBy", "created_by"),
      Field<&T::GhRepoConnectionDetails>("GhRepoConnectionDetails", "gh_repo_connection_details"),
      Field<&T::Location>("Location", "location"),
      Field<&T::Name>("Name", "name"),
      Field<&T::Type>("Type", "type"),
      Field<&T::UpdatedAt>("UpdatedAt", "updated_at"),
      Field<&T::UpdatedBy>("UpdatedBy", "updated_by"),
  };
  static constexpr TableOps kTable{"Secrets20221201SyncIntegration", kFields};
  return kTable;
}

}  // namespace qel::clients::models
