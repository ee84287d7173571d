#pragma once

#include <functional>
#include <memory>

#include "internal/command/command.h"
#include "platform/http/context.h"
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

// The context of one request of the configuration commands: the background context with the
// request time-out every other call has. These requests are sent with a context, which takes
// the place of the time-out; without a deadline a server that accepts and never answers would
// hold the command for ever.
class RequestDeadline {
 public:
  RequestDeadline();
  ~RequestDeadline();
  RequestDeadline(const RequestDeadline&) = delete;
  RequestDeadline& operator=(const RequestDeadline&) = delete;
  const platform::http::Context& context() const { return context_; }

 private:
  platform::http::Context context_;
  std::function<void()> cancel_;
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
