/*
 * Turns the command table into documentation records that own their strings, and answers simple
 * queries over them. A command's help text is used twice: the prose before the option list becomes
 * the usage, and the option lines are searched for each flag's description. The queries tell
 * commands from subcommands only by the space in a name.
 */
#include "docgen/model.h"

#include "internal/command/command.h"
#include "platform/strings.h"

namespace docgen {

namespace {

using qel::command::CommandEntry;
using qel::command::FlagName;

// The usage texts list their options as "  --name string, -n string   What it does".
std::string helpFor(const std::string& usage, const FlagName& flag) {
  std::string mark = "--" + std::string(flag.name);
  for (const std::string& raw : platform::Split(usage, "\n")) {
    std::string_view line = platform::TrimSpace(raw);
    // The mark must be followed by a space, a comma or nothing, so a search for "--app" passes
    // over "--apple".
    if (!line.starts_with(mark) || (line.size() > mark.size() && line[mark.size()] != ' ' && line[mark.size()] != ','))
      continue;
    // The indent is already trimmed, so in "--name string, -n string   What it does" the first
    // double space is the one before "What it does".
    std::size_t gap = line.find("  ");
    if (gap == std::string_view::npos) return "";
    return std::string(platform::TrimSpace(line.substr(gap)));
  }
  return "";
}

// The text before the "Options:" line: what the command does; the flags are listed from the table.
std::string withoutOptions(const std::string& help) {
  std::string out;
  for (const std::string& line : platform::Split(help, "\n")) {
    if (platform::TrimSpace(line) == "Options:") break;
    out += line + "\n";
  }
  return std::string(platform::TrimSpace(out));
}

CommandDoc docOf(const CommandEntry& entry) {
  CommandDoc doc{
      std::string(entry.name), std::string(entry.synopsis), withoutOptions(entry.help), {}, std::string(entry.manual)};
  for (qel::command::Flag flag : entry.pattern.flags) {
    const FlagName& name = qel::command::NameOf(flag);
    // helpFor needs the full help text, because doc.usage no longer has the option lines.
    FlagDoc f{std::string(name.name), std::string(name.shortName), name.takesValue, {}, helpFor(entry.help, name)};
    for (std::string_view choice : name.choices) f.choices.emplace_back(choice);
    doc.flags.push_back(std::move(f));
  }
  return doc;
}

}  // namespace

std::vector<CommandDoc> QelCommands() {
  std::vector<CommandDoc> out;
  for (const CommandEntry& entry : qel::command::CommandEntries()) out.push_back(docOf(entry));
  return out;
}

std::vector<std::string> TopLevelWords(const std::vector<CommandDoc>& commands) {
  std::vector<std::string> words;
  for (const CommandDoc& c : commands) {
    if (c.name.find(' ') == std::string::npos) words.push_back(c.name);
  }
  return words;
}

// The pointers refer into commands and hold only while that vector lives unchanged.
std::vector<const CommandDoc*> SubcommandsOf(const std::vector<CommandDoc>& commands, const std::string& word) {
  std::vector<const CommandDoc*> subs;
  for (const CommandDoc& c : commands) {
    if (c.name.starts_with(word + " ")) subs.push_back(&c);
  }
  return subs;
}

const std::vector<TopLevelFlag>& TopLevelFlags() {
  static const std::vector<TopLevelFlag> flags{
      {"help", "h", "Prints the list of commands, or with a command its usage text"},
      {"version", "v", "Prints the CLI version, like the version command"},
  };
  return flags;
}

}  // namespace docgen
