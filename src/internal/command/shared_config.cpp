/*
 * Builds the settings record in layers and checks it. LoadEnvConfig starts from the file's values
 * and lets the environment replace them; update and updateFormat lay given values over the record,
 * and useProfileDefaults fills only an organization or project that is still empty. updateProfile
 * goes the other way, from the record into the profile.
 */
#include "internal/command/shared_config.h"

#include "internal/command/errors.h"

namespace qel::command {

namespace {

constexpr std::string_view kNotGiven = "-";

bool isSet(std::string_view value) { return !value.empty() && value != kNotGiven; }

}  // namespace

// Here "-" keeps a field but an empty text clears it: update("-", "", "app") keeps the project,
// empties the organization, sets the app name and returns true. The result tells that a value was
// given, not that it differs from the old one.
bool Config::update(std::string_view projectID, std::string_view organizationID, std::string_view applicationName) {
  bool changed = false;
  auto replace = [&](std::string& field, std::string_view value) {
    if (value == kNotGiven) return;
    field = std::string(value);
    changed = true;
  };
  replace(ProjectID, projectID);
  replace(OrganizationID, organizationID);
  replace(ApplicationName, applicationName);
  return changed;
}

void Config::updateFormat(std::string_view format) {
  if (isSet(format)) OutputFormat = std::string(format);
}

// Changes the profile that yrt hands out, although both this method and yrt are const. Unset
// values leave the profile's own in place.
void Config::updateProfile(const sdk::config::YRTConfig* yrt) const {
  if (yrt == nullptr) return;
  sdk::profile::UserProfile* profile = yrt->Profile();
  if (profile == nullptr) return;
  if (isSet(OrganizationID)) profile->OrganizationID = OrganizationID;
  if (isSet(ProjectID)) profile->ProjectID = ProjectID;
}

platform::Error Config::validateConfiguration() const {
  if (OrganizationID.empty()) return ErrorNoOrganizationID;
  if (ProjectID.empty()) return ErrorNoProjectId;
  return {};
}

void Config::useProfileDefaults(const sdk::profile::UserProfile* profile) {
  if (profile == nullptr) return;
  if (OrganizationID.empty()) OrganizationID = profile->OrganizationID;
  if (ProjectID.empty()) ProjectID = profile->ProjectID;
}

Config LoadEnvConfig(const config::Config* file, const platform::os::Environment& env) {
  Config settings;
  if (file != nullptr) {
    settings.ApplicationName = file->ApplicationName;
    settings.ProjectID = file->ProjectID;
    settings.OrganizationID = file->OrganizationID;
  }
  struct Binding {
    std::string_view variable;
    std::string Config::*field;
  };
  // The client ID, client secret and output format have no counterpart in the file part above, so
  // here they come from the environment alone.
  static constexpr Binding kBindings[] = {{"QEL_PROJECT_ID", &Config::ProjectID},
                                          {"QEL_ORGANIZATION_ID", &Config::OrganizationID},
                                          {"QEL_APPLICATION_NAME", &Config::ApplicationName},
                                          {"YRT_CLIENT_ID", &Config::ClientID},
                                          {"YRT_CLIENT_SECRET", &Config::ClientSecret},
                                          {"QEL_OUTPUT_FORMAT", &Config::OutputFormat}};
  for (const Binding& b : kBindings) {
    // A value that is found replaces the file's even when it is empty; isSet is not asked.
    if (auto value = env.Lookup(b.variable)) settings.*b.field = *value;
  }
  return settings;
}

}  // namespace qel::command
