#pragma once

#include <string>
#include <string_view>

#include "internal/config/config.h"
#include "platform/error.h"
#include "platform/os/env.h"
#include "sdk/config/yrt_config.h"
#include "sdk/profile/user_profile.h"

namespace qel::command {

// The CLI settings record: one per process, shared by every command.
struct Config {
  std::string ProjectID;
  std::string OrganizationID;
  std::string ApplicationName;
  std::string ClientID;
  std::string ClientSecret;
  std::string OutputFormat;

  // Each value that is not exactly "-" replaces its field (the empty text included); returns
  // whether any field was replaced.
  bool update(std::string_view projectID, std::string_view organizationID, std::string_view applicationName);
  // A format that is neither "-" nor empty replaces OutputFormat.
  void updateFormat(std::string_view format);
  // Copies the organization and project IDs that are set (not empty, not "-") into the
  // configuration's profile.
  void updateProfile(const sdk::config::YRTConfig* yrt) const;
  // ErrorNoOrganizationID or ErrorNoProjectId when that ID is empty.
  platform::Error validateConfiguration() const;
  // Fills an empty organization or project ID from the profile, when one is given.
  void useProfileDefaults(const sdk::profile::UserProfile* profile);

  bool operator==(const Config&) const = default;
};

// The settings record: the file's values (when given) with the environment laid over them.
// A variable that is present replaces its field, even when empty.
Config LoadEnvConfig(const config::Config* file, const platform::os::Environment& env);

}  // namespace qel::command
