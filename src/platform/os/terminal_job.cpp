#include "platform/os/terminal_job.h"

#include <pthread.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>

namespace platform::os {

struct TerminalJob::Saved {
  pid_t group;
  struct termios mode;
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

TerminalJob::~TerminalJob() {
  // This process is in the background until the terminal is back, and a background group that
  // changes the terminal gets SIGTTOU, which would stop it: block that signal meanwhile.
  sigset_t ttou, previous;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  pthread_sigmask(SIG_BLOCK, &ttou, &previous);
  ::tcsetpgrp(fd_, saved_->group);
  ::tcsetattr(fd_, TCSADRAIN, &saved_->mode);
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

}  // namespace platform::os
