#pragma once

#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "platform/error.h"
#include "platform/http/round_tripper.h"

namespace sdk::httpclient {

// Receives the outgoing request and may change it in place.
using Middleware = std::function<platform::Error(platform::http::Request&)>;

// Applies its middleware in order, then hands the request to the next layer and returns that
// layer's answer unchanged. A middleware that fails does not stop the request: "failed to apply
// middleware: " and the error's debugging form are written to out (no line feed), and the next
// one is applied.
class roundTripperWithMiddleware final : public platform::http::RoundTripper {
 public:
  roundTripperWithMiddleware(std::shared_ptr<platform::http::RoundTripper> original, std::vector<Middleware> middleware,
                             std::ostream* out = nullptr);

  platform::Result<platform::http::Response> RoundTrip(platform::http::Request& request) override;

  std::shared_ptr<platform::http::RoundTripper> OriginalRoundTripper;
  std::vector<Middleware> MiddlewareOptions;
  // Where middleware failures are reported; standard output unless given.
  std::ostream* out;
};

// Sets "X-YRT-Source-Channel" to sourceChannel, replacing any earlier value.
Middleware withSourceChannel(std::string sourceChannel);

// Fills the first empty organization segment ("organizations//") of the request path with
// orgID and then the first empty project segment ("projects//") with projID; other paths pass
// unchanged. The escaped form of the path is filled alike, so escaped characters of other
// segments stay escaped.
Middleware withOrgAndProjectIDs(std::string orgID, std::string projID);

}  // namespace sdk::httpclient
