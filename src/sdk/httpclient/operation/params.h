#pragma once

// Parameter records of generated operations. A record is Params<Op, Fields...>: one mixin per
// parameter (its member and With/Set setters), in the order of the field names, followed by the
// request settings timeout, Context and HTTPClient. WriteToRequest sets the time-out first and
// then each parameter in field order.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/error.h"
#include "platform/http/client.h"
#include "platform/http/context.h"
#include "platform/http/openapi/operation.h"
#include "platform/http/openapi/runtime.h"
#include "platform/openapi/model.h"

namespace sdk::httpclient::operation {

// Path parameters are always set, the empty value included.
platform::Error WritePath(platform::http::openapi::ClientRequest& r, std::string_view name, const std::string& value);
// An optional text is sent only when present and not empty.
platform::Error WriteQuery(platform::http::openapi::ClientRequest& r, std::string_view name,
                           const std::optional<std::string>& value);
// An optional number is sent in decimal whenever present, zero included.
platform::Error WriteQuery(platform::http::openapi::ClientRequest& r, std::string_view name,
                           const std::optional<std::int64_t>& value);

// A body held by value: always sent, even when empty.
template <class B>
struct BodyByValue {
  template <class Self>
  struct Param {
    B Body{};
    Self& WithBody(B body) {
      Body = std::move(body);
      return static_cast<Self&>(*this);
    }
    void SetBody(B body) { Body = std::move(body); }
    platform::Error writeParam(platform::http::openapi::ClientRequest& r) const {
      return r.SetBody([this](platform::json::Writer& w) { platform::openapi::WriteJSON(w, Body); });
    }
  };
};

// A body held by reference: sent only when present.
template <class B>
struct BodyByReference {
  template <class Self>
  struct Param {
    std::shared_ptr<B> Body;
    Self& WithBody(std::shared_ptr<B> body) {
      Body = std::move(body);
      return static_cast<Self&>(*this);
    }
    void SetBody(std::shared_ptr<B> body) { Body = std::move(body); }
    platform::Error writeParam(platform::http::openapi::ClientRequest& r) const {
      if (!Body) return {};
      return r.SetBody([this](platform::json::Writer& w) { platform::openapi::WriteJSON(w, *Body); });
    }
  };
};

// Declares the mixin Member##Param: a parameter field of type Type sent by Write under the
// wire name Wire.
#define QEL_OPERATION_PARAM(Member, Type, Write, Wire)                                                                 \
  template <class Self>                                                                                                \
  struct Member##Param {                                                                                               \
    Type Member{};                                                                                                     \
    Self& With##Member(Type value) {                                                                                   \
      Member = std::move(value);                                                                                       \
      return static_cast<Self&>(*this);                                                                                \
    }                                                                                                                  \
    void Set##Member(Type value) { Member = std::move(value); }                                                        \
    ::platform::Error writeParam(::platform::http::openapi::ClientRequest& r) const { return Write(r, Wire, Member); } \
  };

#define QEL_PATH_PARAM(Member, Wire) \
  QEL_OPERATION_PARAM(Member, std::string, ::sdk::httpclient::operation::WritePath, Wire)
#define QEL_OPTIONAL_QUERY_PARAM(Member, Wire) \
  QEL_OPERATION_PARAM(Member, std::optional<std::string>, ::sdk::httpclient::operation::WriteQuery, Wire)
#define QEL_OPTIONAL_INT64_QUERY_PARAM(Member, Wire) \
  QEL_OPERATION_PARAM(Member, std::optional<std::int64_t>, ::sdk::httpclient::operation::WriteQuery, Wire)

// What SetDefaults does to an operation's parameters: nothing, unless specialised for Op.
template <class Op>
struct ParamDefaults {
  template <class P>
  static void Apply(P&) {}
};

template <class Op, template <class> class... Fields>
class Params final : public Fields<Params<Op, Fields...>>..., public platform::http::openapi::ClientRequestWriter {
 public:
  // Starts with the runtime's default time-out and no context.
  Params() = default;

  platform::http::Duration timeout = platform::http::openapi::Runtime::DefaultTimeout;
  // When given, it governs cancellation and timeout is not applied.
  std::optional<platform::http::Context> Context;
  // When given, used instead of the runtime's own client.
  std::shared_ptr<platform::http::Client> HTTPClient;

  Params& WithTimeout(platform::http::Duration t) {
    timeout = t;
    return *this;
  }
  void SetTimeout(platform::http::Duration t) { timeout = t; }
  Params& WithContext(platform::http::Context ctx) {
    Context = std::move(ctx);
    return *this;
  }
  void SetContext(platform::http::Context ctx) { Context = std::move(ctx); }
  Params& WithHTTPClient(std::shared_ptr<platform::http::Client> client) {
    HTTPClient = std::move(client);
    return *this;
  }
  void SetHTTPClient(std::shared_ptr<platform::http::Client> client) { HTTPClient = std::move(client); }

  Params& WithDefaults() {
    SetDefaults();
    return *this;
  }
  void SetDefaults() { ParamDefaults<Op>::Apply(*this); }

  // The time-out, then every parameter in field order; the first failure ends it.
  platform::Error WriteToRequest(platform::http::openapi::ClientRequest& r,
                                 const platform::http::openapi::Formats*) const override {
    platform::Error err = r.SetTimeout(timeout);
    if (err) return err;
    (void)((err = static_cast<const Fields<Params>&>(*this).writeParam(r)) || ...);
    return err;
  }
};

// Replaces every parameter field of p by its empty value; the request settings stay.
template <class P>
void ClearParams(P& p) {
  P fresh;
  fresh.timeout = p.timeout;
  fresh.Context = std::move(p.Context);
  fresh.HTTPClient = std::move(p.HTTPClient);
  p = std::move(fresh);
}

// The other ways a parameter record starts (a default-constructed one has the default
// time-out): a given time-out; a context that governs cancellation (no time-out); another HTTP
// client (no time-out).
template <class P>
P NewParamsWithTimeout(platform::http::Duration timeout) {
  P p;
  p.timeout = timeout;
  return p;
}
template <class P>
P NewParamsWithContext(platform::http::Context ctx) {
  P p;
  p.timeout = platform::http::Duration::zero();
  p.Context = std::move(ctx);
  return p;
}
template <class P>
P NewParamsWithHTTPClient(std::shared_ptr<platform::http::Client> client) {
  P p;
  p.timeout = platform::http::Duration::zero();
  p.HTTPClient = std::move(client);
  return p;
}

}  // namespace sdk::httpclient::operation
