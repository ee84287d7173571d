#include "sdk/clients/cloud-resource-manager/stable/2019-12-10/client/project_service/project_service_client.h"

namespace sdk::resource_manager::client::project_service {

#define QEL_DEFINE_CLIENT_METHOD(NameT) QEL_DEFINE_OPERATION_METHOD(Client, NameT)
QEL_PROJECT_SERVICE_OPERATIONS(QEL_DEFINE_CLIENT_METHOD)
#undef QEL_DEFINE_CLIENT_METHOD

std::shared_ptr<ClientService> New(std::shared_ptr<platform::http::openapi::ClientTransport> transport,
                                   const platform::http::openapi::Formats* formats) {
  return std::make_shared<Client>(std::move(transport), formats);
}

}  // namespace sdk::resource_manager::client::project_service
