#pragma once

#include <memory>

#include "internal/command/command.h"
#include "platform/http/openapi/runtime.h"

namespace qel::command {

// "config": shows the organization, project and app that commands use now; with flags that
// change them, checks the new values against the services and stores them first.
class ConfigCommand final : public PatternCommand {
 public:
  using PatternCommand::PatternCommand;

 protected:
  int realRun(const std::vector<std::string>& args) override;

 private:
  bool useLocal = false;
  bool updated = false;
};

// A fresh HTTP client for the command's platform configuration, without the requester header.
platform::Result<std::shared_ptr<platform::http::openapi::Runtime>> freshHTTPClient(const Shared& shared);

// Checks the settings record's values that are set against the services, stopping at the first
// failure: the organization (ErrorIncorrectOrgId), the project (ErrorIncorrectProjId), then the
// app through the shared secrets client (ErrorIncorrectAppName). A failure to build the fresh
// HTTP client is returned as it is.
platform::Error validate(const Shared& shared);

// Writes the settings record's organization, project and app to the configuration file;
// prints the write-failure message and returns false when that fails.
bool writeConfig(const Shared& shared, bool useLocal);

}  // namespace qel::command
