/*
 * Defines the client's operation methods from the shared operation list and digs the service's
 * default answer out of an error.
 */
#include "internal/clients/tamber_secrets/client/secret_service/secret_service_client.h"

namespace qel::clients::secret_service {

// Expands the same list that declares the methods in the header, so declarations and definitions
// cannot drift apart.
QEL_DEFINE_SERVICE_CLIENT(QEL_SECRET_SERVICE_OPERATIONS)

const StatusAnswer* StatusError(const platform::Error& err) {
  // The payload is matched by its exact type, a shared_ptr to a const StatusAnswer. The raw
  // pointer returned does not keep the answer alive, so the caller must not use it after the error
  // and other holders are gone.
  auto* held = err.Payload<std::shared_ptr<const StatusAnswer>>();
  return held ? held->get() : nullptr;
}

}  // namespace qel::clients::secret_service
