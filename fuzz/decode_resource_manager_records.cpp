// Fuzzes the decoders of the resource manager's records and request bodies.
#include "fuzz/round_trip.h"
#include "sdk/clients/cloud-resource-manager/stable/2019-12-10/client/bodies.h"
#include "sdk/clients/cloud-resource-manager/stable/2019-12-10/models/models.h"

namespace {

using namespace sdk::resource_manager::models;
using namespace sdk::resource_manager::client;
using qel::fuzz::RoundTrip;

constexpr qel::fuzz::Decoder kDecoders[] = {
    RoundTrip<ResourcemanagerOrganizationListResponse>,
    RoundTrip<ResourcemanagerProjectListResponse>,
    RoundTrip<ResourcemanagerOrganizationGetResponse>,
    RoundTrip<ResourcemanagerProjectGetResponse>,
    RoundTrip<ResourcemanagerProjectDeleteResponse>,
    RoundTrip<ResourcemanagerResourceListResponse>,
    RoundTrip<ResourcemanagerOrganizationListRolesResponse>,
    RoundTrip<ResourcemanagerProjectGetIamPolicyResponse>,
    RoundTrip<RPCStatus>,
    RoundTrip<ProjectServiceSetIamPolicyBody>,
    RoundTrip<OrganizationServiceTestIamPermissionsBody>,
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qel::fuzz::Dispatch(kDecoders, data, size);
  return 0;
}
