/*
 * Gives the secrets operations their own answer types: a struct around one record or one list, or
 * a plain JSON value where the answer has no fixed shape. The inner types come from the app,
 * secret and sync integration models, and each struct's static Fields() hands out the table that
 * describes its member. The app commands encode and print the inner App or Apps, not the struct
 * around it.
 */
#pragma once

#include <memory>

#include "internal/clients/tamber_secrets/models/app.h"
#include "internal/clients/tamber_secrets/models/model_ops.h"
#include "internal/clients/tamber_secrets/models/secret.h"
#include "internal/clients/tamber_secrets/models/sync_integration.h"
#include "platform/json/value.h"

// The answer records of the operations: one field each, a single record written if set, a
// list always (null when absent).
namespace qel::clients::models {

// Apps can be null as well as empty, so the listing tests it before use and reads its items
// through orEmpty.
struct Secrets20221201ListAppsResponse {
  List<Secrets20221201App> Apps;

  static const platform::openapi::TableOps& Fields();
};

struct Secrets20221201CreateAppResponse {
  std::shared_ptr<Secrets20221201App> App;

  static const platform::openapi::TableOps& Fields();
};

struct Secrets20221201GetAppResponse {
  std::shared_ptr<Secrets20221201App> App;

  static const platform::openapi::TableOps& Fields();
};

struct Secrets20221201UpdateAppResponse {
  std::shared_ptr<Secrets20221201App> App;

  static const platform::openapi::TableOps& Fields();
};

struct Secrets20221201ListAppSecretsResponse {
  List<Secrets20221201Secret> Secrets;

  static const platform::openapi::TableOps& Fields();
};

// The secret's Version here is the kind without a value; the open answer is the one that reaches
// the secret text.
struct Secrets20221201GetAppSecretResponse {
  std::shared_ptr<Secrets20221201Secret> Secret;

  static const platform::openapi::TableOps& Fields();
};

struct Secrets20221201CreateAppKVSecretResponse {
  std::shared_ptr<Secrets20221201Secret> Secret;

  static const platform::openapi::TableOps& Fields();
};

struct Secrets20221201OpenAppSecretsResponse {
  List<Secrets20221201OpenSecret> Secrets;

  static const platform::openapi::TableOps& Fields();
};

// Secret->Version->Value holds the secret in clear text, and either pointer can be null, so check
// both before reading it.
struct Secrets20221201OpenAppSecretResponse {
  std::shared_ptr<Secrets20221201OpenSecret> Secret;

  static const platform::openapi::TableOps& Fields();
};

struct Secrets20221201ListAppSecretVersionsResponse {
  List<Secrets20221201SecretVersion> Versions;

  static const platform::openapi::TableOps& Fields();
};

struct Secrets20221201ListOpenAppSecretVersionsResponse {
  List<Secrets20221201OpenSecretVersion> Versions;

  static const platform::openapi::TableOps& Fields();
};

struct Secrets20221201ListSyncIntegrationsResponse {
  List<Secrets20221201SyncIntegration> SyncIntegrations;

  static const platform::openapi::TableOps& Fields();
};

struct Secrets20221201GetSyncIntegrationResponse {
  std::shared_ptr<Secrets20221201SyncIntegration> SyncIntegration;

  static const platform::openapi::TableOps& Fields();
};

// Same shape as the get and patch answers but a separate type, so the answer of one operation
// cannot be passed where another's is expected.
struct Secrets20221201PutSyncIntegrationResponse {
  std::shared_ptr<Secrets20221201SyncIntegration> SyncIntegration;

  static const platform::openapi::TableOps& Fields();
};

struct Secrets20221201PatchSyncIntegrationResponse {
  std::shared_ptr<Secrets20221201SyncIntegration> SyncIntegration;

  static const platform::openapi::TableOps& Fields();
};

// Free-form answers: any JSON value as received, numbers with their exact text; an empty
// answer body leaves them null.
using Secrets20221201DeleteAppResponse = platform::json::Value;
using Secrets20221201DeleteAppSecretResponse = platform::json::Value;
using Secrets20221201DeleteSyncIntegrationResponse = platform::json::Value;
using Secrets20221201ForceSyncResponse = platform::json::Value;

}  // namespace qel::clients::models
