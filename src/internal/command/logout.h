#pragma once

#include "internal/command/command.h"
#include "platform/oauth2/token.h"

namespace qel::command {

// Ends the cached login, valid or not: the access token and the refresh token are emptied and
// the access token's expiry becomes now; the session expiry stays unless it lies more than 24
// hours ahead, when it becomes now. A cache that cannot be read or holds no token is an error.
platform::Error Logout(const platform::os::Environment& env, platform::oauth2::Clock::time_point now);

// "logout": runs Logout and reports the outcome.
class LogoutCommand final : public PatternCommand {
 public:
  LogoutCommand(Shared shared, const CommandEntry& entry, platform::oauth2::NowFunc now = platform::oauth2::Clock::now)
      : PatternCommand(std::move(shared), entry), now_(std::move(now)) {}

 protected:
  int realRun(const std::vector<std::string>& args) override;

 private:
  platform::oauth2::NowFunc now_;
};

}  // namespace qel::command
