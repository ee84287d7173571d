#pragma once

#include <span>
#include <string>
#include <vector>

#include "platform/error.h"

namespace platform::os {

// What to start: the program (looked up on this process's PATH when it names no directory),
// its arguments after the program name, its complete environment and its three streams.
struct SpawnRequest {
  std::string program;
  std::vector<std::string> args;
  // Read during the spawn only, so it may refer to the caller's own list.
  std::span<const std::string> env;
  // Descriptors handed to the child as its standard streams; -1 gives it /dev/null.
  int stdinFd = -1;
  int stdoutFd = -1;
  int stderrFd = -1;
  // The child leads a new process group (its ID is the child's process ID).
  bool newProcessGroup = false;
  // The child leads a new session.
  bool newSession = false;
  // A terminal descriptor whose foreground group becomes the child's new group before the
  // program runs, so that it can read the terminal at once; -1: none. Needs newProcessGroup.
  int foregroundTerminal = -1;
};

// How a waited-for process ended, or that it was stopped.
struct WaitStatus {
  enum class Kind { Exited, Signaled, Stopped, Failed };
  Kind kind = Kind::Failed;
  int code = 0;  // the exit code (Exited) or the signal number (Signaled, Stopped)
  Error err;     // why waiting failed (Failed)
};

// What a wait returns for: the process's end only, or also each time a signal stops it.
enum class WaitFor { End, EndOrStop };

// Starting, waiting for and signalling child processes.
class Processes {
 public:
  virtual ~Processes() = default;

  // Starts the program and returns its process ID. Failure: "\"NAME\": executable file not
  // found in $PATH" when a bare name is found nowhere on PATH, else "\"NAME\": " and the
  // system's message (for example "permission denied").
  virtual Result<int> Spawn(const SpawnRequest& request) = 0;

  // Waits until the process ends and reaps it, or with EndOrStop also returns when a signal
  // stops it (Kind::Stopped; the process is left to be waited for again). Only one thread may
  // wait for a process.
  virtual WaitStatus Wait(int pid, WaitFor what) = 0;
  WaitStatus Wait(int pid) { return Wait(pid, WaitFor::End); }

  // Sends signo to the process, or to the process group -pid when pid is negative.
  virtual Error Kill(int pid, int signo) = 0;
};

// The operating system's processes.
Processes& SystemProcesses();

}  // namespace platform::os
