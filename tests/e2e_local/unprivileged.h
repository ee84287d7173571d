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

inline const std::vector<std::string> kDropOverrides = {"--bounding-set", "-dac_override,-dac_read_search", "--"};

// Whether RunUnprivileged works here: setpriv is there and may drop the capabilities.
inline bool CanRunUnprivileged() {
  if (::geteuid() != 0) return true;
  if (!std::filesystem::exists(kSetpriv)) return false;
  ProcessOptions probe;
  probe.args = kDropOverrides;
  probe.args.push_back("/bin/true");
  return RunProcess(kSetpriv, probe).status == 0;
}

// Runs the built qel in the sandbox as QelSandbox::Run does, but bound by file permissions.
inline ProcessResult RunUnprivileged(QelSandbox& box, const std::vector<std::string>& args,
                                     const std::vector<std::string>& extraEnv = {}) {
  if (::geteuid() != 0) return box.Run(args, extraEnv);
  ProcessOptions options;
  options.args = kDropOverrides;
  options.args.push_back(QEL_BINARY);
  options.args.insert(options.args.end(), args.begin(), args.end());
  options.env = box.env();
  options.env.insert(options.env.end(), extraEnv.begin(), extraEnv.end());
  options.workDir = box.work();
  return RunProcess(kSetpriv, options);
}

}  // namespace qel::testing
