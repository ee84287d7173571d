#pragma once

#include <gtest/gtest.h>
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

// Runs check on each case (a struct with a name and an unprivileged flag), traced by its name. A
// case that must run bound by file permissions is passed over where that cannot be done, and the
// test then ends skipped, saying how many were.
template <class Case, class Check>
void CheckEachCase(const std::vector<Case>& cases, Check check) {
  const bool canDrop = CanRunUnprivileged();
  int skipped = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.unprivileged && !canDrop) {
      ++skipped;
      continue;
    }
    check(c);
  }
  if (skipped > 0)
    GTEST_SKIP() << skipped << " case(s) need " << kSetpriv
                 << " to drop the file-permission override: an unreadable file cannot be made";
}

}  // namespace qel::testing
