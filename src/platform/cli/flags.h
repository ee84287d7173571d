#pragma once

#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"

namespace platform::cli {

// A flag's value: Set parses a text into it. Switches accept being given without a value.
class FlagValue {
 public:
  virtual ~FlagValue() = default;
  virtual Error Set(std::string_view text) = 0;
  virtual bool IsSwitch() const { return false; }
};

// A command-line flag set with one- or two-dash flags, "=value" or the next argument as the
// value, switches with an optional "=true"/"=false", and parsing that stops at the first
// non-flag argument or after "--". Errors are written with a line feed to the output stream,
// followed by a call of the usage callback, and returned to the caller.
class FlagSet {
 public:
  FlagSet(std::string name, std::ostream& output);

  // Binds a text flag to *target and sets *target to the default now. Several names (a long
  // and a short one) may be bound to the same variable.
  void String(std::string* target, std::string_view name, std::string_view defaultValue);
  // Binds a switch.
  void Bool(bool* target, std::string_view name, bool defaultValue);
  // Binds any other value.
  void Var(std::shared_ptr<FlagValue> value, std::string_view name);

  void SetUsage(std::function<void()> usage) { usage_ = std::move(usage); }

  // Parses args; on success Args() holds the positional arguments.
  Error Parse(const std::vector<std::string>& args);
  const std::vector<std::string>& Args() const { return args_; }
  // Whether the flags ended at an explicit "--" (the arguments after it are Args()).
  bool TerminatorSeen() const { return terminatorSeen_; }

  const std::string& Name() const { return name_; }

 private:
  Error fail(std::string message);
  // Parses one flag; returns false when flag parsing is over.
  Result<bool> parseOne();

  std::string name_;
  std::ostream& output_;
  std::function<void()> usage_;
  std::map<std::string, std::shared_ptr<FlagValue>, std::less<>> formal_;
  std::vector<std::string> args_;
  bool terminatorSeen_ = false;
};

// The error Parse returns for "-h" or "-help" when no such flag is defined.
extern const Error ErrHelp;

}  // namespace platform::cli
