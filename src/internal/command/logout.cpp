#include "internal/command/logout.h"

#include <fmt/format.h>

#include "sdk/auth/cache.h"

namespace qel::command {

platform::Error Logout(const platform::os::Environment& env, platform::oauth2::Clock::time_point now) {
  // Whatever state the login is in: an expired access token or a session that no longer counts
  // still leaves a refresh token that obtains new access tokens.
  auto cache = sdk::auth::ReadForLogout(env);
  if (!cache) return cache.error();
  cache->AccessTokenExpiry = now;
  cache->AccessToken.clear();
  // A logged-out machine keeps no usable credential on disk.
  cache->RefreshToken.clear();
  // A session expiry beyond the limit (the clock was set back) would make the write refuse the
  // record and leave the tokens where they are.
  if (cache->SessionExpiry > now + sdk::auth::kMaxSessionLifetime) cache->SessionExpiry = now;
  return sdk::auth::Write(*cache, env, now);
}

int LogoutCommand::realRun(const std::vector<std::string>&) {
  if (platform::Error err = Logout(*shared_.env, now_())) {
    ui().Error(fmt::format("Unable to log out properly: {}", err.Text()));
    return 1;
  }
  ui().Output("Successfully logged out");
  return 0;
}

}  // namespace qel::command
