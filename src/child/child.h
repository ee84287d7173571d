#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"
#include "platform/os/process.h"
#include "platform/sync/channel.h"

namespace qel::child {

using Duration = std::chrono::nanoseconds;

// Receives one log line at a time.
using LineLogger = std::function<void(std::string_view line)>;

// The exit code of a child that ended successfully.
inline constexpr int ExitCodeOK = 0;
// The code delivered when the child's end did not yield a readable exit status.
inline constexpr int ExitCodeError = 127;
// "missing command": New was given no program.
extern const platform::Error ErrMissingCommand;

// Construction parameters of a Child.
struct NewInput {
  // The child's standard streams as descriptors; -1 gives it /dev/null.
  int Stdin = -1;
  int Stdout = -1;
  int Stderr = -1;
  std::string Command = {};  // required
  std::vector<std::string> Args = {};
  // Zero: Start returns once the child runs; else Start waits for its end, this long at most.
  Duration Timeout{};
  std::vector<std::string> Env = {};  // the child's complete environment, NAME=value
  std::optional<int> ReloadSignal = {};
  // Sent first when the child is stopped.
  std::optional<int> KillSignal = {};
  // How long a stop waits for the child's end after the kill signal.
  Duration KillTimeout{};
  // Upper bound of the random delay before a stop that is not immediate.
  Duration Splay{};
  bool Setsid = false;
  // The child leads a new process group, and signals go to the whole group.
  bool Setpgid = false;
  // None: the process-wide diagnostic log.
  LineLogger Logger = {};
  // A terminal whose foreground group the child's group becomes before its program runs
  // (with Setpgid only); -1: none. Giving the terminal back is the caller's part.
  int ForegroundTerminal = -1;
  // None: the operating system's processes.
  platform::os::Processes* Processes = nullptr;
};

// Runs one program as a child process, reports its exit code through a one-slot queue and
// stops it on request. Safe for concurrent use.
class Child : public std::enable_shared_from_this<Child> {
 public:
  // A missing input counts as an empty one; no program gives ErrMissingCommand.
  static platform::Result<std::shared_ptr<Child>> New(const NewInput* input);
  // The same, taking the input over (a large environment is moved, not copied).
  static platform::Result<std::shared_ptr<Child>> New(NewInput input);

  // Starts the child; a failure to start is returned unchanged and nothing runs.
  platform::Error Start();

  // The queue that receives the child's exit code once and is then closed (only closed when
  // the child was stopped). Valid after a successful Start.
  std::shared_ptr<platform::sync::Channel<int>> ExitCh();

  // The queue that receives the signal each time one stops the child's process (SIGTSTP from
  // the terminal's Ctrl-Z, SIGTTIN, SIGSTOP, ...); a stop that comes while one is waiting to be
  // taken is dropped. Closed when the process ends. Valid after a successful Start.
  std::shared_ptr<platform::sync::Channel<int>> SuspendCh();

  // Continues the child's process (its group with Setpgid) after a stop; nothing once it has
  // been seen to end. Unlike Signal, it never takes the exit code waiting in the queue.
  platform::Error Continue();

  // A graceful stop: after the random splay, the kill signal, then up to the kill time-out for
  // the child to end, then the forced kill. A second stop only logs a warning.
  void Stop();

  // Sends s to the child (to its group with Setpgid); nothing when it is not running.
  platform::Error Signal(int s);

  // The running child's process ID (its group's ID with Setpgid); none before the start and
  // after a stop.
  std::optional<int> Pid();

  // The program and its arguments joined with single spaces.
  std::string Command() const;

  // The record's lock operations.
  void Lock() { mutex_.lock(); }
  void Unlock() { mutex_.unlock(); }
  void RLock() { mutex_.lock_shared(); }
  void RUnlock() { mutex_.unlock_shared(); }

 private:
  explicit Child(NewInput input);

  platform::Error start();
  struct WaiterQueues {
    std::shared_ptr<platform::sync::Channel<int>> exitCh, ended, suspendCh;
  };
  void waitFor(int pid, const WaiterQueues& queues);
  platform::Error waitWithTimeout();
  void internalStop(bool immediately);
  void kill(bool immediately);
  bool running();
  platform::Error signal(int s);
  platform::sync::SteadyClock::time_point randomSplay();
  void log(std::string_view line) const { logger_(line); }

  std::shared_mutex mutex_;
  int stdin_, stdout_, stderr_;
  std::string command_;
  std::vector<std::string> args_;
  std::vector<std::string> env_;
  Duration timeout_;
  std::optional<int> reloadSignal_, killSignal_;
  Duration killTimeout_, splay_;
  int foregroundTerminal_;
  platform::os::Processes* processes_;
  // The running process's ID: none before the start and after a stop.
  std::optional<int> cmd_;
  std::shared_ptr<platform::sync::Channel<int>> exitCh_;
  // Closed by the waiter as soon as the process has ended (and been reaped), before it
  // delivers the code: the sign that the child was seen to end, and that its ID may no longer
  // be signalled.
  std::shared_ptr<platform::sync::Channel<int>> ended_;
  std::shared_ptr<platform::sync::Channel<int>> suspendCh_;
  std::shared_mutex stopLock_;
  std::shared_ptr<platform::sync::Channel<int>> stopCh_;
  bool stopped_ = false;
  bool setpgid_, setsid_;
  LineLogger logger_;
};

}  // namespace qel::child
