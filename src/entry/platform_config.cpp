#include "entry/startup.h"

namespace qel::entry {

// Until the platform configuration exists in this build, no login can be used, so every
// command that needs one stops at the login gate.
platform::Result<std::unique_ptr<sdk::config::YRTConfig>> buildPlatformConfig(const command::Config&,
                                                                               const platform::os::Environment&) {
  return platform::Fail(platform::NewError("the platform configuration is not built yet"));
}

}  // namespace qel::entry
