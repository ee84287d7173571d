#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "support/process.h"

namespace qel::testing {

// The terminal a session starts with.
struct PtyOptions {
  unsigned short rows = 40;
  unsigned short cols = 120;
  // Raw mode: output arrives byte for byte as written (no line-end translation).
  bool raw = false;
};

// A program running on a pseudo-terminal: its standard streams are the terminal, the test holds
// the other side and reads the screen output, types keys and looks at the terminal's mode.
class PtySession {
 public:
  // Runs binary with args (without the program name) and exactly the given environment, in
  // workDir ("" for this process's own).
  PtySession(const std::string& binary, const std::vector<std::string>& args, const std::vector<std::string>& env,
             const std::string& workDir, PtyOptions options = {});
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  // Waits until text appears in the output after the previous match; false at the deadline.
  bool WaitFor(std::string_view text, std::chrono::milliseconds deadline = std::chrono::seconds(20));
  void Send(std::string_view keys);
  void Signal(int sig);
  // Waits for the program to end and collects what it still wrote: the exit status, 128 + the
  // signal number when a signal ended it, or -1 at the deadline.
  int Wait(std::chrono::milliseconds deadline = std::chrono::seconds(20));

  const std::string& output() const { return output_; }
  // The terminal's mode as the program left it, and as it was before the program started.
  termios mode() const;
  const termios& initialMode() const { return initial_; }
  bool ModeRestored() const;

 private:
  // Reads what is available within the time left; false when nothing more can come.
  bool pump(std::chrono::steady_clock::time_point until);

  int master_ = -1;
  int slave_ = -1;
  int pidfd_ = -1;
  pid_t pid_ = -1;
  int status_ = -1;
  termios initial_{};
  std::string output_;
  size_t matched_ = 0;
};

// Runs binary to its end (at most 60 s) on a raw 24x200 terminal. out holds everything written
// to the terminal; err stays empty.
ProcessResult RunOnTerminal(const std::string& binary, const std::vector<std::string>& args,
                            const std::vector<std::string>& env, const std::string& workDir);

}  // namespace qel::testing
