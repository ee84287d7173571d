/*
 * Ends a pending command with a fixed error, whatever its arguments.
 */
#include "internal/command/pending.h"

namespace qel::command {

int PendingCommand::realRun(const std::vector<std::string>&) {
  return fail(platform::NewError("this command is not available in this build yet"));
}

}  // namespace qel::command
