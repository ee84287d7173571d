#pragma once

#include <string>

#include "platform/error.h"

namespace platform::http::openapi {

// Payload of the runtime's API error: an answer the operation did not expect.
struct APIError {
  std::string OperationName;
  // The answer as its reader produced it (an answer that is itself an error value).
  Error Response;
  int Code = 0;
};

// An error with the text "<operationName> (status <code>): '<response text>'" and an APIError
// payload. The response is kept in the payload only, not as the cause, so a status record it
// carries is not mistaken for the error's own.
Error NewAPIError(std::string operationName, Error response, int code);

}  // namespace platform::http::openapi
