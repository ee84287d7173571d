#pragma once

#include <string>
#include <vector>

#include "support/process.h"

namespace qel::testing {

// Runs binary with args (without the program name) and exactly the given environment on a
// pseudo-terminal in raw mode, so that its output arrives byte for byte as written (no line-end
// translation). out holds everything written to the terminal; err stays empty.
ProcessResult RunOnTerminal(const std::string& binary, const std::vector<std::string>& args,
                            const std::vector<std::string>& env, const std::string& workDir);

}  // namespace qel::testing
