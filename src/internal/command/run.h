#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "child/child.h"
#include "internal/command/command.h"
#include "internal/command/run_job.h"

namespace qel::command {

// Runs a program with all of an app's secrets in its environment and ends with its status.
class RunCommand final : public PatternCommand {
 public:
  using PatternCommand::PatternCommand;

 protected:
  int realRun(const std::vector<std::string>& args) override;

 private:
  platform::Error validate(const std::vector<std::string>& argumentList) const;
  // The inherited environment, then one NAME=value per secret in the service's order.
  platform::Result<std::vector<std::string>> getAllSecretsForEnv() const;
  platform::Result<std::shared_ptr<child::Child>> setupChildProcess(const std::vector<std::string>& words,
                                                                    std::vector<std::string> env,
                                                                    int foregroundTerminal) const;
  // Waits for the child's end or a signal, following the child's stops as the terminal's job
  // when job is given; returns the status run ends with.
  int supervise(child::Child& c, const std::shared_ptr<platform::sync::Channel<int>>& signals, RunJob* job) const;
};

// A secret's name as an environment variable name: upper-cased, nothing else changed.
std::string cleanEnvVarName(std::string_view name);

// The command line split at every single space; consecutive spaces give empty words.
std::vector<std::string> splitCommandLine(std::string_view line);

// The entries with each name kept at its last occurrence only, in order otherwise.
std::vector<std::string> lastOccurrences(const std::vector<std::string>& entries);

}  // namespace qel::command
