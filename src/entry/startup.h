#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "internal/command/shared_config.h"
#include "platform/error.h"
#include "platform/os/env.h"
#include "sdk/config/yrt_config.h"

namespace qel::entry {

// What one invocation gets from the process: arguments (without the program name), the
// environment, the working directory (empty: the process's own) and the three streams.
struct Process {
  std::vector<std::string> args;
  const platform::os::Environment& env;
  std::string workDir;
  std::istream& in;
  std::ostream& out;
  std::ostream& err;
};

// True for exactly one argument among "-h", "-v", "--help", "version", "-version", "--version".
bool isTopLevelCmd(const std::vector<std::string>& args);

// A lone "-v", "--version" or "-version" becomes "version".
void parseVersionFlag(std::vector<std::string>& args);

// Whether an invocation without a usable login may go on: the top-level help and version
// flags, no arguments, "login", and "logout" while the credential cache holds a token.
bool passesLoginGate(const std::vector<std::string>& args, const platform::os::Environment& env);

// Builds the platform configuration for start-up, never with a browser login.
platform::Result<std::unique_ptr<sdk::config::YRTConfig>> buildPlatformConfig(const command::Config& settings,
                                                                              const platform::os::Environment& env);

// Start-up: load the configuration, build the platform configuration, apply the login gate,
// build the command table and dispatch. Returns the exit status.
int Main(Process& process);

}  // namespace qel::entry
