/*
 * Carries one operation from its description to the reader's result. Submit lets the parameter
 * writer and then the authenticator fill a builder, builds the request, sends it and picks a
 * decoder by the answer's content type. A failure at any step ends the call with that error, so
 * the reader runs only once an answer and its decoder are at hand. The transport and the decoder
 * table share one mutex, which is held for lookups and replacements but not while a request is
 * under way.
 */
#include "platform/http/openapi/runtime.h"

#include <algorithm>

#include "platform/http/openapi/media_type.h"
#include "platform/http/openapi/request_builder.h"
#include "platform/http/transport.h"
#include "platform/strings.h"

namespace platform::http::openapi {

namespace {

// Adapts a received response to the reader interface without copying it. It holds a reference, so
// the response must outlive the view.
class ResponseView final : public ClientResponse {
 public:
  explicit ResponseView(const Response& r) : r_(r) {}
  int Code() const override { return r_.statusCode; }
  std::string Message() const override {
    // The status holds code and text, so "404 Not Found" gives "Not Found"; a status without a
    // space gives an empty message.
    auto sp = r_.status.find(' ');
    return sp == std::string::npos ? std::string() : r_.status.substr(sp + 1);
  }
  std::string GetHeader(std::string_view name) const override { return r_.header.Get(name); }
  std::vector<std::string> GetHeaders(std::string_view name) const override { return r_.header.Values(name); }
  std::string_view Body() const override { return r_.body; }
  bool BodyHasSpare() const override { return r_.body.capacity() >= r_.body.size() + kBodySpare; }

 private:
  const Response& r_;
};

// The list must not be empty, since front() is the fallback; PickScheme checks that first.
std::string pickFrom(const std::vector<std::string>& schemes) {
  if (std::find(schemes.begin(), schemes.end(), "https") != schemes.end()) return "https";
  return schemes.front();
}

}  // namespace

std::string PickScheme(const std::vector<std::string>& runtimeSchemes,
                       const std::vector<std::string>& operationSchemes) {
  // The runtime's list wins outright and is not intersected with the operation's: {"http"} here
  // and {"https"} there give "http".
  if (!runtimeSchemes.empty()) return pickFrom(runtimeSchemes);
  if (!operationSchemes.empty()) return pickFrom(operationSchemes);
  return "http";
}

Runtime::Runtime(std::string host, std::string basePath, std::vector<std::string> schemes)
    : host_(std::move(host)),
      basePath_(basePath.empty() ? "/" : std::move(basePath)),
      schemes_(std::move(schemes)),
      formats_(&Formats::Default()),
      transport_(DefaultPooledTransport()) {
  // The JSON decoder is a process-wide immutable object; the registry only refers to it.
  consumers_["application/json"] = std::shared_ptr<const Consumer>(&JsonConsumer(), [](const Consumer*) {});
}

void Runtime::SetTransport(std::shared_ptr<RoundTripper> transport) {
  std::lock_guard lock(mu_);
  transport_ = std::move(transport);
}

std::shared_ptr<RoundTripper> Runtime::Transport() const {
  std::lock_guard lock(mu_);
  return transport_;
}

void Runtime::SetConsumer(std::string mediaType, std::shared_ptr<const Consumer> consumer) {
  std::lock_guard lock(mu_);
  // Lower-cased to match the type ParseMediaType returns, which is the lookup key.
  consumers_[ToLower(mediaType)] = std::move(consumer);
}

std::shared_ptr<const Consumer> Runtime::consumerFor(const std::string& mediaType) const {
  std::lock_guard lock(mu_);
  for (const auto& key : {mediaType, std::string("*/*")}) {
    if (auto it = consumers_.find(key); it != consumers_.end()) return it->second;
  }
  return nullptr;
}

Result<std::any> Runtime::Submit(const ClientOperation& op) {
  detail::RequestBuilder builder(op.Method, op.PathPattern);
  if (op.Params) {
    if (auto err = op.Params->WriteToRequest(builder, formats_)) return Fail(err);
  }
  // Runs after the parameters, so an authenticator can see the headers they set.
  if (op.AuthInfo) {
    if (auto err = op.AuthInfo->AuthenticateRequest(builder, formats_)) return Fail(err);
  }
  Request request = builder.Build(PickScheme(schemes_, op.Schemes), host_, basePath_, op.ProducesMediaTypes);
  request.bodySink = op.Sink;
  // The time-out runs from here, when the request is sent; a given context replaces it.
  std::function<void()> cancel;
  if (op.Context) {
    request.context = *op.Context;
  } else if (builder.timeout() > Duration::zero()) {
    auto [ctx, cancelFn] = WithTimeout(Context::Background(), builder.timeout());
    request.context = std::move(ctx);
    cancel = std::move(cancelFn);
  }
  // Without a client of its own, the operation gets a temporary one around the transport current
  // at this moment; a later SetTransport does not affect this call.
  auto response = op.Client ? op.Client->Do(std::move(request)) : Client{Transport(), {}}.Do(std::move(request));
  // Must wait until Do has returned, as cancelling earlier would abort the request.
  if (cancel) cancel();
  if (!response) return Fail(response.error());

  std::string contentType = response->header.Get("Content-Type");
  if (contentType.empty()) contentType = "application/json";
  auto mediaType = ParseMediaType(contentType);
  if (!mediaType) return Fail(Wrap("parse content type: %w", mediaType.error()));
  auto consumer = consumerFor(mediaType->type);
  if (!consumer) return Fail(NewError("no consumer: " + Quote(contentType)));
  if (!op.Reader) return Fail(NewError("no response reader for operation " + Quote(op.ID)));
  // The view and the response end with this call, so a result must not keep pointers into the
  // body.
  return op.Reader->ReadResponse(ResponseView(*response), *consumer);
}

}  // namespace platform::http::openapi
