#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "child/child.h"
#include "internal/clients/tamber_secrets/models/responses.h"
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

// The items with each key kept at its last occurrence only, in order otherwise.
template <class T, class Key>
std::vector<T> keepLast(std::vector<T> items, Key key) {
  std::vector<bool> keep(items.size(), false);
  std::size_t kept = 0;
  {
    // The keys look into the items, so the set is gone before any item moves.
    std::unordered_set<std::string_view> seen;
    seen.reserve(items.size());
    for (std::size_t i = items.size(); i-- > 0;) {
      keep[i] = seen.insert(key(items[i])).second;
      kept += keep[i] ? 1 : 0;
    }
  }
  std::vector<T> out;
  out.reserve(kept);
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (keep[i]) out.push_back(std::move(items[i]));
  }
  return out;
}

// The entries with each name kept at its last occurrence only, in order otherwise.
std::vector<std::string> lastOccurrences(std::vector<std::string> entries);

// A secret as an environment variable: its name through cleanEnvVarName, and its value.
struct SecretVariable {
  std::string name;
  std::string value;
};

// The variables of the opened secrets, in the service's order, repeated names included.
std::vector<SecretVariable> secretVariables(const clients::models::Secrets20221201OpenAppSecretsResponse& opened);

}  // namespace qel::command
