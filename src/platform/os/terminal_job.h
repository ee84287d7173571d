#pragma once

#include <memory>

namespace platform::os {

// A terminal lent to a child's process group, as a shell does for a job: the group becomes the
// terminal's foreground group, so it reads the terminal and gets the keyboard's signals
// (Ctrl-C) directly. Destroying the object gives the terminal back to this process's group
// with the mode it had when it was lent, on every way out of the scope that holds it.
class TerminalJob {
 public:
  // The lending of fd, when fd is a terminal whose foreground group is this process's own;
  // else null (not a terminal, or this process runs in the background).
  static std::unique_ptr<TerminalJob> IfForeground(int fd);

  ~TerminalJob();
  TerminalJob(const TerminalJob&) = delete;
  TerminalJob& operator=(const TerminalJob&) = delete;

  int fd() const { return fd_; }

 private:
  struct Saved;
  TerminalJob(int fd, std::unique_ptr<Saved> saved);

  int fd_;
  std::unique_ptr<Saved> saved_;
};

}  // namespace platform::os
