// Fuzzes the decoders of the secrets service's records and request bodies.
#include "fuzz/round_trip.h"
#include "internal/clients/tamber_secrets/client/secret_service/bodies.h"
#include "internal/clients/tamber_secrets/models/models.h"

namespace {

using namespace qel::clients::models;
using namespace qel::clients::secret_service;
using qel::fuzz::RoundTrip;

constexpr qel::fuzz::Decoder kDecoders[] = {
    RoundTrip<Secrets20221201ListAppSecretsResponse>,
    RoundTrip<Secrets20221201OpenAppSecretsResponse>,
    RoundTrip<Secrets20221201ListAppsResponse>,
    RoundTrip<Secrets20221201GetAppResponse>,
    RoundTrip<Secrets20221201ListAppSecretVersionsResponse>,
    RoundTrip<Secrets20221201ListOpenAppSecretVersionsResponse>,
    RoundTrip<Secrets20221201ListSyncIntegrationsResponse>,
    RoundTrip<Secrets20221201GetSyncIntegrationResponse>,
    RoundTrip<RPCStatus>,
    RoundTrip<CreateAppBody>,
    RoundTrip<ForceSyncBody>,
    RoundTrip<AwsSmPutSyncIntegrationBody>,
    RoundTrip<GhRepoPatchSyncIntegrationBody>,
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qel::fuzz::Dispatch(kDecoders, data, size);
  return 0;
}
