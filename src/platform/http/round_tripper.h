#pragma once

#include <functional>
#include <memory>

#include "platform/error.h"
#include "platform/http/message.h"

namespace platform::http {

// One step of sending a request: a transport layer or the network transport itself. A layer
// may change the request it is given (it belongs to one call); it returns the complete answer,
// whatever its status, or the error that prevented one. Implementations are safe for
// concurrent use.
class RoundTripper {
 public:
  virtual ~RoundTripper() = default;
  virtual Result<Response> RoundTrip(Request& request) = 0;
};

// A RoundTripper made of a callable, for small layers and test fakes.
class RoundTripperFunc final : public RoundTripper {
 public:
  using Fn = std::function<Result<Response>(Request&)>;
  explicit RoundTripperFunc(Fn fn) : fn_(std::move(fn)) {}
  Result<Response> RoundTrip(Request& request) override { return fn_(request); }

 private:
  Fn fn_;
};

}  // namespace platform::http
