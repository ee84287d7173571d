#pragma once

#include <string>

namespace sdk::profile {

// The organization and project that requests are made for; an empty text means "not set".
struct UserProfile {
  std::string OrganizationID;
  std::string ProjectID;
};

}  // namespace sdk::profile
