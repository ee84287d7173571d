#include "platform/os/terminal_job.h"

#include <pthread.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <optional>

namespace platform::os {

namespace {

// A process that is not in the terminal's foreground group and changes the terminal gets
// SIGTTOU, which would stop it: blocked for the life of the object, the change goes through.
class TtouBlocked {
 public:
  TtouBlocked() {
    sigset_t ttou;
    sigemptyset(&ttou);
    sigaddset(&ttou, SIGTTOU);
    pthread_sigmask(SIG_BLOCK, &ttou, &previous_);
  }
  ~TtouBlocked() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
  TtouBlocked(const TtouBlocked&) = delete;
  TtouBlocked& operator=(const TtouBlocked&) = delete;

 private:
  sigset_t previous_;
};

}  // namespace

struct TerminalJob::Saved {
  pid_t group;
  struct termios mode;
  // The mode the job left the terminal in when it was last reclaimed.
  std::optional<struct termios> jobMode;
};

std::unique_ptr<TerminalJob> TerminalJob::IfForeground(int fd) {
  if (::isatty(fd) != 1) return nullptr;
  const pid_t own = ::getpgrp();
  if (::tcgetpgrp(fd) != own) return nullptr;
  auto saved = std::make_unique<Saved>();
  saved->group = own;
  if (::tcgetattr(fd, &saved->mode) != 0) return nullptr;
  return std::unique_ptr<TerminalJob>(new TerminalJob(fd, std::move(saved)));
}

TerminalJob::TerminalJob(int fd, std::unique_ptr<Saved> saved) : fd_(fd), saved_(std::move(saved)) {}

TerminalJob::~TerminalJob() { Reclaim(); }

void TerminalJob::Reclaim() {
  if (!lent_) return;
  lent_ = false;
  // This process is in the background until the terminal is back.
  TtouBlocked blocked;
  struct termios jobMode {};
  if (::tcgetattr(fd_, &jobMode) == 0) saved_->jobMode = jobMode;
  ::tcsetpgrp(fd_, saved_->group);
  ::tcsetattr(fd_, TCSADRAIN, &saved_->mode);
}

bool TerminalJob::Lend(int group) {
  if (lent_) return true;
  // Continued in the background (bg): the terminal is the caller's, not ours to lend.
  if (::tcgetpgrp(fd_) != saved_->group) return false;
  TtouBlocked blocked;
  if (saved_->jobMode) ::tcsetattr(fd_, TCSADRAIN, &*saved_->jobMode);
  if (::tcsetpgrp(fd_, group) != 0) {
    // The group is gone (the job ended meanwhile): the terminal stays ours, in our mode.
    ::tcsetattr(fd_, TCSADRAIN, &saved_->mode);
    return false;
  }
  lent_ = true;
  return true;
}

void TerminalJob::Suspend(int signo) {
  Reclaim();
  // Sent to this thread, whose default action stops the whole process before raise returns.
  ::raise(signo);
}

}  // namespace platform::os
