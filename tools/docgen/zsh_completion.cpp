/*
 * Builds the zsh completion script for qel as one string from the command records. The generated
 * function works by cursor position: the second word is completed from the top-level commands or
 * options, the third from the subcommands of the second, and anything else by the _arguments call
 * of the matching command. Descriptions are escaped for zsh's completion syntax first and quoted
 * for the shell afterwards.
 */
#include "docgen/completions.h"

namespace docgen {

namespace {

// A description inside an _arguments "[...]" or after a _describe "name:".
std::string described(const std::string& text) {
  std::string out;
  for (char c : text) {
    // An unescaped colon would end the name in a _describe item, and a bracket could end an
    // _arguments description early; "a:b" becomes "a\:b".
    if (c == '[' || c == ']' || c == ':' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

std::string describeList(const std::string& tag, const std::string& title,
                         const std::vector<std::pair<std::string, std::string>>& items) {
  std::string out = "    items=(";
  for (const auto& [name, help] : items) out += "\n      " + ShellQuote(described(name) + ":" + described(help));
  return out + "\n    )\n    _describe -t " + tag + " " + ShellQuote(title) + " items\n";
}

std::string flagSpec(const FlagDoc& flag) {
  std::string help = "[" + described(flag.help) + "]";
  std::string value;
  if (flag.takesValue) {
    std::string choices;
    for (const std::string& c : flag.choices) choices += (choices.empty() ? "" : " ") + c;
    value = ":" + flag.name + ":" + (choices.empty() ? " " : "(" + choices + ")");
  }
  if (flag.shortName.empty()) return ShellQuote("--" + flag.name + help + value);
  std::string exclusive = "(-" + flag.shortName + " --" + flag.name + ")";
  // The braces stay outside the quotes so that zsh expands them into one spec per form, for
  // example {-o+,--organization=}. The "+" and "=" let the value follow in the same word or in the
  // next one.
  std::string forms = flag.takesValue ? "{-" + flag.shortName + "+,--" + flag.name + "=}"
                                      : "{-" + flag.shortName + ",--" + flag.name + "}";
  return ShellQuote(exclusive) + forms + ShellQuote(help + value);
}

std::string commandArm(const CommandDoc& command) {
  std::string out = "    " + ShellQuote(command.name) + ")\n      _arguments -S -A '-*' \\\n";
  for (const FlagDoc& flag : command.flags) out += "        " + flagSpec(flag) + " \\\n";
  // Each flag line ends in a backslash, so this closing help entry also ends the continued
  // command, even when there are no flags.
  return out + "        '(- *)'{-h,--help}'[Prints the usage text]'\n      ;;\n";
}

}  // namespace

std::string ZshCompletion(const std::vector<CommandDoc>& commands) {
  std::vector<std::pair<std::string, std::string>> top, options;
  std::string subArms, twoWords;
  for (const std::string& word : TopLevelWords(commands)) {
    std::vector<std::pair<std::string, std::string>> subs;
    for (const CommandDoc* sub : SubcommandsOf(commands, word)) {
      subs.emplace_back(sub->name.substr(word.size() + 1), sub->synopsis);
      twoWords += (twoWords.empty() ? "" : "|") + ShellQuote(sub->name);
    }
    for (const CommandDoc& c : commands) {
      if (c.name == word) top.emplace_back(word, c.synopsis);
    }
    if (!subs.empty()) {
      subArms += "      " + ShellQuote(word) + ")\n" + describeList("commands", word + " subcommand", subs);
      subArms += "        return\n        ;;\n";
    }
  }
  for (const TopLevelFlag& flag : TopLevelFlags()) {
    options.emplace_back("--" + flag.name, flag.help);
    options.emplace_back("-" + flag.shortName, flag.help);
  }
  std::string arms;
  for (const CommandDoc& command : commands) arms += commandArm(command);

  // _arguments expects the command itself as the first word, so the script drops the words before
  // it. For "qel apps get --x" with the cursor on the fourth word, shift is 2, words becomes "get
  // --x" and CURRENT goes from 4 to 2. The command must be settled before this cut, since it is
  // read from the original positions.
  return "#compdef qel\n# zsh completion for qel, generated from qel's command table at build time.\n\n"
         "_qel() {\n  local -a items\n  if ((CURRENT == 2)); then\n  if [[ $words[CURRENT] == -* ]]; then\n" +
         describeList("options", "qel option", options) + "  else\n" + describeList("commands", "qel command", top) +
         "  fi\n    return\n  fi\n  local cmd=$words[2] shift=1\n"
         "  if ((CURRENT == 3)) && [[ $words[CURRENT] != -* ]]; then\n    case $cmd in\n" +
         subArms +
         "    esac\n  fi\n"
         "  if ((CURRENT > 3)); then\n    case \"$cmd $words[3]\" in\n      " +
         twoWords +
         ")\n        cmd=\"$cmd $words[3]\" shift=2\n        ;;\n    esac\n  fi\n"
         "  words=(\"${(@)words[shift + 1, -1]}\")\n  ((CURRENT -= shift))\n  case $cmd in\n" +
         arms + "  esac\n}\n\n_qel \"$@\"\n";
}

}  // namespace docgen
