#include "platform/http/openapi/response.h"
#include "platform/json/value.h"
#include "platform/strings.h"

namespace platform::http::openapi {

namespace {

class JsonStreamConsumer final : public Consumer {
 public:
  Error Consume(std::string_view body, const JsonDecodeFunc& decode) const override {
    if (TrimSpace(body).empty()) return {};
    // Like a stream decoder: the first value counts, whatever follows it is not looked at.
    return decode(body.substr(0, json::FirstValueLength(body)));
  }
  Error ConsumeFirst(std::string_view body, const JsonDecodeFunc& decodeFirst) const override {
    if (TrimSpace(body).empty()) return {};
    return decodeFirst(body);
  }
};

}  // namespace

const Consumer& JsonConsumer() {
  static const JsonStreamConsumer consumer;
  return consumer;
}

}  // namespace platform::http::openapi
