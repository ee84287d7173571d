/*
 * Shows or updates the stored configuration, and supplies helpers that the config init command
 * uses too. ConfigCommand::realRun tests the settings record locally, checks it against the
 * services, writes it if it was updated, and prints it last. That order keeps values the services
 * refused out of the file.
 */
#include "internal/command/config.h"

#include <fmt/format.h>

#include "internal/command/errors.h"
#include "internal/config/config.h"
#include "platform/http/context.h"
#include "platform/http/openapi/formats.h"
#include "sdk/clients/cloud-resource-manager/stable/2019-12-10/client/cloud_resource_manager_client.h"
#include "sdk/httpclient/httpclient.h"

namespace qel::command {

namespace rm = sdk::resource_manager::client;

// The time-out starts running here, so create the object right before its request.
RequestDeadline::RequestDeadline() {
  std::tie(context_, cancel_) = platform::http::WithTimeout(platform::http::Context::Background(),
                                                            platform::http::openapi::Runtime::DefaultTimeout);
}

// Ends the context. Callers declare the deadline before the parameters built on it, so those are
// destroyed first.
RequestDeadline::~RequestDeadline() { cancel_(); }

platform::Result<std::shared_ptr<platform::http::openapi::Runtime>> freshHTTPClient(const Shared& shared) {
  sdk::httpclient::Config settings;
  // Borrowed: start-up keeps the platform configuration alive until the process exits.
  settings.YRTConfig = std::shared_ptr<const sdk::config::YRTConfig>(std::shared_ptr<void>(), shared.yrt);
  return sdk::httpclient::New(std::move(settings));
}

platform::Error validate(const Shared& shared) {
  auto http = freshHTTPClient(shared);
  if (!http) return http.error();
  rm::CloudResourceManager manager = rm::New(*http, &platform::http::openapi::Formats::Default());
  const Config& record = *shared.config;
  if (!record.OrganizationID.empty()) {
    // One deadline per block gives each request the full time-out instead of what the previous one
    // left over.
    RequestDeadline deadline;
    auto params = rm::organization_service::NewOrganizationServiceGetParamsWithContext(deadline.context());
    params.SetID(record.OrganizationID);
    // Whatever made the call fail, a time-out included, is reported as this one error.
    if (!manager.OrganizationService->OrganizationServiceGet(&params)) return ErrorIncorrectOrgId;
  }
  if (!record.ProjectID.empty()) {
    RequestDeadline deadline;
    auto params = rm::project_service::NewProjectServiceGetParamsWithContext(deadline.context());
    params.SetID(record.ProjectID);
    if (!manager.ProjectService->ProjectServiceGet(&params)) return ErrorIncorrectProjId;
  }
  if (!record.ApplicationName.empty()) {
    // With no client the name cannot be checked, so it counts as incorrect and is not let through.
    if (shared.secretsClient == nullptr) return ErrorIncorrectAppName;
    RequestDeadline deadline;
    auto params = clients::secret_service::NewGetAppParamsWithContext(deadline.context());
    params.SetLocationOrganizationID(record.OrganizationID);
    params.SetLocationProjectID(record.ProjectID);
    params.SetName(record.ApplicationName);
    if (!shared.secretsClient->GetApp(&params)) return ErrorIncorrectAppName;
  }
  return {};
}

bool writeConfig(const Shared& shared, bool useLocal) {
  const Config& record = *shared.config;
  config::Config file{.ProjectID = record.ProjectID,
                      .OrganizationID = record.OrganizationID,
                      .ApplicationName = record.ApplicationName};
  if (platform::Error err = config::Write({*shared.env, shared.workDir}, file, useLocal)) {
    shared.ui->Error(fmt::format("failed to write config data to system error: {}\n", err.Text()));
    return false;
  }
  return true;
}

int ConfigCommand::realRun(const std::vector<std::string>&) {
  useLocal = flags_.local;
  updated = updated_;
  // This outcome is a warning with status 0, and no request is sent.
  if (settings().validateConfiguration()) {
    ui().Warn("No configuration has been found. Try running `qel config init`");
    return 0;
  }
  if (platform::Error err = validate(shared_)) {
    ui().Error(err.Text());
    return 1;
  }
  // writeConfig has already printed the reason when it fails, so only the status is left to
  // return.
  if (updated && !writeConfig(shared_, useLocal)) return 1;
  ui().Output(fmt::format("App Name: {}", settings().ApplicationName));
  ui().Output(fmt::format("Project ID: {}", settings().ProjectID));
  ui().Output(fmt::format("Organization ID: {}", settings().OrganizationID));
  return 0;
}

}  // namespace qel::command
