/*
 * Turns a command line into one command run or a help text. Run first has scan split the arguments
 * into help request, flags before the command, command name and command arguments, without
 * building a command. It then looks the name up in the table, and only a match has its factory
 * called. Help listings also call factories, for the synopsis lines, so building a command should
 * stay cheap and free of side effects. Help and error texts go to the help writer, and the exit
 * status is returned to the caller.
 */
#include "platform/cli/cli.h"

#include <fmt/format.h>

#include <algorithm>
#include <ostream>

namespace platform::cli {

namespace {

bool isHelpFlag(const std::string& a) { return a == "-h" || a == "-help" || a == "--help"; }
bool isVersionFlag(const std::string& a) { return a == "-v" || a == "-version" || a == "--version"; }

// The result of scan; an empty command means that no command word was found.
struct Invocation {
  bool help = false;
  std::vector<std::string> topFlags;  // flags seen before the command word
  std::string command;
  std::vector<std::string> commandArgs;
};

// The longest table entry that the words from args[i] on start with, matched word by word.
std::string longestCommand(const std::vector<std::string>& args, std::size_t i, const CommandTable& commands,
                           std::size_t& words) {
  std::string best;
  std::string key;
  words = 0;
  for (std::size_t k = i; k < args.size(); ++k) {
    key += (k == i ? "" : " ") + args[k];
    // A miss does not end the search, since a longer name may still match. With entries "a" and "a
    // b c", the words a b c match at 1, miss at "a b" and match again at 3.
    if (commands.contains(key)) {
      best = key;
      words = k - i + 1;
    }
  }
  return best;
}

Invocation scan(const std::vector<std::string>& args, const CommandTable& commands) {
  Invocation inv;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Before a command word this leaves the command empty; after one, the "--" and what follows
    // are already in commandArgs.
    if (arg == "--") break;
    // Tested before the check for a found command, so a help flag among the command's own
    // arguments counts too.
    if (isHelpFlag(arg)) {
      inv.help = true;
      continue;
    }
    // The arguments were copied when the command was found; from here on the loop only looks for
    // help flags.
    if (!inv.command.empty()) continue;
    // Version flags before the command are accepted and ignored: the program has no version
    // text of its own to show here.
    if (isVersionFlag(arg)) continue;
    if (!arg.empty() && arg[0] == '-') {
      inv.topFlags.push_back(arg);
      continue;
    }
    if (arg.empty()) continue;
    std::size_t words = 0;
    std::string found = longestCommand(args, i, commands, words);
    // An unknown word is kept as the name, so that the lookup in Run fails and prints the listing.
    if (found.empty()) {
      inv.command = arg;
      words = 1;
    } else {
      inv.command = found;
    }
    // Moves to the last word of the name: with i = 2 and words = 3, i becomes 4 and the arguments
    // start at 5.
    i += words - 1;
    inv.commandArgs.assign(args.begin() + static_cast<std::ptrdiff_t>(i + 1), args.end());
  }
  return inv;
}

CommandTable topLevel(const CommandTable& commands) {
  CommandTable out;
  for (const auto& [name, factory] : commands) {
    if (name.find(' ') == std::string::npos) out.emplace(name, factory);
  }
  return out;
}

// The command's help, then its direct subcommands aligned by name.
std::string commandHelp(const std::string& name, Command& command, const CommandTable& commands) {
  std::string out = command.Help();
  const std::string prefix = name + " ";
  std::vector<std::pair<std::string, std::string>> subs;
  std::size_t width = 0;
  for (const auto& [key, factory] : commands) {
    if (!key.starts_with(prefix)) continue;
    std::string rest = key.substr(prefix.size());
    // Deeper levels are left out: under "a", "a b" is listed and "a b c" is not.
    if (rest.find(' ') != std::string::npos) continue;
    width = std::max(width, rest.size());
    subs.emplace_back(rest, factory()->Synopsis());
  }
  if (!subs.empty()) {
    out += "\n\nSubcommands:";
    // The inner braces take the width, so "get" with width 6 is padded by three spaces before the
    // gap.
    for (const auto& [sub, synopsis] : subs) out += fmt::format("\n    {:<{}}    {}", sub, width, synopsis);
  }
  return out + "\n";
}

}  // namespace

HelpFunc BasicHelpFunc(std::string app) {
  return [app = std::move(app)](const CommandTable& commands) {
    std::string out = fmt::format("Usage: {} [--version] [--help] <command> [<args>]\n\n", app);
    out += "Available commands are:\n";
    std::size_t width = 0;
    for (const auto& entry : commands) width = std::max(width, entry.first.size());
    for (const auto& [name, factory] : commands) {
      out += fmt::format("    {:<{}}    {}\n", name, width, factory()->Synopsis());
    }
    return out;
  };
}

RunResult Run(const std::vector<std::string>& args, const CommandTable& commands, const HelpFunc& help,
              std::ostream& helpWriter) {
  Invocation inv = scan(args, commands);
  auto writeListing = [&] {
    helpWriter << help(topLevel(commands)) << '\n';
    helpWriter.flush();
  };
  if (inv.help && inv.command.empty()) {
    writeListing();
    return {0, {}};
  }
  auto it = commands.find(inv.command);
  // An empty name ends up here as well, unless the table has an entry with an empty name.
  if (it == commands.end()) {
    writeListing();
    return {127, {}};
  }
  std::unique_ptr<Command> command = it->second();
  // Comes before the check of the early flags, so asking for help wins over reporting them.
  if (inv.help) {
    helpWriter << commandHelp(inv.command, *command, commands);
    helpWriter.flush();
    return {0, {}};
  }
  if (!inv.topFlags.empty()) {
    helpWriter << "Invalid flags before the subcommand. If these flags are for\n"
                  "the subcommand, please put them after the subcommand.\n\n"
               << commandHelp(inv.command, *command, commands);
    helpWriter.flush();
    return {1, {}};
  }
  return {command->Run(inv.commandArgs), {}};
}

}  // namespace platform::cli
