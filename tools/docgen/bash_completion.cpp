/*
 * Builds the bash completion script as generated tables followed by the fixed logic in kLogic. The
 * tables are the word list _qel_commands and four shell functions, each a "case" on its argument
 * that leaves its answer in _qel_reply. The logic calls these functions by name and reads that
 * variable, so a rename has to be made in both places. A key without an arm leaves _qel_reply
 * empty, which the logic takes as nothing to offer.
 */
#include "docgen/completions.h"

#include <set>

namespace docgen {

namespace {

// Keeps the dashes, since these words are offered as they are. "--help" is added for every
// command, so the list is never empty.
std::string flagWords(const CommandDoc& command) {
  std::string words;
  for (const FlagDoc& flag : command.flags) {
    words += "--" + flag.name + " ";
    if (!flag.shortName.empty()) words += "-" + flag.shortName + " ";
  }
  return words + "--help";
}

// Names go in without dashes because _qel_takes_value strips up to two from the typed word:
// "-format" and "--format" both look up "format". It searches for the name between spaces, so
// single spaces must separate the entries.
std::string valueNames(const CommandDoc& command) {
  std::string names;
  for (const FlagDoc& flag : command.flags) {
    if (!flag.takesValue) continue;
    names += (names.empty() ? "" : " ") + flag.name;
    if (!flag.shortName.empty()) names += " " + flag.shortName;
  }
  return names;
}

// "case" arms: pattern -> the value assigned to _qel_reply.
std::string caseArm(const std::string& pattern, const std::string& value) {
  // The pattern is inserted as it stands, so a caller has to quote one that may contain spaces,
  // such as a two-word command name. Only the value is quoted here.
  return "    " + pattern + ") _qel_reply=" + ShellQuote(value) + " ;;\n";
}

// Collects the word list and the arms of the four functions in separate strings, then joins them
// into shell code.
std::string tables(const std::vector<CommandDoc>& commands) {
  std::string top, subs, flags, values, choices;
  std::set<std::string> withChoices;
  for (const std::string& word : TopLevelWords(commands)) {
    top += (top.empty() ? "" : " ") + word;
    std::string names;
    for (const CommandDoc* sub : SubcommandsOf(commands, word)) {
      // A subcommand's name includes its command word: with the word "a", the name "a list" is cut
      // at 2 and leaves "list".
      names += (names.empty() ? "" : " ") + sub->name.substr(word.size() + 1);
    }
    // A word without subcommands gets no arm. The empty reply then lets _qel go on to the flags
    // when the cursor is at the second word.
    if (!names.empty()) subs += caseArm(ShellQuote(word), names);
  }
  for (const CommandDoc& command : commands) {
    flags += caseArm(ShellQuote(command.name), flagWords(command));
    values += caseArm(ShellQuote(command.name), valueNames(command));
    for (const FlagDoc& flag : command.flags) {
      // The choices are looked up by flag name alone, not by command, so each name gets one arm
      // and the first command with choices for it supplies the list. The name is recorded only
      // when there are choices, so an earlier flag of that name without any does not block a later
      // one.
      if (flag.choices.empty() || !withChoices.insert(flag.name).second) continue;
      // Left unquoted because the bar must separate two patterns, as in "format|f"; inside quotes
      // it would be a literal character.
      std::string pattern = flag.name + (flag.shortName.empty() ? "" : "|" + flag.shortName);
      std::string list;
      for (const std::string& c : flag.choices) list += (list.empty() ? "" : " ") + c;
      choices += "    " + pattern + ") _qel_reply=" + ShellQuote(list) + " ;;\n";
    }
  }
  std::string out = "_qel_commands=" + ShellQuote(top) + "\n\n";
  auto fn = [](const std::string& name, const std::string& comment, const std::string& arms) {
    // Clears _qel_reply before the "case", so that an unknown key does not return the answer of
    // the previous lookup.
    return "# " + comment + "\n" + name + "() {\n  _qel_reply=\n  case $1 in\n" + arms + "  esac\n}\n\n";
  };
  out += fn("_qel_subcommands", "The subcommands of a command word.", subs);
  out += fn("_qel_flags", "The flags of a command, as they are offered.", flags);
  out += fn("_qel_value_flags", "The names of a command's flags that take a value.", values);
  out += fn("_qel_choices", "The values offered for a flag name.", choices);
  return out;
}

// The part that does not depend on the table: find the command on the line, skip its flags and
// their values, and offer what fits where the cursor is.
constexpr const char* kLogic = R"(# Whether the command of the table named $1 takes the flag word $2 with a value.
_qel_takes_value() {
  local name=${2#-}
  name=${name#-}
  _qel_value_flags "$1"
  [[ " $_qel_reply " == *" $name "* ]]
}

_qel_offer_choices() {
  local name=${1#-}
  name=${name#-}
  _qel_choices "$name"
  COMPREPLY=($(compgen -W "$_qel_reply" -- "$2"))
}

_qel() {
  local cword=$COMP_CWORD
  local cur=${COMP_WORDS[cword]}
  local -a words=("${COMP_WORDS[@]}")
  COMPREPLY=()
  if ((cword == 1)); then
    if [[ $cur == -* ]]; then
      COMPREPLY=($(compgen -W "--help --version -h -v" -- "$cur"))
    else
      COMPREPLY=($(compgen -W "$_qel_commands" -- "$cur"))
    fi
    return
  fi
  local cmd=${words[1]} next=2
  [[ " $_qel_commands " == *" $cmd "* ]] || return
  _qel_subcommands "$cmd"
  if ((cword == 2)) && [[ $cur != -* && -n $_qel_reply ]]; then
    COMPREPLY=($(compgen -W "$_qel_reply" -- "$cur"))
    return
  fi
  if ((cword > 2)) && [[ " $_qel_reply " == *" ${words[2]} "* ]]; then
    cmd="$cmd ${words[2]}"
    next=3
  fi
  # The line splits "--format=js" at the equals sign: complete the value after it.
  local flag=
  if [[ $cur == "=" ]]; then
    flag=${words[cword - 1]} cur=
  elif [[ ${words[cword - 1]} == "=" ]]; then
    flag=${words[cword - 2]}
  fi
  if [[ -n $flag ]]; then
    _qel_takes_value "$cmd" "$flag" && _qel_offer_choices "$flag" "$cur"
    return
  fi
  local i w
  for ((i = next; i < cword; i++)); do
    w=${words[i]}
    if [[ $w == "=" ]]; then
      ((i++))
      continue
    fi
    # After "--" or the first positional argument no more flags are parsed.
    [[ $w == -* && $w != -- ]] || return
    if [[ ${words[i + 1]} != "=" ]] && _qel_takes_value "$cmd" "$w"; then
      if ((i + 1 == cword)); then
        _qel_offer_choices "$w" "$cur"
        return
      fi
      ((i++))
    fi
  done
  if [[ $cur == -* ]]; then
    _qel_flags "$cmd"
    COMPREPLY=($(compgen -W "$_qel_reply" -- "$cur"))
  fi
}

complete -F _qel qel
)";

}  // namespace

std::string ShellQuote(const std::string& text) {
  std::string out = "'";
  // A single quote cannot be escaped inside single quotes, so the string is closed, an escaped
  // quote added and the string reopened: it's becomes 'it'\''s'.
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::string BashCompletion(const std::vector<CommandDoc>& commands) {
  return "# bash completion for qel                                  -*- shell-script -*-\n"
         "# Generated from qel's command table at build time.\n\n" +
         tables(commands) + kLogic;
}

}  // namespace docgen
