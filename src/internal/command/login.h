#pragma once

#include "internal/command/command.h"
#include "sdk/auth/browser_login.h"

namespace qel::command {

// "login": builds a platform configuration in which the browser login is allowed, so a missing
// or expired cached login opens the browser; with client credentials from the environment it
// succeeds only when the token endpoint grants a token.
class LoginCommand final : public PatternCommand {
 public:
  LoginCommand(Shared shared, const CommandEntry& entry, sdk::auth::BrowserLoginSettings browser = {})
      : PatternCommand(std::move(shared), entry), browser_(std::move(browser)) {}

 protected:
  int realRun(const std::vector<std::string>& args) override;

 private:
  sdk::auth::BrowserLoginSettings browser_;
};

}  // namespace qel::command
