#pragma once

#include <any>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/error.h"
#include "platform/http/client.h"
#include "platform/http/context.h"
#include "platform/http/openapi/formats.h"
#include "platform/http/openapi/request.h"
#include "platform/http/openapi/response.h"

namespace platform::http::openapi {

// Writes an operation's parameters into the request under construction.
class ClientRequestWriter {
 public:
  virtual ~ClientRequestWriter() = default;
  virtual Error WriteToRequest(ClientRequest& request, const Formats* formats) const = 0;
};

// Authenticates a request under construction (after the parameters have been written).
class ClientAuthInfoWriter {
 public:
  virtual ~ClientAuthInfoWriter() = default;
  virtual Error AuthenticateRequest(ClientRequest& request, const Formats* formats) const = 0;
};

// Turns an answer into the operation's result, or into its error (a reader may return an
// answer record as the error). The consumer is the decoder for the answer's media type.
class ClientResponseReader {
 public:
  virtual ~ClientResponseReader() = default;
  virtual Result<std::any> ReadResponse(const ClientResponse& response, const Consumer& consumer) const = 0;
};

// One call of an operation as handed to the runtime. Params, Reader and AuthInfo are borrowed
// for the duration of the submission.
struct ClientOperation {
  std::string ID;
  std::string Method;
  std::string PathPattern;
  std::vector<std::string> ProducesMediaTypes;
  std::vector<std::string> ConsumesMediaTypes;
  std::vector<std::string> Schemes;
  const ClientRequestWriter* Params = nullptr;
  const ClientResponseReader* Reader = nullptr;
  const ClientAuthInfoWriter* AuthInfo = nullptr;  // optional
  // When given, it governs cancellation and the request's time-out is not applied.
  std::optional<::platform::http::Context> Context;
  // When given, used instead of the runtime's transport.
  std::shared_ptr<::platform::http::Client> Client;
  // When given, offered the answer's body as it arrives (see BodySink); a body it takes
  // reaches the reader empty.
  ::platform::http::BodySink* Sink = nullptr;
};

// What service clients submit their operations to.
class ClientTransport {
 public:
  virtual ~ClientTransport() = default;
  // The reader's result, the reader's error, or the error that prevented an answer.
  virtual Result<std::any> Submit(const ClientOperation& operation) = 0;
};

}  // namespace platform::http::openapi
