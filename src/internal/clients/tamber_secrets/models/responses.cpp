/*
 * Maps the answer records of the secrets operations to JSON. Each record wraps a single member:
 * either one item, whose key is left out when unset, or a list, whose key is always written. The
 * generic encode, decode and validate functions work from these tables, so a record's wire form is
 * changed here and not in those functions.
 */
#include "internal/clients/tamber_secrets/models/responses.h"

namespace qel::clients::models {

using platform::openapi::Field;
using platform::openapi::FieldOps;
using platform::openapi::TableOps;
using platform::openapi::Written;

// Written::Always keeps the apps key in the output even when the list is absent, so a reader of
// the JSON finds the key in either case.
const TableOps& Secrets20221201ListAppsResponse::Fields() {
  static constexpr FieldOps kFields[] = {
      Field<&Secrets20221201ListAppsResponse::Apps>("Apps", "apps", Written::Always)};
  static constexpr TableOps kTable{"Secrets20221201ListAppsResponse", kFields};
  return kTable;
}

// The create, get and update answers have the same shape but stay separate types, each with its
// own table name. A change to the app key has to be made in all three tables.
const TableOps& Secrets20221201CreateAppResponse::Fields() {
  static constexpr FieldOps kFields[] = {Field<&Secrets20221201CreateAppResponse::App>("App", "app")};
  static constexpr TableOps kTable{"Secrets20221201CreateAppResponse", kFields};
  return kTable;
}

const TableOps& Secrets20221201GetAppResponse::Fields() {
  static constexpr FieldOps kFields[] = {Field<&Secrets20221201GetAppResponse::App>("App", "app")};
  static constexpr TableOps kTable{"Secrets20221201GetAppResponse", kFields};
  return kTable;
}

const TableOps& Secrets20221201UpdateAppResponse::Fields() {
  static constexpr FieldOps kFields[] = {Field<&Secrets20221201UpdateAppResponse::App>("App", "app")};
  static constexpr TableOps kTable{"Secrets20221201UpdateAppResponse", kFields};
  return kTable;
}

// Shares the key secrets with Secrets20221201OpenAppSecretsResponse, so the JSON key alone does
// not tell the two answers apart; the record type does.
const TableOps& Secrets20221201ListAppSecretsResponse::Fields() {
  static constexpr FieldOps kFields[] = {
      Field<&Secrets20221201ListAppSecretsResponse::Secrets>("Secrets", "secrets", Written::Always)};
  static constexpr TableOps kTable{"Secrets20221201ListAppSecretsResponse", kFields};
  return kTable;
}

// App secret answers under the key secret come from three operations: this one, CreateAppKVSecret
// and OpenAppSecret. Being a single item, the key is left out when unset.
const TableOps& Secrets20221201GetAppSecretResponse::Fields() {
  static constexpr FieldOps kFields[] = {Field<&Secrets20221201GetAppSecretResponse::Secret>("Secret", "secret")};
  static constexpr TableOps kTable{"Secrets20221201GetAppSecretResponse", kFields};
  return kTable;
}

const TableOps& Secrets20221201CreateAppKVSecretResponse::Fields() {
  static constexpr FieldOps kFields[] = {Field<&Secrets20221201CreateAppKVSecretResponse::Secret>("Secret", "secret")};
  static constexpr TableOps kTable{"Secrets20221201CreateAppKVSecretResponse", kFields};
  return kTable;
}

// Answers the path ending in /open, while ListAppSecrets answers the one ending in /secrets.
const TableOps& Secrets20221201OpenAppSecretsResponse::Fields() {
  static constexpr FieldOps kFields[] = {
      Field<&Secrets20221201OpenAppSecretsResponse::Secrets>("Secrets", "secrets", Written::Always)};
  static constexpr TableOps kTable{"Secrets20221201OpenAppSecretsResponse", kFields};
  return kTable;
}

// OpenAppSecret takes the same parameters as GetAppSecret, including the optional version, and
// differs in its path and in this answer type.
const TableOps& Secrets20221201OpenAppSecretResponse::Fields() {
  static constexpr FieldOps kFields[] = {Field<&Secrets20221201OpenAppSecretResponse::Secret>("Secret", "secret")};
  static constexpr TableOps kTable{"Secrets20221201OpenAppSecretResponse", kFields};
  return kTable;
}

// Both version lists use the key versions; this one belongs to the path
// /apps/{app_name}/secrets/{secret_name}/versions.
const TableOps& Secrets20221201ListAppSecretVersionsResponse::Fields() {
  static constexpr FieldOps kFields[] = {
      Field<&Secrets20221201ListAppSecretVersionsResponse::Versions>("Versions", "versions", Written::Always)};
  static constexpr TableOps kTable{"Secrets20221201ListAppSecretVersionsResponse", kFields};
  return kTable;
}

// Belongs to the path with /open/ in place of /secrets/, and has its own record so that the two
// lists cannot be mixed up by type.
const TableOps& Secrets20221201ListOpenAppSecretVersionsResponse::Fields() {
  static constexpr FieldOps kFields[] = {
      Field<&Secrets20221201ListOpenAppSecretVersionsResponse::Versions>("Versions", "versions", Written::Always)};
  static constexpr TableOps kTable{"Secrets20221201ListOpenAppSecretVersionsResponse", kFields};
  return kTable;
}

// The member pointer, the member name and the key stand apart here only because of the line
// length; the entry is an always-written list like the other list answers.
const TableOps& Secrets20221201ListSyncIntegrationsResponse::Fields() {
  static constexpr FieldOps kFields[] = {Field<&Secrets20221201ListSyncIntegrationsResponse::SyncIntegrations>(
      "SyncIntegrations", "sync_integrations", Written::Always)};
  static constexpr TableOps kTable{"Secrets20221201ListSyncIntegrationsResponse", kFields};
  return kTable;
}

const TableOps& Secrets20221201GetSyncIntegrationResponse::Fields() {
  static constexpr FieldOps kFields[] = {
      Field<&Secrets20221201GetSyncIntegrationResponse::SyncIntegration>("SyncIntegration", "sync_integration")};
  static constexpr TableOps kTable{"Secrets20221201GetSyncIntegrationResponse", kFields};
  return kTable;
}

// Shared by the AWS and the GitHub PUT operations, so a change to this table affects both.
const TableOps& Secrets20221201PutSyncIntegrationResponse::Fields() {
  static constexpr FieldOps kFields[] = {
      Field<&Secrets20221201PutSyncIntegrationResponse::SyncIntegration>("SyncIntegration", "sync_integration")};
  static constexpr TableOps kTable{"Secrets20221201PutSyncIntegrationResponse", kFields};
  return kTable;
}

// Shared by both PATCH operations in the same way. It has the PUT answer's shape but is a type of
// its own, so the two must be changed separately.
const TableOps& Secrets20221201PatchSyncIntegrationResponse::Fields() {
  static constexpr FieldOps kFields[] = {
      Field<&Secrets20221201PatchSyncIntegrationResponse::SyncIntegration>("SyncIntegration", "sync_integration")};
  static constexpr TableOps kTable{"Secrets20221201PatchSyncIntegrationResponse", kFields};
  return kTable;
}

}  // namespace qel::clients::models
