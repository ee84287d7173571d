/*
 * Turns an unexpected answer into an error with readable text and a payload.
 */
#include "platform/http/openapi/api_error.h"

#include <fmt/format.h>

namespace platform::http::openapi {

Error NewAPIError(std::string operationName, Error response, int code) {
  // Formatted first, because the next line moves both arguments away.
  std::string text = fmt::format("{} (status {}): '{}'", operationName, code, response.Text());
  return NewErrorWithPayload(std::move(text), APIError{std::move(operationName), std::move(response), code});
}

}  // namespace platform::http::openapi
