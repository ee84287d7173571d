#include "sdk/auth/session.h"

#include "platform/log/log.h"
#include "sdk/auth/browser_login.h"
#include "sdk/auth/cache.h"

namespace sdk::auth {

using platform::Fail;
using platform::oauth2::Token;

const platform::Error ErrorNoLocalCredsFound =
    platform::NewError("there were no credentials found present on the machine");

namespace {

constexpr auto kSessionLifetime = std::chrono::hours(24);

// A cached login counts until its expiries; an expiry equal to now still counts.
bool stillValid(const Cache& cache, Clock::time_point now) {
  return !(cache.SessionExpiry < now) && !(cache.AccessTokenExpiry < now);
}

}  // namespace

platform::Result<Token> UserSession::GetToken(const SessionContext& ctx, const platform::oauth2::Config& config) {
  auto cache = Read(*ctx.env);
  if (!cache) {
    platform::log::Printf("Failed to read cache from file: {}", cache.error().Text());
  } else if (stillValid(*cache, ctx.now())) {
    // An expired access token is not renewed here with the stored refresh token: it ends the
    // whole login.
    return Token{cache->AccessToken, "", cache->RefreshToken, cache->AccessTokenExpiry};
  }
  if (NoBrowserLogin) return Fail(ErrorNoLocalCredsFound);

  platform::log::Print("No credentials found, proceeding with browser login.");
  if (!browser_) browser_ = std::make_shared<oauthBrowser>();
  auto token = browser_->GetTokenFromBrowser(ctx, config);
  if (!token) return Fail(platform::Wrap("failed to get access token: %w", token.error()));

  const Cache fresh{token->accessToken, token->refreshToken, token->expiry, ctx.now() + kSessionLifetime};
  if (auto err = Write(fresh, *ctx.env, ctx.now())) {
    platform::log::Printf("Failed to write cache to file: {}", err.Text());
  }
  return token;
}

}  // namespace sdk::auth
