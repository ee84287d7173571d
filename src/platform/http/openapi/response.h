#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"
#include "platform/http/message.h"

namespace platform::http::openapi {

// A received answer as response readers see it; the body is complete.
class ClientResponse {
 public:
  virtual ~ClientResponse() = default;
  virtual int Code() const = 0;
  // The status line text after the code ("Not Found").
  virtual std::string Message() const = 0;
  virtual std::string GetHeader(std::string_view name) const = 0;
  virtual std::vector<std::string> GetHeaders(std::string_view name) const = 0;
  virtual std::string_view Body() const = 0;
  // Whether at least kBodySpare bytes past the body's end are readable memory, so a decoder
  // may read ahead in place instead of copying the body first.
  virtual bool BodyHasSpare() const { return false; }
};

// Decodes one JSON document: receives the text of exactly one JSON value (leading white space
// possible) and fills its record from it.
using JsonDecodeFunc = std::function<Error(std::string_view json)>;

// A decoder for one media type, chosen by the runtime from the answer's Content-Type.
class Consumer {
 public:
  virtual ~Consumer() = default;
  // Hands the body's document to decode. An empty (or all white space) body is no error and
  // decode is not called; a body that holds no complete value fails with the decoder's error.
  virtual Error Consume(std::string_view body, const JsonDecodeFunc& decode) const = 0;
  // Like Consume, for a decoder that reads the first JSON value of its text itself and ignores
  // what follows it: such a decoder may be handed the whole body, which spares a pass over it
  // to find where the first value ends. By default it is handed what Consume hands on.
  virtual Error ConsumeFirst(std::string_view body, const JsonDecodeFunc& decodeFirst) const {
    return Consume(body, decodeFirst);
  }
};

// The JSON decoder: it takes the first JSON value of the body and ignores what follows it.
const Consumer& JsonConsumer();

}  // namespace platform::http::openapi
