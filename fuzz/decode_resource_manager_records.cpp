// Fuzzes the decoders of the resource manager's records and request bodies.
#include "fuzz/round_trip.h"
#include "sdk/clients/cloud-resource-manager/stable/2019-12-10/client/bodies.h"
#include "sdk/clients/cloud-resource-manager/stable/2019-12-10/models/models.h"

// An empty input is ignored, and a single byte round-trips an empty text as the type it picks.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace sdk::resource_manager::models;
  using namespace sdk::resource_manager::client;
  // The first byte is taken modulo the 11 types: 13 picks index 2,
  // ResourcemanagerOrganizationGetResponse. Appending a type keeps the meaning of bytes 0 to 10,
  // but larger ones can move: 13 modulo 12 would pick index 1.
  return qel::fuzz::RoundTripOneOf<ResourcemanagerOrganizationListResponse, ResourcemanagerProjectListResponse,
                                   ResourcemanagerOrganizationGetResponse, ResourcemanagerProjectGetResponse,
                                   ResourcemanagerProjectDeleteResponse, ResourcemanagerResourceListResponse,
                                   ResourcemanagerOrganizationListRolesResponse,
                                   ResourcemanagerProjectGetIamPolicyResponse, RPCStatus,
                                   ProjectServiceSetIamPolicyBody, OrganizationServiceTestIamPermissionsBody>(data,
                                                                                                              size);
}
