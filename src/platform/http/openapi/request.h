#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"
#include "platform/http/context.h"
#include "platform/http/header.h"
#include "platform/json/writer.h"

namespace platform::http::openapi {

// Writes a request body as JSON into the writer (which does not escape "<", ">" and "&").
using BodyWriter = std::function<void(json::Writer&)>;

// The request under construction that request writers (an operation's parameters) and
// authenticators fill in. Nothing is sent until the writer has returned.
class ClientRequest {
 public:
  virtual ~ClientRequest() = default;

  // The time-out from sending; applied only when the operation has no context.
  virtual Error SetTimeout(Duration timeout) = 0;
  // The value replaces "{name}" in the path pattern, escaped as one path segment.
  virtual Error SetPathParam(std::string_view name, std::string value) = 0;
  // Sent as name=value for each value; names are sorted when the query is encoded.
  virtual Error SetQueryParam(std::string_view name, std::vector<std::string> values) = 0;
  // Replaces the values of a header.
  virtual Error SetHeaderParam(std::string_view name, std::vector<std::string> values) = 0;
  virtual const Header& GetHeaderParams() const = 0;
  // The body as JSON, written compact without HTML escaping and sent followed by one "\n";
  // the request then carries "Content-Type: application/json".
  virtual Error SetBody(BodyWriter write) = 0;
  // The body as already encoded compact JSON text (sent followed by one "\n").
  virtual Error SetBodyText(std::string json) = 0;

  virtual const std::string& GetMethod() const = 0;
  // The path pattern as given by the operation, before its parameters are filled in.
  virtual const std::string& GetPath() const = 0;
};

}  // namespace platform::http::openapi
