#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/process.h"

namespace qel::testing {

// Tests run as root, which reads any file whatever its mode. To meet a file that really cannot be
// read, qel runs under setpriv without the capabilities that override file permissions.
inline constexpr const char* kSetpriv = "/usr/bin/setpriv";

inline bool CanRunUnprivileged() { return ::geteuid() != 0 || std::filesystem::exists(kSetpriv); }

// Runs the built qel in the sandbox as QelSandbox::Run does, but bound by file permissions.
inline ProcessResult RunUnprivileged(QelSandbox& box, const std::vector<std::string>& args,
                                     const std::vector<std::string>& extraEnv = {}) {
  if (::geteuid() != 0) return box.Run(args, extraEnv);
  ProcessOptions options;
  options.args = {"--bounding-set", "-dac_override,-dac_read_search", "--", QEL_BINARY};
  options.args.insert(options.args.end(), args.begin(), args.end());
  options.env = box.env();
  options.env.insert(options.env.end(), extraEnv.begin(), extraEnv.end());
  options.workDir = box.work();
  return RunProcess(kSetpriv, options);
}

}  // namespace qel::testing
