#include "entry/startup.h"
#include "sdk/config/config.h"

namespace qel::entry {

// Start-up never opens a browser: with client credentials in the settings record they are used
// as they are (the platform environment variables are then not read); otherwise only a still
// valid cached login counts.
platform::Result<std::unique_ptr<sdk::config::YRTConfig>> buildPlatformConfig(const command::Config& settings,
                                                                              const platform::os::Environment& env) {
  std::vector<sdk::config::Option> options{sdk::config::WithLoggingSuppressed()};
  if (!settings.ClientID.empty() && !settings.ClientSecret.empty()) {
    options.push_back(sdk::config::WithClientCredentials(settings.ClientID, settings.ClientSecret));
  } else {
    options.push_back(sdk::config::WithBrowserLoginDisabled());
    options.push_back(sdk::config::FromEnv());
  }
  sdk::config::Dependencies deps;
  deps.env = &env;
  return sdk::config::NewYRTConfig(std::move(options), deps);
}

}  // namespace qel::entry
