#pragma once

#include <string>
#include <vector>

namespace docgen {

// One flag of a command as the documents show it.
struct FlagDoc {
  std::string name;       // "organization"
  std::string shortName;  // "o", or empty
  bool takesValue = false;
  std::vector<std::string> choices;  // the values it accepts, when they are a fixed set
  std::string help;                  // one line, from the command's usage text; may be empty
};

// One command of the table: its words, summary, usage text without its option lines, and flags.
struct CommandDoc {
  std::string name;  // "apps get"
  std::string synopsis;
  std::string usage;
  std::vector<FlagDoc> flags;
  std::string manual;  // what the manual page adds to the usage text; may be empty
};

// The commands of qel's table, in name order.
std::vector<CommandDoc> QelCommands();

// The top-level command words, in name order.
std::vector<std::string> TopLevelWords(const std::vector<CommandDoc>& commands);

// The commands named "<word> <sub>" for the top-level word, in name order.
std::vector<const CommandDoc*> SubcommandsOf(const std::vector<CommandDoc>& commands, const std::string& word);

// What the framework itself accepts before a command word.
struct TopLevelFlag {
  std::string name;
  std::string shortName;
  std::string help;
};
const std::vector<TopLevelFlag>& TopLevelFlags();

}  // namespace docgen
