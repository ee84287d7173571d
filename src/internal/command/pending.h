#pragma once

#include "internal/command/command.h"

namespace qel::command {

// A command whose flags, usage and merging are in place but whose service work is not part of
// this build yet: its second stage reports that and fails.
class PendingCommand final : public PatternCommand {
 public:
  using PatternCommand::PatternCommand;

 protected:
  int realRun(const std::vector<std::string>& args) override;
};

}  // namespace qel::command
