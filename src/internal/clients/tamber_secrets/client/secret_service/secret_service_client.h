#pragma once

#include <memory>
#include <vector>

#include "internal/clients/tamber_secrets/client/secret_service/operations.h"
#include "internal/clients/tamber_secrets/client/secret_service/status_answer.h"
#include "platform/http/openapi/formats.h"
#include "platform/http/openapi/operation.h"

namespace qel::clients::secret_service {

// The secrets service: each operation takes its parameter record (none: fresh ones with the
// default time-out of 30 seconds), an authenticator or none and client options, and returns the
// success answer or an error. An answer with a status other than 2xx comes back as an error
// holding the operation's default answer (StatusError finds it, DefaultOf<Op> as the
// operation's own type); a 2xx other than 200 as the runtime's API error.
class ClientService {
 public:
  virtual ~ClientService() = default;
  QEL_SECRET_SERVICE_OPERATIONS(QEL_DECLARE_OPERATION_METHOD)
  // Replaces the transport (see ServiceClient).
  virtual void SetTransport(std::shared_ptr<platform::http::openapi::ClientTransport> transport) = 0;
};

class Client final : public sdk::httpclient::operation::ServiceClient<ClientService> {
 public:
  using ServiceClient::ServiceClient;
  QEL_SECRET_SERVICE_OPERATIONS(QEL_OVERRIDE_OPERATION_METHOD)
};

// A client submitting to transport (the runtime instance), with a format registry or none.
std::shared_ptr<ClientService> New(std::shared_ptr<platform::http::openapi::ClientTransport> transport,
                                   const platform::http::openapi::Formats* formats = nullptr);

}  // namespace qel::clients::secret_service
