#pragma once

#include <string>

#include "internal/clients/tamber_secrets/client/secret_service/status_answer.h"
#include "platform/error.h"

namespace qel::command {

// Errors that carry the secrets service's status body hold their default answer, which offers
// GetPayload.
using payloader = clients::secret_service::StatusAnswer;

// The text shown for an error: "Error: " and, for an error that carries a service status
// body, that body's message, else the error's own text.
std::string fmtErr(const platform::Error& err);

}  // namespace qel::command
