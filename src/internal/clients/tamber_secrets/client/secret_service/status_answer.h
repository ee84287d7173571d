#pragma once

#include "internal/clients/tamber_secrets/models/status.h"
#include "platform/error.h"
#include "sdk/httpclient/operation/answers.h"

namespace qel::clients::secret_service {

// What every default answer of this service is: its status code and its RPCStatus body. An
// error of an operation that got such an answer holds it.
using StatusAnswer = sdk::httpclient::operation::StatusAnswer<models::RPCStatus>;

// The default answer that err itself holds (its cause chain is not searched), or null.
const StatusAnswer* StatusError(const platform::Error& err);

}  // namespace qel::clients::secret_service
