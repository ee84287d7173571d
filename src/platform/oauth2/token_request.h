#pragma once

#include <memory>
#include <string>

#include "platform/http/client.h"
#include "platform/http/url.h"
#include "platform/oauth2/token.h"

namespace platform::oauth2 {

// How the client authenticates itself to the token endpoint.
enum class AuthStyle {
  // HTTP Basic first; when that request fails, the form fields; the style that worked is
  // remembered per token URL for the rest of the process.
  AutoDetect,
  // "Authorization: Basic" with the form-escaped client ID and secret.
  InHeader,
  // "client_id" (and "client_secret" when not empty) in the form.
  InParams,
};

// Payload of a token request the endpoint answered with a failure status.
struct RetrieveError {
  int statusCode = 0;
  std::string status;  // "401 Unauthorized"
  std::string body;
  std::string errorCode;  // the answer's "error", when it had one
  std::string errorDescription;
  std::string errorUri;
};

struct TokenRequest {
  std::string clientId;
  std::string clientSecret;
  std::string tokenUrl;
  AuthStyle authStyle = AuthStyle::AutoDetect;
  // The grant's form fields (grant_type and the rest).
  http::Values form;
};

// POSTs the form (application/x-www-form-urlencoded) through client and parses the answer:
// JSON or form-encoded, with access_token, token_type, refresh_token and expires_in (seconds
// from now). Fails with "oauth2: cannot fetch token: <status>" plus the answer's error and
// error_description (RetrieveError payload) on a non-2xx status, with
// "oauth2: server response missing access_token" when the answer has none, and with the
// client's error when no answer came. Cancelling context ends the request at once.
Result<Token> RetrieveToken(const http::Client& client, const TokenRequest& request, const NowFunc& now,
                            const http::Context& context = {});

// How a token source reaches its token endpoint: the client it asks through (one with no overall
// time-out of its own) and the clock its tokens' expiry is reckoned by.
struct TokenFetcher {
  std::shared_ptr<const http::Client> client;
  NowFunc now;

  Result<Token> operator()(const TokenRequest& request) const { return RetrieveToken(*client, request, now); }
};

// Parses a token answer body by its Content-Type (JSON unless form-encoded or text/plain).
Result<Token> ParseTokenResponse(std::string_view contentType, std::string_view body, Clock::time_point now);

// The style remembered for a token URL by AutoDetect, if any (for tests and diagnostics).
AuthStyle RememberedAuthStyle(const std::string& tokenUrl);

}  // namespace platform::oauth2
