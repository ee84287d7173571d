/*
 * Defines the organization client's methods from the operation list kept in its header.
 */
#include "sdk/clients/cloud-resource-manager/stable/2019-12-10/client/organization_service/organization_service_client.h"

namespace sdk::resource_manager::client::organization_service {

QEL_DEFINE_SERVICE_CLIENT(QEL_ORGANIZATION_SERVICE_OPERATIONS)

}  // namespace sdk::resource_manager::client::organization_service
