#pragma once

#include <functional>
#include <memory>
#include <string>

#include "internal/command/command.h"
#include "platform/http/openapi/runtime.h"
#include "platform/term/terminal.h"
#include "sdk/clients/cloud-resource-manager/stable/2019-12-10/client/cloud_resource_manager_client.h"

namespace qel::command {

// Opens the terminal that the selectors run on.
using TerminalOpener = std::function<platform::Result<std::unique_ptr<platform::term::Terminal>>()>;

// "config init": sets the configuration up, interactively by listing the user's organizations,
// projects and apps, or with -non-interactive from the flags and settings after checking them.
class ConfigInitCommand final : public PatternCommand {
 public:
  // Without an opener the selectors run on standard input and output.
  ConfigInitCommand(Shared shared, const CommandEntry& entry, TerminalOpener opener = {});

 protected:
  int realRun(const std::vector<std::string>& args) override;

 private:
  // Replaces the organization, project and app of the settings record with the user's choices.
  platform::Error interactiveConfigPopulation(const std::shared_ptr<platform::http::openapi::Runtime>& http);
  platform::Result<std::string> gatherOrganizationID(const sdk::resource_manager::client::CloudResourceManager& rm);
  platform::Result<std::string> gatherProjectID(const sdk::resource_manager::client::CloudResourceManager& rm);
  platform::Result<std::string> gatherAppName(const std::shared_ptr<platform::http::openapi::Runtime>& http);

  bool isInteractive = true;
  bool useLocal = false;
  TerminalOpener openTerminal_;
};

}  // namespace qel::command
