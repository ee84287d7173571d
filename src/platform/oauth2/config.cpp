/*
 * Covers the authorization-code flow from the URL the user visits to keeping the resulting token
 * fresh. Exchange trades the code for a first token, RefreshTokenSource gets later ones, and
 * ReuseTokenSource sits in front of another source to avoid needless requests. Both sources hold
 * their own mutex during the inner call, so callers wait for a running request.
 */
#include "platform/oauth2/config.h"

#include "platform/strings.h"

namespace platform::oauth2 {

std::string AuthCodeURL(std::string_view endpoint, const http::Values& params) {
  std::string out(endpoint);
  out += endpoint.find('?') == std::string_view::npos ? '?' : '&';
  out += http::EncodeForm(params);
  return out;
}

std::string AuthCodeURL(const Config& config, std::string_view state, const http::Values& extra) {
  // Starting from extra lets the assignments below win over fields of the same name. An extra
  // "scope" or "state" survives only when the config or argument has none.
  http::Values params = extra;
  params["response_type"] = {"code"};
  params["client_id"] = {config.clientId};
  if (!config.redirectUrl.empty()) params["redirect_uri"] = {config.redirectUrl};
  if (!config.scopes.empty()) params["scope"] = {Join(config.scopes, " ")};
  if (!state.empty()) params["state"] = {std::string(state)};
  return AuthCodeURL(config.endpoint.authUrl, params);
}

namespace {

TokenRequest tokenRequest(const Config& config, http::Values form) {
  return TokenRequest{config.clientId, config.clientSecret, config.endpoint.tokenUrl, config.endpoint.authStyle,
                      std::move(form)};
}

}  // namespace

Result<Token> Exchange(const Config& config, const http::Client& client, const std::string& code,
                       const std::optional<std::string>& codeVerifier, NowFunc now, const http::Context& context) {
  http::Values form{{"grant_type", {"authorization_code"}}, {"code", {code}}};
  if (!config.redirectUrl.empty()) form["redirect_uri"] = {config.redirectUrl};
  if (codeVerifier) form["code_verifier"] = {*codeVerifier};
  return RetrieveToken(client, tokenRequest(config, std::move(form)), now, context);
}

RefreshTokenSource::RefreshTokenSource(Config config, std::shared_ptr<const http::Client> client,
                                       std::string refreshToken, NowFunc now)
    : config_(std::move(config)), fetch_{std::move(client), std::move(now)}, refreshToken_(std::move(refreshToken)) {}

Result<Token> RefreshTokenSource::GetToken() {
  // Held across the request so that a second caller sends the refresh token the first one
  // received, not one the server may have already replaced.
  std::lock_guard lock(mu_);
  if (refreshToken_.empty()) return Fail(NewError("oauth2: token expired and refresh token is not set"));
  http::Values form{{"grant_type", {"refresh_token"}}, {"refresh_token", {refreshToken_}}};
  auto token = fetch_(tokenRequest(config_, std::move(form)));
  if (!token) return token;
  // When the answer has no refresh token, RetrieveToken has already filled in the one sent, so
  // this does not clear the held value.
  refreshToken_ = token->refreshToken;
  return token;
}

ReuseTokenSource::ReuseTokenSource(Token initial, std::shared_ptr<TokenSource> inner, NowFunc now)
    : inner_(std::move(inner)), now_(std::move(now)), token_(std::move(initial)) {}

Result<Token> ReuseTokenSource::GetToken() {
  std::lock_guard lock(mu_);
  // Checked under the lock: a caller that waited for a renewal finds the new token here and makes
  // no request.
  if (token_.Valid(now_())) return token_;
  auto fresh = inner_->GetToken();
  if (!fresh) return fresh;
  token_ = *fresh;
  return token_;
}

}  // namespace platform::oauth2
