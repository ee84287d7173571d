#pragma once

#include <string>
#include <vector>

#include "devserver/options.h"
#include "platform/error.h"

namespace devserver {

struct CommandLine {
  Options options;
  bool help = false;
};

// Parses the flags of qel-devserver (the arguments after the program name). Flags take their
// value as "--flag value" or "--flag=value".
platform::Result<CommandLine> ParseCommandLine(const std::vector<std::string>& args);

// The text of --help.
std::string HelpText();

// "ID", "ID:SECRET", "ID:SECRET:basic-only" or "ID:SECRET:form-only".
platform::Result<ClientConfig> ParseClient(const std::string& text);

}  // namespace devserver
