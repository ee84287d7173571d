#include "docgen/completions.h"

namespace docgen {

namespace {

// fish reads backslashes inside single quotes too.
std::string fishQuote(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\\' || c == '\'') out += '\\';
    out += c;
  }
  return out + "'";
}

constexpr const char* kHelpers =
    R"(# The command of the table that the words before the cursor name; fails when there is none.
function __qel_command
    set -l words (commandline -opc)
    set -l n (count $words)
    if test $n -ge 3
        switch "$words[2] $words[3]"
            case %s
                echo "$words[2] $words[3]"
                return 0
        end
    end
    if test $n -ge 2
        switch $words[2]
            case %s
                echo $words[2]
                return 0
        end
    end
    return 1
end

function __qel_is
    set -l command (__qel_command)
    and test "$command" = "$argv[1]"
end

# Whether the cursor is at the word after the command word $argv[1].
function __qel_wants_subcommand
    set -l words (commandline -opc)
    test (count $words) -eq 2
    and test "$words[2]" = "$argv[1]"
end

function __qel_wants_command
    test (count (commandline -opc)) -eq 1
end

)";

std::string replaced(std::string text, const std::string& first, const std::string& second) {
  text.replace(text.find("%s"), 2, first);
  text.replace(text.find("%s"), 2, second);
  return text;
}

std::string flagLine(const CommandDoc& command, const FlagDoc& flag) {
  std::string line = "complete -c qel -n " + fishQuote("__qel_is " + fishQuote(command.name));
  if (!flag.shortName.empty()) line += " -s " + flag.shortName;
  line += " -l " + flag.name;
  if (flag.takesValue) line += " -x";
  if (!flag.choices.empty()) {
    std::string list;
    for (const std::string& c : flag.choices) list += (list.empty() ? "" : " ") + c;
    line += " -a " + fishQuote(list);
  }
  if (!flag.help.empty()) line += " -d " + fishQuote(flag.help);
  return line + "\n";
}

}  // namespace

std::string FishCompletion(const std::vector<CommandDoc>& commands) {
  std::string twoWords, oneWord, lines;
  for (const std::string& word : TopLevelWords(commands)) {
    oneWord += (oneWord.empty() ? "" : " ") + fishQuote(word);
    for (const CommandDoc& c : commands) {
      if (c.name == word)
        lines += "complete -c qel -n __qel_wants_command -a " + fishQuote(word) + " -d " + fishQuote(c.synopsis) + "\n";
    }
    for (const CommandDoc* sub : SubcommandsOf(commands, word)) {
      twoWords += (twoWords.empty() ? "" : " ") + fishQuote(sub->name);
      lines += "complete -c qel -n " + fishQuote("__qel_wants_subcommand " + word) + " -a " +
               fishQuote(sub->name.substr(word.size() + 1)) + " -d " + fishQuote(sub->synopsis) + "\n";
    }
  }
  for (const TopLevelFlag& flag : TopLevelFlags()) {
    lines += "complete -c qel -n __qel_wants_command -s " + flag.shortName + " -l " + flag.name + " -d " +
             fishQuote(flag.help) + "\n";
  }
  for (const CommandDoc& command : commands) {
    for (const FlagDoc& flag : command.flags) lines += flagLine(command, flag);
    lines += "complete -c qel -n " + fishQuote("__qel_is " + fishQuote(command.name)) +
             " -s h -l help -d 'Prints the usage text'\n";
  }
  return "# fish completion for qel, generated from qel's command table at build time.\n\n" +
         replaced(kHelpers, twoWords, oneWord) + "# Nothing a command takes is a file name.\ncomplete -c qel -f\n\n" +
         lines;
}

}  // namespace docgen
