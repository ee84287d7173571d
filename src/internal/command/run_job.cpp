#include "internal/command/run_job.h"

#include <csignal>

namespace qel::command {

using platform::sync::Channel;
using platform::sync::SteadyClock;

namespace {

// How often a child running in the background looks whether qel has the terminal again.
constexpr auto kLookInterval = std::chrono::milliseconds(100);

bool isTerminalStop(int signo) { return signo == SIGTSTP || signo == SIGTTIN || signo == SIGTTOU; }

}  // namespace

platform::Result<std::unique_ptr<RunJob>> RunJob::Start(child::Child& c, platform::os::TerminalJob& terminal) {
  auto continues = std::make_shared<Channel<int>>(1);
  auto notification = platform::os::SignalNotification::Start(continues, {SIGCONT});
  if (!notification) return platform::Fail(notification.error());
  return std::unique_ptr<RunJob>(new RunJob(c, terminal, std::move(continues), std::move(*notification)));
}

RunJob::RunJob(child::Child& c, platform::os::TerminalJob& terminal, std::shared_ptr<Channel<int>> continues,
               std::unique_ptr<platform::os::SignalNotification> notification)
    : child_(c), terminal_(terminal), continues_(std::move(continues)), notification_(std::move(notification)) {}

void RunJob::Watch(const std::shared_ptr<platform::sync::Waker>& waker) {
  suspensions_ = child_.SuspendCh();
  if (suspensions_) suspensions_->Watch(waker);
  continues_->Watch(waker);
}

bool RunJob::Follow() {
  if (auto signo = suspensions_ ? suspensions_->TryReceive() : std::nullopt) {
    childStopped(*signo);
    return true;
  }
  if (!continues_->TryReceive()) return false;
  continued();
  return true;
}

SteadyClock::time_point RunJob::NextLook() const {
  return terminal_.lent() ? SteadyClock::time_point::max() : SteadyClock::now() + kLookInterval;
}

void RunJob::Look() { (void)lend(); }

bool RunJob::lend() {
  const std::optional<int> group = child_.Pid();
  return group && terminal_.Lend(*group);
}

void RunJob::childStopped(int signo) {
  // Any other stop (SIGSTOP from elsewhere) is for whoever sent it to undo.
  if (!isTerminalStop(signo)) return;
  childStopped_ = true;
  // A child that used the terminal from the background while qel has it again (fg after bg)
  // only lacked the terminal; anything else stops qel too, until it is continued.
  if (terminal_.lent() || signo == SIGTSTP || !lend()) terminal_.Suspend(signo);
  continued();
}

void RunJob::continued() {
  // In the background the terminal stays the shell's, and the child runs without it.
  (void)lend();
  if (!childStopped_) return;
  childStopped_ = false;
  (void)child_.Continue();
}

}  // namespace qel::command
