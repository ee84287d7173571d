/*
 * Supplies the error values that commands return for missing or unknown names and IDs. The
 * header's extern declarations give these const objects external linkage; without that include
 * each would be local to this file. They are built during static initialization, so another file's
 * static initializers must not rely on them.
 */
#include "internal/command/errors.h"

namespace qel::command {

using platform::NewError;

const platform::Error ErrorNoAppProvided =
    NewError("there was no application name provided for the application call made");
const platform::Error ErrorIncorrectOrgId = NewError("organization ID provided could not be found");
const platform::Error ErrorIncorrectProjId = NewError("project ID provided could not be found");
const platform::Error ErrorIncorrectAppName = NewError("app name provided could not be found");
const platform::Error errNoAppExists = NewError("there are no applications in this project");
const platform::Error ErrorNoSecretsProvided = NewError("there was no secret name provided in the command invocation");
// RunCommand::validate returns this for an app name that is empty or "-".
const platform::Error ErrorNoApplicationNameProvided =
    NewError("no application name was provided for an operation on a secret");
const platform::Error ErrorNoOrganizationID =
    NewError("organization ID must be set via `qel config init` or passed in");
const platform::Error ErrorNoProjectId = NewError("project ID must be set via `qel config init` or passed in");

}  // namespace qel::command
