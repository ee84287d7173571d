/*
 * Builds the fish completion script: helper functions first, then "complete" lines whose
 * conditions call them. FishCompletion collects the lines and the three texts missing from
 * kHelpers while it walks the commands, and replaced() puts those texts in. At completion time
 * __qel_wants_command, __qel_wants_subcommand and __qel_is decide from the words before the cursor
 * which lines apply.
 */
#include "docgen/completions.h"

namespace docgen {

namespace {

// fish reads backslashes inside single quotes too.
std::string fishQuote(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    // Puts a backslash before either character: it's becomes 'it\'s'.
    if (c == '\\' || c == '\'') out += '\\';
    out += c;
  }
  return out + "'";
}

// A template with three "%s" gaps, in this order: the quoted two-word command names, the quoted
// top-level words, and the arms of __qel_value_flags. The two-word names are tested first, since
// the one-word test would otherwise settle for the first word of a longer command.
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

# Names of the flags of the command $argv[1] that take a value.
function __qel_value_flags
    switch $argv[1]
%s    end
end

# Whether the command on the line is $argv[1] and still takes flags: no positional argument
# and no "--" before the cursor.
function __qel_is
    set -l command (__qel_command)
    or return 1
    test "$command" = "$argv[1]"
    or return 1
    set -l words (commandline -opc)
    set -l values (__qel_value_flags $command | string split " ")
    set -l i (math (count (string split ' ' -- $command)) + 2)
    while test $i -le (count $words)
        set -l w $words[$i]
        set i (math $i + 1)
        string match -q -- '-*' $w
        and test "$w" != --
        or return 1
        string match -q -- '*=*' $w
        and continue
        contains -- (string replace -r -- '^--?' '' $w) $values
        and set i (math $i + 1)
    end
    return 0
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

std::string replaced(std::string text, const std::vector<std::string>& parts) {
  // Each part fills the first "%s" still in the text. So the parts must come in the order of the
  // gaps, contain no "%s" that a later part could hit, and not outnumber the gaps: with none left,
  // find returns npos and replace throws.
  for (const std::string& part : parts) text.replace(text.find("%s"), 2, part);
  return text;
}

std::string valueFlagArm(const CommandDoc& command) {
  std::string names;
  for (const FlagDoc& flag : command.flags) {
    if (!flag.takesValue) continue;
    // The leading space separates the first name from "echo". The names have no dashes, as
    // __qel_is strips them from the typed word before comparing.
    names += " " + flag.name;
    if (!flag.shortName.empty()) names += " " + flag.shortName;
  }
  return "        case " + fishQuote(command.name) + "\n            echo" + names + "\n";
}

std::string flagLine(const CommandDoc& command, const FlagDoc& flag) {
  // Quoted twice because fish parses the condition as a command of its own: for a command "a b"
  // the script holds '__qel_is \'a b\'', which runs __qel_is with the single argument "a b".
  std::string line = "complete -c qel -n " + fishQuote("__qel_is " + fishQuote(command.name));
  if (!flag.shortName.empty()) line += " -s " + flag.shortName;
  line += " -l " + flag.name;
  // With -x the flag requires a value and file names are not offered for it.
  if (flag.takesValue) line += " -x";
  if (!flag.choices.empty()) {
    std::string list;
    for (const std::string& c : flag.choices) list += (list.empty() ? "" : " ") + c;
    // The choices form one quoted argument, which fish splits at the spaces into separate
    // candidates.
    line += " -a " + fishQuote(list);
  }
  if (!flag.help.empty()) line += " -d " + fishQuote(flag.help);
  return line + "\n";
}

}  // namespace

std::string FishCompletion(const std::vector<CommandDoc>& commands) {
  std::string twoWords, oneWord, lines, valueArms;
  for (const std::string& word : TopLevelWords(commands)) {
    oneWord += (oneWord.empty() ? "" : " ") + fishQuote(word);
    for (const CommandDoc& c : commands) {
      // The description comes from the command whose whole name is this word, so a word that only
      // begins longer names gets no line here.
      if (c.name == word)
        lines += "complete -c qel -n __qel_wants_command -a " + fishQuote(word) + " -d " + fishQuote(c.synopsis) + "\n";
    }
    for (const CommandDoc* sub : SubcommandsOf(commands, word)) {
      twoWords += (twoWords.empty() ? "" : " ") + fishQuote(sub->name);
      // The condition holds only right after the command word, and the candidate is the name
      // without that word: "a list" is offered as "list" after "a".
      lines += "complete -c qel -n " + fishQuote("__qel_wants_subcommand " + word) + " -a " +
               fishQuote(sub->name.substr(word.size() + 1)) + " -d " + fishQuote(sub->synopsis) + "\n";
    }
  }
  for (const TopLevelFlag& flag : TopLevelFlags()) {
    lines += "complete -c qel -n __qel_wants_command -s " + flag.shortName + " -l " + flag.name + " -d " +
             fishQuote(flag.help) + "\n";
  }
  for (const CommandDoc& command : commands) {
    // Every command gets an arm, even one without value flags, whose "echo" prints an empty line.
    valueArms += valueFlagArm(command);
    for (const FlagDoc& flag : command.flags) lines += flagLine(command, flag);
    lines += "complete -c qel -n " + fishQuote("__qel_is " + fishQuote(command.name)) +
             " -s h -l help -d 'Prints the usage text'\n";
  }
  // The parts are listed in the order of the gaps in kHelpers.
  return "# fish completion for qel, generated from qel's command table at build time.\n\n" +
         replaced(kHelpers, {twoWords, oneWord, valueArms}) +
         "# Nothing a command takes is a file name.\ncomplete -c qel -f\n\n" + lines;
}

}  // namespace docgen
