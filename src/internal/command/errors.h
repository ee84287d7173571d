#pragma once

#include "platform/error.h"

namespace qel::command {

// The command errors, created once and compared by identity.
extern const platform::Error ErrorNoAppProvided;
extern const platform::Error ErrorIncorrectOrgId;
extern const platform::Error ErrorIncorrectProjId;
extern const platform::Error ErrorIncorrectAppName;
extern const platform::Error errNoAppExists;
extern const platform::Error ErrorNoSecretsProvided;
extern const platform::Error ErrorNoApplicationNameProvided;
extern const platform::Error ErrorNoOrganizationID;
extern const platform::Error ErrorNoProjectId;

}  // namespace qel::command
