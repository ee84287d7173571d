#include "internal/command/commands.h"

#include "internal/command/config.h"
#include "internal/command/config_init.h"
#include "internal/command/login.h"
#include "internal/command/logout.h"
#include "internal/command/pending.h"
#include "internal/command/run.h"
#include "internal/command/service_command.h"
#include "internal/command/transport.h"
#include "internal/command/version.h"

namespace qel::command {

using platform::cli::Command;
using platform::cli::CommandTable;

namespace {

// The shared HTTP client with the requester header, and the secrets client on it.
platform::Error buildClients(Shared& shared) {
  // Borrowed: start-up keeps the platform configuration alive until the process exits.
  shared.httpConfig.YRTConfig = std::shared_ptr<const sdk::config::YRTConfig>(std::shared_ptr<void>(), shared.yrt);
  auto client = newSecretsClient(shared.httpConfig);
  if (!client) return client.error();
  shared.secretsClient = std::move(*client);
  return {};
}

}  // namespace

platform::Result<CommandTable> MakeCommands(const Shared& given) {
  Shared shared = given;
  sdk::profile::UserProfile* profile = nullptr;
  if (shared.yrt != nullptr) {
    profile = shared.yrt->Profile();
    if (platform::Error err = buildClients(shared)) return platform::Fail(err);
  }
  shared.config->useProfileDefaults(profile);

  CommandTable table;
  for (const CommandEntry& entry : CommandEntries()) {
    if (entry.name == "version") {
      table.emplace(entry.name, [ui = shared.ui] { return std::make_unique<VersionCommand>(*ui); });
      continue;
    }
    table.emplace(entry.name, [shared, &entry]() -> std::unique_ptr<Command> {
      if (entry.name == "login") return std::make_unique<LoginCommand>(shared, entry);
      if (entry.name == "logout") return std::make_unique<LogoutCommand>(shared, entry);
      if (entry.name == "config") return std::make_unique<ConfigCommand>(shared, entry);
      if (entry.name == "config init") return std::make_unique<ConfigInitCommand>(shared, entry);
      if (entry.name == "run") return std::make_unique<RunCommand>(shared, entry);
      if (const ServiceRow* row = ServiceRowFor(entry.name))
        return std::make_unique<ServiceCommand>(shared, entry, *row);
      return std::make_unique<PendingCommand>(shared, entry);
    });
  }
  return table;
}

}  // namespace qel::command
