#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"

namespace platform::os {

// The process environment and the user's home directory, behind one small interface so that
// every command and test can be given an environment of its own.
class Environment {
 public:
  virtual ~Environment() = default;

  // The variable's value when it is defined (also when empty), else nothing.
  virtual std::optional<std::string> Lookup(std::string_view name) const = 0;

  // All entries as NAME=value, in the environment's order.
  virtual std::vector<std::string> Entries() const = 0;

  // The user's home directory: $HOME when set and non-empty, else the account database.
  virtual Result<std::string> HomeDir() const = 0;

  // The variable's value, or the empty text when it is not defined.
  std::string Get(std::string_view name) const { return Lookup(name).value_or(""); }
};

// The real environment of this process.
class ProcessEnvironment final : public Environment {
 public:
  std::optional<std::string> Lookup(std::string_view name) const override;
  std::vector<std::string> Entries() const override;
  Result<std::string> HomeDir() const override;
};

// An environment made of given entries, for tests. Without HOME among the entries the home
// directory lookup fails, unless a fallback home is given (it stands for the account database).
class MapEnvironment final : public Environment {
 public:
  explicit MapEnvironment(std::vector<std::string> entries = {}, std::optional<std::string> accountHome = std::nullopt)
      : entries_(std::move(entries)), accountHome_(std::move(accountHome)) {}

  void Set(std::string_view name, std::string_view value);
  void Unset(std::string_view name);

  std::optional<std::string> Lookup(std::string_view name) const override;
  std::vector<std::string> Entries() const override { return entries_; }
  Result<std::string> HomeDir() const override;

 private:
  std::vector<std::string> entries_;
  std::optional<std::string> accountHome_;
};

}  // namespace platform::os
