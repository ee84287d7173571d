/*
 * Assembles the one-line version text from values fixed when the program is compiled, and takes
 * its help texts from the command's table entry.
 */
#include "internal/command/version.h"

#include <fmt/format.h>

#include "build_info.h"
#include "internal/command/command.h"

namespace qel::command {

std::string ToolchainVersion() {
#if defined(__clang__)
  // Clang defines __GNUC__ as well, so it has to be tested first or it would be reported as g++.
  return "clang " __clang_version__;
#elif defined(__GNUC__)
  return "g++ " __VERSION__;
#else
  return "unknown";
#endif
}

std::string TargetArchitecture() {
#if defined(__x86_64__)
  return "amd64";
#elif defined(__aarch64__)
  return "arm64";
#elif defined(__arm__)
  return "arm";
#elif defined(__i386__)
  return "386";
#elif defined(__riscv) && __riscv_xlen == 64
  // The width test keeps 32-bit RISC-V out; that target falls through to "unknown".
  return "riscv64";
#else
  return "unknown";
#endif
}

std::string VersionCommand::Help() const { return EntryFor("version").help; }

std::string VersionCommand::Synopsis() const { return std::string(EntryFor("version").synopsis); }

int VersionCommand::Run(const std::vector<std::string>&) {
  ui_.Output(
      fmt::format("{}, git sha ({}), {} {}", build::kVersion, build::kSha, ToolchainVersion(), TargetArchitecture()));
  return 0;
}

}  // namespace qel::command
