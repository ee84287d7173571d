#include "internal/command/commands.h"

#include "internal/command/login.h"
#include "internal/command/logout.h"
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
      if (spec.name == "login") return std::make_unique<LoginCommand>(shared, spec);
      if (spec.name == "logout") return std::make_unique<LogoutCommand>(shared, spec);
      return std::make_unique<PendingCommand>(shared, spec);
    });
  }
  return table;
}

}  // namespace qel::command
