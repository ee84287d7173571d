#pragma once

#include <memory>

#include "platform/http/round_tripper.h"
#include "platform/oauth2/token.h"

namespace platform::oauth2 {

// The OAuth2 layer: asks the token source for a token on every request. When that fails, the
// error is returned and nothing is sent; otherwise a copy of the request (with its own header
// copy) carrying "Authorization: <Token::Type()> <access token>" goes to the base transport.
// Safe for concurrent use when the base and the source are.
class Transport final : public http::RoundTripper {
 public:
  Transport(std::shared_ptr<http::RoundTripper> base, std::shared_ptr<TokenSource> source)
      : base_(std::move(base)), source_(std::move(source)) {}

  Result<http::Response> RoundTrip(http::Request& request) override;

  const std::shared_ptr<http::RoundTripper>& Base() const { return base_; }
  const std::shared_ptr<TokenSource>& Source() const { return source_; }

 private:
  std::shared_ptr<http::RoundTripper> base_;
  std::shared_ptr<TokenSource> source_;
};

}  // namespace platform::oauth2
