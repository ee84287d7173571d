// Fuzzes the decoders of the secrets service's records and request bodies.
#include "fuzz/round_trip.h"
#include "internal/clients/tamber_secrets/client/secret_service/bodies.h"
#include "internal/clients/tamber_secrets/models/models.h"

// The bytes after the first are decoded as one record, written back and decoded again; a differing
// second text aborts the run.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qel::clients::models;
  using namespace qel::clients::secret_service;
  // With 13 types listed, a first byte of 22 picks index 9, CreateAppBody; reordering the list
  // would change what saved inputs exercise.
  return qel::fuzz::RoundTripOneOf<
      Secrets20221201ListAppSecretsResponse, Secrets20221201OpenAppSecretsResponse, Secrets20221201ListAppsResponse,
      Secrets20221201GetAppResponse, Secrets20221201ListAppSecretVersionsResponse,
      Secrets20221201ListOpenAppSecretVersionsResponse, Secrets20221201ListSyncIntegrationsResponse,
      Secrets20221201GetSyncIntegrationResponse, RPCStatus, CreateAppBody, ForceSyncBody, AwsSmPutSyncIntegrationBody,
      GhRepoPatchSyncIntegrationBody>(data, size);
}
