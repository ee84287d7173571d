#pragma once

#include <memory>
#include <string>

#include "platform/cli/command.h"
#include "platform/term/ui.h"

namespace qel::command {

// The toolchain that built the program and the target architecture, for the version line.
std::string ToolchainVersion();
std::string TargetArchitecture();

// "version": prints the CLI version, the commit and the toolchain; ignores its arguments.
class VersionCommand final : public platform::cli::Command {
 public:
  explicit VersionCommand(const platform::term::Ui& ui) : ui_(ui) {}

  std::string Help() const override;
  int Run(const std::vector<std::string>& args) override;
  std::string Synopsis() const override;

 private:
  const platform::term::Ui& ui_;
};

}  // namespace qel::command
