#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace qel::testing {

struct ProcessOptions {
  std::vector<std::string> args;  // without the program name
  // The complete environment (NAME=value); nothing is inherited.
  std::vector<std::string> env;
  std::string workDir;                   // empty: the test's own
  std::optional<std::string> stdinData;  // none: standard input is /dev/null
  std::chrono::milliseconds timeout{60000};
};

struct ProcessResult {
  int status = -1;  // exit status, or 128 + signal number when killed by a signal
  std::string out;
  std::string err;
  bool timedOut = false;
};

// Runs binary as a child process and collects its exit status and both output streams.
ProcessResult RunProcess(const std::string& binary, const ProcessOptions& options);

// A fresh temporary directory, removed at the end unless the current test failed (then it is
// kept for inspection and its path printed).
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // The path of name below the directory.
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  // Writes a file below the directory (parents created) and returns its path.
  std::string Write(const std::string& relative, const std::string& contents) const;

 private:
  std::string path_;
};

// A sandbox for running the built qel: a fresh HOME and working directory, and an environment
// holding only HOME, PATH and what the test adds.
class QelSandbox {
 public:
  QelSandbox();

  const std::string& home() const { return home_; }
  const std::string& work() const { return work_; }
  std::vector<std::string>& env() { return env_; }

  ProcessResult Run(std::vector<std::string> args, std::vector<std::string> extraEnv = {},
                    std::optional<std::string> stdinData = std::nullopt) const;

 private:
  TempDir root_;
  std::string home_;
  std::string work_;
  std::vector<std::string> env_;
};

// Reads a whole file; empty when it cannot be read.
std::string ReadAll(const std::string& path);

}  // namespace qel::testing
