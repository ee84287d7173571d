#pragma once

#include "internal/command/command.h"
#include "platform/cli/command.h"
#include "platform/error.h"

namespace qel::command {

// Builds the command table. Every factory creates a fresh command holding the shared objects.
// With a platform configuration, its profile fills an empty organization or project ID of the
// settings record first.
platform::Result<platform::cli::CommandTable> MakeCommands(const Shared& shared);

}  // namespace qel::command
