/*
 * Defines the resource client, whose operation list in the header has a single entry.
 */
#include "sdk/clients/cloud-resource-manager/stable/2019-12-10/client/resource_service/resource_service_client.h"

namespace sdk::resource_manager::client::resource_service {

QEL_DEFINE_SERVICE_CLIENT(QEL_RESOURCE_SERVICE_OPERATIONS)

}  // namespace sdk::resource_manager::client::resource_service
