/*
 * Takes a command from raw arguments to its second stage, steered by the Pattern in its table
 * entry. Run declares the pattern's flags, parses, checks the positional arguments, merges the
 * flag values into the settings record and calls realRun; a failed parse or check returns 1 before
 * the merge. FlagNames is the one source of flag spellings, which declare looks up through NameOf.
 */
#include "internal/command/command.h"

#include <algorithm>

#include "internal/command/fmt.h"
#include "platform/cli/flags.h"

namespace qel::command {

std::string Lines(std::initializer_list<std::string_view> lines) {
  std::string out;
  // A separate marker rather than out.empty(), so a leading empty line keeps its line end: {"",
  // "x"} gives a line end and then x.
  bool first = true;
  for (std::string_view line : lines) {
    if (!first) out += '\n';
    out += line;
    first = false;
  }
  return out;
}

void PatternCommand::usage() const { ui().Output(Help()); }

int PatternCommand::fail(const platform::Error& err) const {
  ui().Error(fmtErr(err));
  return 1;
}

const std::vector<FlagName>& FlagNames() {
  static const std::vector<FlagName> names{
      {Flag::Organization, "organization", "o", true},
      {Flag::Project, "project", "p", true},
      {Flag::AppName, "app-name", "a", true},
      {Flag::Format, "format", "f", true, {"json", "table"}},
      {Flag::Description, "description", "d", true},
      {Flag::Plaintext, "plaintext", "", false},
      {Flag::ChildCommand, "command", "c", true},
      {Flag::Local, "local", "", false},
      {Flag::NonInteractive, "non-interactive", "", false},
  };
  return names;
}

const FlagName& NameOf(Flag flag) {
  const auto& names = FlagNames();
  // The result is dereferenced without an end test, so each Flag value needs a row in FlagNames.
  return *std::find_if(names.begin(), names.end(), [&](const FlagName& n) { return n.flag == flag; });
}

void PatternCommand::declare(platform::cli::FlagSet& set) {
  auto text = [&](std::string* target, Flag flag, std::string_view def) {
    set.String(target, NameOf(flag).name, def);
    set.String(target, NameOf(flag).shortName, def);
  };
  auto toggle = [&](bool* target, Flag flag) { set.Bool(target, NameOf(flag).name, false); };
  const Config& record = settings();
  for (Flag flag : entry_.pattern.flags) {
    switch (flag) {
      case Flag::Organization:
        text(&flags_.organization, flag, entry_.pattern.locationFromRecord ? record.OrganizationID : "-");
        break;
      case Flag::Project:
        text(&flags_.project, flag, entry_.pattern.locationFromRecord ? record.ProjectID : "-");
        break;
      case Flag::AppName:
        text(&flags_.appName, flag, "-");
        break;
      case Flag::Format:
        if (entry_.pattern.formatBoundToRecord) {
          // Copied because the default is passed as a view and the bound target is that same
          // settings string.
          std::string current = record.OutputFormat;
          text(&settings().OutputFormat, flag, current);
        } else {
          text(&flags_.format, flag, "-");
        }
        break;
      case Flag::Description:
        text(&flags_.description, flag, entry_.pattern.descriptionDefault);
        break;
      case Flag::ChildCommand:
        text(&flags_.childCommand, flag, "");
        break;
      case Flag::Plaintext:
        toggle(&flags_.plaintext, flag);
        break;
      case Flag::Local:
        toggle(&flags_.local, flag);
        break;
      case Flag::NonInteractive:
        toggle(&flags_.nonInteractive, flag);
        break;
    }
  }
}

int PatternCommand::Run(const std::vector<std::string>& args) {
  platform::cli::FlagSet set(std::string(entry_.pattern.flagSetName), *shared_.flagOutput);
  set.SetUsage([this] { usage(); });
  declare(set);
  if (auto err = set.Parse(args)) {
    if (entry_.pattern.echoParseError) ui().Error(err.Text());
    return 1;
  }
  const std::vector<std::string>& positional = set.Args();
  switch (entry_.pattern.positional) {
    case Positional::None:
      // With argumentListAfterTerminator, "-- ls -l" passes as two arguments; giving the command
      // flag as well, or leaving out "--", leads to the usage text and 1.
      if (!positional.empty() &&
          !(entry_.pattern.argumentListAfterTerminator && set.TerminatorSeen() && flags_.childCommand.empty())) {
        usage();
        return 1;
      }
      break;
    case Positional::ExactlyOne:
      if (positional.size() == 1) break;
      usage();
      return 1;
    case Positional::OneOrTwo:
      // Three arguments print the pattern's own text, none prints the usage text, and one or two
      // go on.
      if (positional.size() > 2) {
        ui().Output(entry_.pattern.tooManyArguments);
        return 1;
      }
      if (!positional.empty()) break;
      usage();
      return 1;
    case Positional::Ignored:
      break;
  }
  if (entry_.pattern.mergeFormat) settings().updateFormat(flags_.format);
  // The project comes before the organization here; both are strings, so swapping them would still
  // compile.
  updated_ = settings().update(flags_.project, flags_.organization, flags_.appName);
  if (entry_.pattern.mergeProfile) settings().updateProfile(shared_.yrt);
  return realRun(positional);
}

}  // namespace qel::command
