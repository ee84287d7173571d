#include "entry/startup.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <ostream>

#include "internal/command/commands.h"
#include "internal/config/config.h"
#include "platform/cli/cli.h"
#include "platform/term/ui.h"
#include "sdk/auth/cache.h"

namespace qel::entry {

bool isTopLevelCmd(const std::vector<std::string>& args) {
  static constexpr std::array<std::string_view, 6> kTopLevel = {"-h",      "-v",       "--help",
                                                                "version", "-version", "--version"};
  return args.size() == 1 && std::find(kTopLevel.begin(), kTopLevel.end(), args[0]) != kTopLevel.end();
}

void parseVersionFlag(std::vector<std::string>& args) {
  if (args.size() == 1 && (args[0] == "-v" || args[0] == "--version" || args[0] == "-version")) args[0] = "version";
}

bool passesLoginGate(const std::vector<std::string>& args, const platform::os::Environment& env) {
  if (isTopLevelCmd(args) || args.empty() || args[0] == "login") return true;
  // A login that no longer counts (an expired access token, a session expiry moved by a clock
  // change) can still hold a refresh token that obtains new access tokens: logout must reach it.
  return args[0] == "logout" && sdk::auth::HoldsToken(env);
}

namespace {

int runCommand(Process& process) {
  std::vector<std::string> args = process.args;
  platform::term::Ui ui(process.out, process.in);

  config::Location where{process.env, process.workDir};
  config::Decoded file = config::Load(where);
  if (file.err && !platform::Is(file.err, config::ErrNoConfigFilePresent)) {
    ui.Error(fmt::format("Error loading configuration: {}\n", file.err.Text()));
    return 1;
  }

  command::Config settings = command::LoadEnvConfig(&file.config, process.env);

  std::unique_ptr<sdk::config::YRTConfig> yrt;
  if (auto built = buildPlatformConfig(settings, process.env)) {
    yrt = std::move(*built);
  } else if (!passesLoginGate(args, process.env)) {
    ui.Error("You are not currently logged in. Please try using the qel login command to get started");
    return 1;
  }

  command::Shared shared{.ui = &ui,
                         .config = &settings,
                         .yrt = yrt.get(),
                         .flagOutput = &process.err,
                         .env = &process.env,
                         .workDir = process.workDir};
  auto table = command::MakeCommands(shared);
  if (!table) {
    ui.Error("Unable to setup command from provided configuration");
    return 1;
  }

  parseVersionFlag(args);
  platform::cli::RunResult result = platform::cli::Run(args, *table, platform::cli::BasicHelpFunc("qel"), process.err);
  if (result.err) {
    process.err << fmt::format("Error executing qel: {}\n", result.err.Text());
    process.err.flush();
  }
  return result.status;
}

}  // namespace

int Main(Process& process) {
  int status = runCommand(process);
  // An answer that could not be written out is no success: a script reading it would go on
  // with nothing (a full disk, say).
  process.out.flush();
  if (!process.out) {
    process.err << "Error: failed to write to standard output\n";
    process.err.flush();
    if (status == 0) status = 1;
  }
  return status;
}

}  // namespace qel::entry
