#pragma once

#include <string>
#include <vector>

#include "docgen/model.h"

namespace docgen {

// Completion scripts for the command words, the subcommands, each command's flags and the fixed
// values of a flag; nothing else (no file names) is offered.
std::string BashCompletion(const std::vector<CommandDoc>& commands);
std::string ZshCompletion(const std::vector<CommandDoc>& commands);
std::string FishCompletion(const std::vector<CommandDoc>& commands);

// Text in single quotes for a POSIX-like shell (bash, zsh, fish alike).
std::string ShellQuote(const std::string& text);

}  // namespace docgen
