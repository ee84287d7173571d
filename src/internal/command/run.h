#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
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

// For each key, whether no later key equals it.
std::vector<bool> lastOccurrenceMarks(const std::vector<std::string_view>& keys);

// The items with each key kept at its last occurrence only, in order otherwise.
template <class T, class Key>
std::vector<T> keepLast(std::vector<T> items, Key key) {
  std::vector<bool> keep;
  {
    // The keys look into the items, so they are gone before any item moves.
    std::vector<std::string_view> keys;
    keys.reserve(items.size());
    for (const T& item : items) keys.push_back(key(item));
    keep = lastOccurrenceMarks(keys);
  }
  std::vector<T> out;
  out.reserve(static_cast<std::size_t>(std::count(keep.begin(), keep.end(), true)));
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

// Calls f(name, value) for each opened secret in the service's order, repeated names included,
// with the name as the service gives it.
template <class F>
void eachSecret(const clients::models::Secrets20221201OpenAppSecretsResponse& opened, F&& f) {
  if (!opened.Secrets) return;
  for (const auto& secret : *opened.Secrets) {
    if (!secret) continue;
    // A secret without a version record has no value to give.
    f(std::string_view(secret->Name), secret->Version ? std::string_view(secret->Version->Value) : std::string_view());
  }
}

// The variables of the opened secrets, in the service's order, repeated names included.
std::vector<SecretVariable> secretVariables(const clients::models::Secrets20221201OpenAppSecretsResponse& opened);

}  // namespace qel::command
