#include "internal/clients/tamber_secrets/client/secret_service/secret_service_client.h"

namespace qel::clients::secret_service {

#define QEL_DEFINE_CLIENT_METHOD(NameT) QEL_DEFINE_OPERATION_METHOD(Client, NameT)
QEL_SECRET_SERVICE_OPERATIONS(QEL_DEFINE_CLIENT_METHOD)
#undef QEL_DEFINE_CLIENT_METHOD

std::shared_ptr<ClientService> New(std::shared_ptr<platform::http::openapi::ClientTransport> transport,
                                   const platform::http::openapi::Formats* formats) {
  return std::make_shared<Client>(std::move(transport), formats);
}

const StatusAnswer* StatusError(const platform::Error& err) {
  auto* held = err.Payload<std::shared_ptr<const StatusAnswer>>();
  return held ? held->get() : nullptr;
}

}  // namespace qel::clients::secret_service
