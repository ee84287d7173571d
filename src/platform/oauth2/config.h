#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/http/client.h"
#include "platform/http/url.h"
#include "platform/oauth2/token.h"
#include "platform/oauth2/token_request.h"

namespace platform::oauth2 {

struct Endpoint {
  std::string authUrl;
  std::string tokenUrl;
  AuthStyle authStyle = AuthStyle::AutoDetect;
};

// Settings of the authorization-code flow.
struct Config {
  std::string clientId;
  std::string clientSecret;
  Endpoint endpoint;
  std::string redirectUrl;
  std::vector<std::string> scopes;
};

// The authorization URL: endpoint, then "?" (or "&" when the endpoint already holds a "?"),
// then params form-encoded with their names sorted.
std::string AuthCodeURL(std::string_view endpoint, const http::Values& params);

// The authorization URL of config: its endpoint with "response_type" = "code", "client_id",
// "redirect_uri" (when set), "scope" (the scopes joined by spaces, when any), "state" (when not
// empty) and the extra parameters (for example "access_type", "audience").
std::string AuthCodeURL(const Config& config, std::string_view state, const http::Values& extra = {});

// Exchanges an authorization code for a token: grant_type "authorization_code", "code",
// "redirect_uri" (when set) and "code_verifier" (when given), through client (a client with no
// overall time-out of its own). Cancelling context ends the request at once.
Result<Token> Exchange(const Config& config, const http::Client& client, const std::string& code,
                       const std::optional<std::string>& codeVerifier = std::nullopt, NowFunc now = Clock::now,
                       const http::Context& context = {});

// The refresh grant: grant_type "refresh_token" with the held refresh token. Without one, it
// fails with "oauth2: token expired and refresh token is not set". A new refresh token in the
// answer replaces the held one; an answer without one keeps it. Safe for concurrent use.
class RefreshTokenSource final : public TokenSource {
 public:
  RefreshTokenSource(Config config, std::shared_ptr<const http::Client> client, std::string refreshToken,
                     NowFunc now = Clock::now);
  Result<Token> GetToken() override;

 private:
  Config config_;
  TokenFetcher fetch_;
  std::mutex mu_;
  std::string refreshToken_;
};

// A source that reuses a held token while it is valid (Token::Valid) and otherwise asks the
// inner source, under a lock: at most one renewal runs at a time and concurrent callers get
// the token it produced. A failed renewal returns its error and keeps the old token.
class ReuseTokenSource final : public TokenSource {
 public:
  ReuseTokenSource(Token initial, std::shared_ptr<TokenSource> inner, NowFunc now = Clock::now);
  Result<Token> GetToken() override;

 private:
  std::shared_ptr<TokenSource> inner_;
  NowFunc now_;
  std::mutex mu_;
  Token token_;
};

}  // namespace platform::oauth2
