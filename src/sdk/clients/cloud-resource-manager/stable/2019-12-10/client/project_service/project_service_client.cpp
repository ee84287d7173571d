/*
 * Turns the project operation list from the header into the client's method definitions.
 */
#include "sdk/clients/cloud-resource-manager/stable/2019-12-10/client/project_service/project_service_client.h"

namespace sdk::resource_manager::client::project_service {

QEL_DEFINE_SERVICE_CLIENT(QEL_PROJECT_SERVICE_OPERATIONS)

}  // namespace sdk::resource_manager::client::project_service
