#pragma once

// The response reader and the call of a generated operation. A row Op, besides what answers.h
// names, gives ParamsT, its parameter record.

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"
#include "platform/http/openapi/api_error.h"
#include "platform/http/openapi/operation.h"
#include "platform/openapi/model.h"
#include "sdk/httpclient/operation/answers.h"
#include "sdk/httpclient/operation/params.h"

namespace sdk::httpclient::operation {

// May change the operation record before it is submitted.
using ClientOption = std::function<void(platform::http::openapi::ClientOperation&)>;

// The operation name of the runtime's API error for a 2xx answer other than 200.
inline constexpr std::string_view kUnexpectedSuccess =
    "unexpected success response: content available as default response in error";

static_assert(platform::http::kBodySpare >= platform::openapi::kInputPadding);

// Decodes the first JSON value of the answer's body into a fresh record (an empty body leaves
// it empty); a body with spare capacity is decoded in place. The decoder finds the end of the
// first value itself, in the same pass that reads it.
template <platform::openapi::Model R>
platform::Error DecodePayload(const platform::http::openapi::Consumer& consumer,
                              const platform::http::openapi::ClientResponse& response, std::shared_ptr<R>& out) {
  out = std::make_shared<R>();
  const platform::openapi::DecodeOptions options{.allowTrailing = true, .paddedInput = response.BodyHasSpare()};
  return consumer.ConsumeFirst(response.Body(), [&out, &options](std::string_view json) {
    return platform::openapi::DecodeInto(json, *out, options);
  });
}

// Decodes a free-form value (an empty body leaves it null).
platform::Error DecodePayload(const platform::http::openapi::Consumer& consumer,
                              const platform::http::openapi::ClientResponse& response, platform::json::Value& out);

// 200 gives the success answer; any other status the default answer with its status body,
// as the result for 2xx and as the error otherwise. Decoding errors are returned as they are.
template <class Op>
class Reader final : public platform::http::openapi::ClientResponseReader {
 public:
  using Status = typename Op::Status;

  explicit Reader(const platform::http::openapi::Formats* registry = nullptr) : formats(registry) {}

  const platform::http::openapi::Formats* formats;

  platform::Result<std::any> ReadResponse(const platform::http::openapi::ClientResponse& response,
                                          const platform::http::openapi::Consumer& consumer) const override {
    if (response.Code() == 200) {
      OK<Op> ok;
      if (platform::Error err = DecodePayload(consumer, response, ok.Payload)) return platform::Fail(err);
      return std::any(std::move(ok));
    }
    auto answer = std::make_shared<Default<Op>>(response.Code());
    if (platform::Error err = DecodePayload(consumer, response, answer->Payload)) return platform::Fail(err);
    std::shared_ptr<const StatusAnswer<Status>> held = std::move(answer);
    if (response.Code() / 100 == 2) return std::any(std::move(held));
    return platform::Fail(AsError(std::move(held)));
  }
};

// Sends one operation through transport: params (or fresh ones with the default time-out
// when none are given), then the options applied to the operation record in order. A 2xx
// answer other than 200 becomes the runtime's API error carrying the default answer.
template <class Op>
platform::Result<OK<Op>> Call(platform::http::openapi::ClientTransport* transport,
                              const platform::http::openapi::Formats* formats, const typename Op::ParamsT* params,
                              const platform::http::openapi::ClientAuthInfoWriter* authInfo,
                              const std::vector<ClientOption>& options) {
  using Status = typename Op::Status;
  std::optional<typename Op::ParamsT> fresh;
  if (params == nullptr) params = &fresh.emplace();
  if (transport == nullptr)
    return platform::Fail(platform::NewError("no transport for operation " + std::string(Op::ID)));
  Reader<Op> reader(formats);
  platform::http::openapi::ClientOperation op;
  op.ID = Op::ID;
  op.Method = Op::Method;
  op.PathPattern = Op::Path;
  op.ProducesMediaTypes = {"application/json"};
  op.ConsumesMediaTypes = {"application/json"};
  op.Schemes = {"http"};
  op.Params = params;
  op.Reader = &reader;
  op.AuthInfo = authInfo;
  op.Context = params->Context;
  op.Client = params->HTTPClient;
  for (const ClientOption& option : options) option(op);

  auto result = transport->Submit(op);
  if (!result) return platform::Fail(result.error());
  if (auto* ok = std::any_cast<OK<Op>>(&*result)) return std::move(*ok);
  if (auto* answer = std::any_cast<std::shared_ptr<const StatusAnswer<Status>>>(&*result)) {
    int code = (*answer)->Code();
    return platform::Fail(
        platform::http::openapi::NewAPIError(std::string(kUnexpectedSuccess), AsError(*answer), code));
  }
  return platform::Fail(platform::NewError("unexpected result of operation " + std::string(Op::ID)));
}

// Declares the row Name##Operation of an operation and the names of its pieces: Name##Params,
// Name##Reader, Name##OK, Name##Default and their constructors New##Name##Params (with the
// variants …WithTimeout, …WithContext, …WithHTTPClient), New##Name##Reader, New##Name##OK and
// New##Name##Default. The variadic tail lists the parameter mixins in field order.
#define QEL_OPERATION(NameT, IdText, MethodText, PathText, StatusT, AnswerT, ...)                           \
  struct NameT##Operation {                                                                                 \
    static constexpr std::string_view Name = #NameT;                                                        \
    static constexpr std::string_view ID = IdText;                                                          \
    static constexpr std::string_view Method = MethodText;                                                  \
    static constexpr std::string_view Path = PathText;                                                      \
    using Status = StatusT;                                                                                 \
    using Answer = AnswerT;                                                                                 \
    using ParamsT = ::sdk::httpclient::operation::Params<NameT##Operation __VA_OPT__(, ) __VA_ARGS__>;      \
  };                                                                                                        \
  using NameT##Params = NameT##Operation::ParamsT;                                                          \
  using NameT##Reader = ::sdk::httpclient::operation::Reader<NameT##Operation>;                             \
  using NameT##OK = ::sdk::httpclient::operation::OK<NameT##Operation>;                                     \
  using NameT##Default = ::sdk::httpclient::operation::Default<NameT##Operation>;                           \
  inline NameT##Params New##NameT##Params() { return {}; }                                                  \
  inline NameT##Params New##NameT##ParamsWithTimeout(::platform::http::Duration timeout) {                  \
    return ::sdk::httpclient::operation::NewParamsWithTimeout<NameT##Params>(timeout);                      \
  }                                                                                                         \
  inline NameT##Params New##NameT##ParamsWithContext(::platform::http::Context ctx) {                       \
    return ::sdk::httpclient::operation::NewParamsWithContext<NameT##Params>(std::move(ctx));               \
  }                                                                                                         \
  inline NameT##Params New##NameT##ParamsWithHTTPClient(std::shared_ptr<::platform::http::Client> client) { \
    return ::sdk::httpclient::operation::NewParamsWithHTTPClient<NameT##Params>(std::move(client));         \
  }                                                                                                         \
  inline NameT##Reader New##NameT##Reader(const ::platform::http::openapi::Formats* formats) {              \
    return NameT##Reader(formats);                                                                          \
  }                                                                                                         \
  inline NameT##OK New##NameT##OK() { return {}; }                                                          \
  inline NameT##Default New##NameT##Default(int code) { return NameT##Default(code); }

// What a service client holds besides its operation methods: the runtime it submits to and the
// format registry for its readers (may be null).
template <class Interface>
class ServiceClient : public Interface {
 public:
  ServiceClient(std::shared_ptr<platform::http::openapi::ClientTransport> runtime,
                const platform::http::openapi::Formats* registry)
      : transport(std::move(runtime)), formats(registry) {}

  // Not to be called while operations are in flight.
  void SetTransport(std::shared_ptr<platform::http::openapi::ClientTransport> runtime) override {
    transport = std::move(runtime);
  }

  std::shared_ptr<platform::http::openapi::ClientTransport> transport;
  const platform::http::openapi::Formats* formats;
};

// The method of operation NameT: declared in a service interface (QEL_DECLARE_OPERATION_METHOD),
// overridden in its client (QEL_OVERRIDE_OPERATION_METHOD) and defined in the client's source
// (QEL_DEFINE_OPERATION_METHOD), where it calls Call with the client's transport and formats.
#define QEL_DECLARE_OPERATION_METHOD(NameT)                                                                   \
  virtual ::platform::Result<NameT##OK> NameT(                                                                \
      const NameT##Params* params, const ::platform::http::openapi::ClientAuthInfoWriter* authInfo = nullptr, \
      const std::vector<::sdk::httpclient::operation::ClientOption>& options = {}) = 0;
#define QEL_OVERRIDE_OPERATION_METHOD(NameT)                                                        \
  ::platform::Result<NameT##OK> NameT(                                                              \
      const NameT##Params* params, const ::platform::http::openapi::ClientAuthInfoWriter* authInfo, \
      const std::vector<::sdk::httpclient::operation::ClientOption>& options) override;
#define QEL_DEFINE_OPERATION_METHOD(ClientT, NameT)                                                                   \
  ::platform::Result<NameT##OK> ClientT::NameT(                                                                       \
      const NameT##Params* params, const ::platform::http::openapi::ClientAuthInfoWriter* authInfo,                   \
      const std::vector<::sdk::httpclient::operation::ClientOption>& options) {                                       \
    return ::sdk::httpclient::operation::Call<NameT##Operation>(transport.get(), formats, params, authInfo, options); \
  }

// Every method of a service's Client (OPERATIONS is the service's list of operations) and its New,
// which makes a Client over transport and formats; written in the service's client namespace.
#define QEL_DEFINE_CLIENT_OPERATION_METHOD(NameT) QEL_DEFINE_OPERATION_METHOD(Client, NameT)
#define QEL_DEFINE_SERVICE_CLIENT(OPERATIONS)                                                               \
  OPERATIONS(QEL_DEFINE_CLIENT_OPERATION_METHOD)                                                            \
  std::shared_ptr<ClientService> New(std::shared_ptr<::platform::http::openapi::ClientTransport> transport, \
                                     const ::platform::http::openapi::Formats* formats) {                   \
    return std::make_shared<Client>(std::move(transport), formats);                                         \
  }

}  // namespace sdk::httpclient::operation
