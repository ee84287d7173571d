#pragma once

#include <memory>

#include "child/child.h"
#include "platform/error.h"
#include "platform/os/signals.h"
#include "platform/os/terminal_job.h"
#include "platform/sync/channel.h"

namespace qel::command {

// The child as the terminal's job while qel lends it the terminal, seen from the user's shell
// as one job with qel: when a terminal stop signal stops the child (SIGTSTP from Ctrl-Z;
// SIGTTIN or SIGTTOU for using the terminal from the background), qel takes the terminal
// back and stops itself with the same signal, so that the shell regains control; when qel is
// continued, so is the child: with the terminal in the foreground (fg), without it in the
// background (bg). Used on the thread that waits for the child.
class RunJob {
 public:
  // Watches for qel's own continuation (SIGCONT) from now until the object is destroyed. The
  // child leads its own group, whose ID is its Pid.
  static platform::Result<std::unique_ptr<RunJob>> Start(child::Child& c, platform::os::TerminalJob& terminal);

  // Makes waker notified of the job's events; after the child's Start.
  void Watch(const std::shared_ptr<platform::sync::Waker>& waker);

  // Follows one waiting event, a stop of the child or qel's continuation (which may stop qel
  // until it is continued); false when none was waiting.
  bool Follow();

  // When Look is due next: while the child runs in the background. A shell's fg of a job that
  // runs sends it no signal, so only a look at the terminal tells that qel has it again.
  platform::sync::SteadyClock::time_point NextLook() const;

  // Lends the terminal to the child again when qel has it back.
  void Look();

 private:
  RunJob(child::Child& c, platform::os::TerminalJob& terminal, std::shared_ptr<platform::sync::Channel<int>> continues,
         std::unique_ptr<platform::os::SignalNotification> notification);
  void childStopped(int signo);
  void continued();
  bool lend();

  child::Child& child_;
  platform::os::TerminalJob& terminal_;
  std::shared_ptr<platform::sync::Channel<int>> suspensions_;
  std::shared_ptr<platform::sync::Channel<int>> continues_;
  std::unique_ptr<platform::os::SignalNotification> notification_;
  // Stopped by a terminal stop signal and not yet continued by qel.
  bool childStopped_ = false;
};

}  // namespace qel::command
