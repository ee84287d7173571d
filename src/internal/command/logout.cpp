#include "internal/command/logout.h"

#include <fmt/format.h>

#include "sdk/auth/cache.h"

namespace qel::command {

platform::Error Logout(const platform::os::Environment& env, platform::oauth2::Clock::time_point now) {
  auto cache = sdk::auth::Read(env);
  if (!cache) return cache.error();
  cache->AccessTokenExpiry = now;
  cache->AccessToken.clear();
  // A logged-out machine keeps no usable credential on disk.
  cache->RefreshToken.clear();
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
