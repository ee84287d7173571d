/*
 * Turns the entry table into a map from command name to factory, so that a command object is made
 * only when its factory is called. MakeCommands works on a copy of the given Shared: it builds the
 * secrets client, applies the profile defaults, then lets factoryFor pick a maker for each entry.
 * Every closure captures its own copy of Shared, so the client must be in place before the loop
 * starts.
 */
#include "internal/command/commands.h"

#include <map>

#include <fmt/format.h>

#include "internal/command/config.h"
#include "internal/command/config_init.h"
#include "internal/command/login.h"
#include "internal/command/logout.h"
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

using Factory = std::unique_ptr<Command> (*)(const Shared&, const CommandEntry&);

template <class T>
std::unique_ptr<Command> make(const Shared& shared, const CommandEntry& entry) {
  return std::make_unique<T>(shared, entry);
}

std::unique_ptr<Command> makeVersion(const Shared& shared, const CommandEntry&) {
  return std::make_unique<VersionCommand>(*shared.ui);
}

// The row is dereferenced unchecked because factoryFor hands out this maker only after the same
// lookup has found one.
std::unique_ptr<Command> makeService(const Shared& shared, const CommandEntry& entry) {
  return std::make_unique<ServiceCommand>(shared, entry, *ServiceRowFor(entry.name));
}

// The command type behind each entry of the table; the app and secret commands are rows of one
// type.
platform::Result<Factory> factoryFor(const CommandEntry& entry) {
  static const std::map<std::string_view, Factory> kTypes = {
      {"login", make<LoginCommand>},          {"logout", make<LogoutCommand>}, {"config", make<ConfigCommand>},
      {"config init", make<ConfigInitCommand>}, {"run", make<RunCommand>},     {"version", makeVersion},
  };
  // Dedicated types win over service rows. An entry with neither makes the whole table fail at
  // start-up.
  if (auto it = kTypes.find(entry.name); it != kTypes.end()) return it->second;
  if (ServiceRowFor(entry.name) != nullptr) return makeService;
  return platform::Fail(platform::NewError(fmt::format("no command type for the entry {}", entry.name)));
}

}  // namespace

platform::Result<CommandTable> MakeCommands(const Shared& given) {
  Shared shared = given;
  sdk::profile::UserProfile* profile = nullptr;
  // Without a platform configuration no client is built here and the profile stays null.
  if (shared.yrt != nullptr) {
    profile = shared.yrt->Profile();
    if (platform::Error err = buildClients(shared)) return platform::Fail(err);
  }
  shared.config->useProfileDefaults(profile);

  CommandTable table;
  for (const CommandEntry& entry : CommandEntries()) {
    auto factory = factoryFor(entry);
    if (!factory) return platform::Fail(factory.error());
    // The entry is captured by reference, which outlives the loop because it points into the
    // static table.
    table.emplace(entry.name, [shared, &entry, make = *factory] { return make(shared, entry); });
  }
  return table;
}

}  // namespace qel::command
