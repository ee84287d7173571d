#include "internal/command/command.h"

#include "internal/command/fmt.h"
#include "platform/cli/flags.h"

namespace qel::command {

std::string Lines(std::initializer_list<std::string_view> lines) {
  std::string out;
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

void PatternCommand::declare(platform::cli::FlagSet& set) {
  auto text = [&](std::string* target, std::string_view name, std::string_view shortName, std::string_view def) {
    set.String(target, name, def);
    set.String(target, shortName, def);
  };
  const Config& record = settings();
  for (Flag flag : entry_.pattern.flags) {
    switch (flag) {
      case Flag::Organization:
        text(&flags_.organization, "organization", "o",
             entry_.pattern.locationFromRecord ? record.OrganizationID : "-");
        break;
      case Flag::Project:
        text(&flags_.project, "project", "p", entry_.pattern.locationFromRecord ? record.ProjectID : "-");
        break;
      case Flag::AppName:
        text(&flags_.appName, "app-name", "a", "-");
        break;
      case Flag::Format:
        if (entry_.pattern.formatBoundToRecord) {
          std::string current = record.OutputFormat;
          text(&settings().OutputFormat, "format", "f", current);
        } else {
          text(&flags_.format, "format", "f", "-");
        }
        break;
      case Flag::Description:
        text(&flags_.description, "description", "d", entry_.pattern.descriptionDefault);
        break;
      case Flag::ChildCommand:
        text(&flags_.childCommand, "command", "c", "");
        break;
      case Flag::Plaintext:
        set.Bool(&flags_.plaintext, "plaintext", false);
        break;
      case Flag::Local:
        set.Bool(&flags_.local, "local", false);
        break;
      case Flag::NonInteractive:
        set.Bool(&flags_.nonInteractive, "non-interactive", false);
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
      if (!positional.empty() &&
          !(entry_.pattern.argumentListAfterTerminator && set.TerminatorSeen() && flags_.childCommand.empty())) {
        return usage(), 1;
      }
      break;
    case Positional::ExactlyOne:
      if (positional.size() != 1) return usage(), 1;
      break;
    case Positional::OneOrTwo:
      if (positional.size() > 2) return ui().Output(entry_.pattern.tooManyArguments), 1;
      if (positional.empty()) return usage(), 1;
      break;
    case Positional::Ignored:
      break;
  }
  if (entry_.pattern.mergeFormat) settings().updateFormat(flags_.format);
  updated_ = settings().update(flags_.project, flags_.organization, flags_.appName);
  if (entry_.pattern.mergeProfile) settings().updateProfile(shared_.yrt);
  return realRun(positional);
}

}  // namespace qel::command
