#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "platform/cli/command.h"
#include "platform/error.h"

namespace platform::cli {

// Builds the help listing from the top-level commands.
using HelpFunc = std::function<std::string(const CommandTable& topLevel)>;

// The listing "Usage: APP [--version] [--help] <command> [<args>]", the available commands in
// name order, padded to the longest name.
HelpFunc BasicHelpFunc(std::string app);

struct RunResult {
  int status = 0;
  Error err;
};

// Dispatches args to one command of the table: the command is the longest entry that matches
// the leading non-flag words; "-h", "-help" or "--help" anywhere before "--" prints help (to
// helpWriter) instead of running; no or an unknown command prints the listing with status 127;
// a flag before the command word prints the invalid-flags text and the command's help, status 1.
RunResult Run(const std::vector<std::string>& args, const CommandTable& commands, const HelpFunc& help,
              std::ostream& helpWriter);

}  // namespace platform::cli
