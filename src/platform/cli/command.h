#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace platform::cli {

// What every command offers the framework.
class Command {
 public:
  virtual ~Command() = default;
  // The usage text, with leading and trailing white space removed.
  virtual std::string Help() const = 0;
  // Runs with the arguments after the command name; returns the exit status.
  virtual int Run(const std::vector<std::string>& args) = 0;
  // One line for help listings.
  virtual std::string Synopsis() const = 0;
};

using CommandFactory = std::function<std::unique_ptr<Command>()>;

// Command name (words joined by single spaces) to factory.
using CommandTable = std::map<std::string, CommandFactory>;

}  // namespace platform::cli
