#pragma once

#include <memory>

#include "platform/http/round_tripper.h"

namespace platform::http {

// An HTTP client: a transport and an overall time-out per request (zero: none). Every failure
// to get an answer, whichever layer caused it, comes back as `<Method> "<url>": <cause>` with the
// cause kept in the error chain ("Get", "Post", ...: the method with only its first letter upper
// case). Safe for concurrent use when its transport is.
struct Client {
  std::shared_ptr<RoundTripper> transport;
  Duration timeout{0};

  Result<Response> Do(Request request) const;
};

// Wraps cause as the client reports it for request (see Client).
Error UrlError(const Request& request, const Error& cause);

}  // namespace platform::http
