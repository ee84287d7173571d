/*
 * Writes the two manual pages as roff text, one from the command table and one from the
 * development server's option table. Each page starts with RoffHeader and adds its sections in
 * order. Text from the tables passes through Roff or RoffVerbatim, while literals with roff
 * requests and font changes are added directly and carry their own escapes, such as "\\-" for a
 * hyphen.
 */
#include "docgen/man_page.h"

#include "devserver/command_line.h"
#include "docgen/roff.h"
#include "platform/strings.h"

namespace docgen {

namespace {

// Ends with a switch to roman, not to the previous font, so bold and italic pieces can follow each
// other but not nest.
std::string bold(std::string_view text) { return "\\fB" + Roff(text) + "\\fR"; }
std::string italic(std::string_view text) { return "\\fI" + Roff(text) + "\\fR"; }

// "-o, --organization string" (short form first, as the shells list it).
std::string flagTerm(const FlagDoc& flag) {
  std::string term;
  if (!flag.shortName.empty()) term += bold("-" + flag.shortName) + ", ";
  term += bold("--" + flag.name);
  if (flag.takesValue) term += " " + italic("string");
  return term;
}

// Joins help, choices and the switch note into one paragraph. Help "Format" with choices a and b
// gives "Format. One of: a, b."; without help the sentence about the choices stands alone.
std::string flagItem(const FlagDoc& flag) {
  std::string text = flag.help;
  if (!flag.choices.empty()) {
    if (!text.empty()) text += ". ";
    text += "One of: " + platform::Join(flag.choices, ", ") + ".";
  }
  if (!flag.takesValue) text += text.empty() ? "A switch." : " (a switch)";
  // The line after .TP is the tag and the text after it the indented body, so the term must stay
  // on a single line.
  return ".TP\n" + flagTerm(flag) + "\n" + Roff(text) + "\n";
}

std::string commandSection(const CommandDoc& command) {
  // The full stop is added here, so a synopsis in the table should not end with one.
  std::string out = ".SS " + bold("qel " + command.name) + "\n" + Roff(command.synopsis) + ".\n.PP\n";
  out += RoffVerbatim(command.usage);
  if (!command.manual.empty()) out += ".PP\n" + Roff(command.manual) + "\n";
  // .RS indents the flag list and .RE ends the indent. Both depend on the same test, so that a
  // command without flags leaves no unmatched request.
  if (!command.flags.empty()) out += ".PP\nFlags:\n.RS\n";
  for (const FlagDoc& flag : command.flags) out += flagItem(flag);
  if (!command.flags.empty()) out += ".RE\n";
  return out;
}

}  // namespace

std::string QelManPage(const std::vector<CommandDoc>& commands, std::string_view version) {
  std::string out = RoffHeader("qel", version);
  out += ".SH NAME\nqel \\- command\\-line client for the Tamber Secrets service\n";
  out += ".SH SYNOPSIS\n.B qel\n[\\fB\\-\\-version\\fR] [\\fB\\-\\-help\\fR] \\fIcommand\\fR [\\fIargs\\fR]\n";
  // Handwritten prose also goes through Roff, so it can be plain text without escapes.
  out += ".SH DESCRIPTION\n" +
         Roff(
             "qel manages the apps and secrets of a YRT project in the Tamber Secrets service, and runs "
             "processes with the secrets of an app in their environment. A command is one or two words; "
             "its flags follow the command words, each written with one or two dashes, its value as the "
             "next argument or after an equals sign. Parsing stops at the first argument that is not a "
             "flag, and at --.") +
         "\n.PP\n" + Roff("With -h or --help anywhere before --, a command prints its usage text instead of running.") +
         "\n";
  out += ".SH OPTIONS\n";
  for (const TopLevelFlag& flag : TopLevelFlags()) {
    // Adds the full stop after the help text, unlike the option list of the other page, which
    // prints its help unchanged.
    out += ".TP\n" + bold("-" + flag.shortName) + ", " + bold("--" + flag.name) + "\n" + Roff(flag.help) + ".\n";
  }
  out += ".SH COMMANDS\n";
  for (const CommandDoc& command : commands) out += commandSection(command);
  out += ".SH EXIT STATUS\n" +
         Roff("0 on success, 1 when a command fails, 127 when no command or an unknown one is given.") + "\n";
  out += ".SH SEE ALSO\n" + bold("qel-devserver") + "(1)\n";
  return out;
}

std::string DevserverManPage(std::string_view version) {
  // Left-aligned: the JSON samples leave too few spaces to justify the lines.
  std::string out = RoffHeader("qel-devserver", version) + ".ad l\n";
  out += ".SH NAME\nqel\\-devserver \\- local YRT platform for testing qel\n";
  out += ".SH SYNOPSIS\n.B qel\\-devserver\n[\\fIflags\\fR]\n";
  out += ".SH DESCRIPTION\n" + Roff(devserver::Description()) + "\n";
  out += ".SH OPTIONS\n";
  for (const devserver::OptionSection& section : devserver::OptionSections()) {
    out += ".SS " + Roff(section.title) + "\n";
    // Walks the whole option table once per section, so options appear under their section in
    // table order, even if the table mixes sections. An option whose section equals no title is
    // left out of the page.
    for (const devserver::OptionInfo& option : devserver::OptionTable()) {
      if (option.section != section.title) continue;
      // Name, short name and value placeholder are joined before the line break, as .TP takes just
      // one line as the tag.
      out += ".TP\n" + bold(option.name);
      if (!option.shortName.empty()) out += ", " + bold(option.shortName);
      if (!option.value.empty()) out += " " + italic(option.value);
      out += "\n" + Roff(option.help) + "\n";
    }
    // The note holds JSON examples that filling would tear apart.
    if (!section.note.empty()) out += ".PP\n" + RoffVerbatim(section.note);
  }
  out += ".SH SEE ALSO\n" + bold("qel") + "(1)\n";
  return out;
}

}  // namespace docgen
