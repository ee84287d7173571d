#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "devserver/options.h"
#include "platform/error.h"

namespace devserver {

struct CommandLine {
  Options options;
  bool help = false;
};

// One flag of qel-devserver: it drives the parser, --help and the manual page. A flag without
// value name is a switch; the one without setter is --help.
struct OptionInfo {
  std::string_view section;
  std::string_view name;       // "--host"
  std::string_view shortName;  // "-h", or empty
  std::string_view value;      // "ADDR", or empty for a switch
  std::string_view help;       // lines separated by '\n'
  std::function<platform::Error(Options&, const std::string& flag, const std::string& value)> set;
};

// A heading of the flag listing, and the text that follows its flags (may be empty).
struct OptionSection {
  std::string_view title;
  std::string_view note;
};

const std::vector<OptionInfo>& OptionTable();
const std::vector<OptionSection>& OptionSections();

// What qel-devserver is, in a paragraph.
std::string_view Description();

// Parses the flags of qel-devserver (the arguments after the program name). Flags take their
// value as "--flag value" or "--flag=value".
platform::Result<CommandLine> ParseCommandLine(const std::vector<std::string>& args);

// The text of --help.
std::string HelpText();

// "ID", "ID:SECRET", "ID:SECRET:basic-only" or "ID:SECRET:form-only".
platform::Result<ClientConfig> ParseClient(const std::string& text);

}  // namespace devserver
