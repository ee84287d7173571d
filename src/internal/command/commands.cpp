#include "internal/command/commands.h"

#include "internal/command/pending.h"
#include "internal/command/version.h"

namespace qel::command {

using platform::cli::Command;
using platform::cli::CommandTable;

platform::Result<CommandTable> MakeCommands(const Shared& shared) {
  sdk::profile::UserProfile* profile = shared.yrt != nullptr ? shared.yrt->Profile() : nullptr;
  shared.config->useProfileDefaults(profile);

  CommandTable table;
  for (const CommandSpec& spec : CommandSpecs()) {
    if (spec.name == "version") {
      table.emplace(spec.name, [ui = shared.ui] { return std::make_unique<VersionCommand>(*ui); });
      continue;
    }
    table.emplace(spec.name, [shared, &spec]() -> std::unique_ptr<Command> {
      return std::make_unique<PendingCommand>(shared, spec);
    });
  }
  return table;
}

}  // namespace qel::command
