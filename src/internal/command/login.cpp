#include "internal/command/login.h"

#include <fmt/format.h>

#include "sdk/config/config.h"

namespace qel::command {

int LoginCommand::realRun(const std::vector<std::string>&) {
  sdk::auth::BrowserLoginSettings browser = browser_;
  if (browser.out == nullptr) browser.out = &ui().OutputWriter();
  sdk::config::Dependencies deps;
  deps.env = shared_.env;
  deps.newSession = [browser](bool noBrowserLogin) {
    return std::make_shared<sdk::auth::UserSession>(noBrowserLogin, std::make_shared<sdk::auth::oauthBrowser>(browser));
  };
  // The settings record's client credentials are not passed: only the environment's count here.
  auto built = sdk::config::NewYRTConfig({sdk::config::FromEnv(), sdk::config::WithLoggingSuppressed()}, deps);
  platform::Error err = built ? platform::Error() : built.error();
  // Building with client credentials asks for no token; without asking, a wrong or revoked
  // secret would pass here and fail later somewhere else. Nothing is cached either way.
  if (built && sdk::config::UsesClientCredentials(**built)) {
    if (auto token = (*built)->Token(); !token) err = token.error();
  }
  if (err) {
    ui().Error(fmt::format("Unable to login to the Tamber Secrets web servers: {}", err.Text()));
    return 1;
  }
  ui().Output("Successfully logged in");
  return 0;
}

}  // namespace qel::command
