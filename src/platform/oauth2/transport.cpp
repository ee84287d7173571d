#include "platform/oauth2/transport.h"

namespace platform::oauth2 {

Result<http::Response> Transport::RoundTrip(http::Request& request) {
  if (!source_) return Fail(NewError("oauth2: Transport's Source is nil"));
  auto token = source_->GetToken();
  if (!token) return Fail(token.error());
  // The caller's request stays as it was: the header goes on a copy with its own headers.
  http::Request copy = request;
  copy.header.Set("Authorization", token->Type() + " " + token->accessToken);
  return base_->RoundTrip(copy);
}

}  // namespace platform::oauth2
