#pragma once

#include <memory>

namespace platform::os {

// A terminal lent to a child's process group, as a shell does for a job: the group becomes the
// terminal's foreground group, so it reads the terminal and gets the keyboard's signals
// (Ctrl-C, Ctrl-Z) directly. Destroying the object gives the terminal back to this process's
// group with the mode it had when it was lent, on every way out of the scope that holds it.
//
// The first lending is the spawn's (SpawnRequest::foregroundTerminal), so a new object counts
// the terminal as lent. Not safe for concurrent use.
class TerminalJob {
 public:
  // The lending of fd, when fd is a terminal whose foreground group is this process's own;
  // else null (not a terminal, or this process runs in the background).
  static std::unique_ptr<TerminalJob> IfForeground(int fd);

  ~TerminalJob();
  TerminalJob(const TerminalJob&) = delete;
  TerminalJob& operator=(const TerminalJob&) = delete;

  int fd() const { return fd_; }
  bool lent() const { return lent_; }

  // Gives the terminal back to this process's group with the mode it had when it was lent,
  // keeping the mode the job left it in for the next Lend. Nothing when it is not lent.
  void Reclaim();

  // Lends the terminal to group again, in the mode the job left it in, when this process's
  // group has it (it was continued in the foreground); true when the terminal is lent after
  // the call. Nothing when it is lent already or this process runs in the background.
  bool Lend(int group);

  // Reclaims the terminal and stops this process with signo, as the job was stopped, so that
  // whoever started this process sees it stopped and may take the terminal; returns once this
  // process is continued, or at once when the stop does not take effect (signo is ignored, or
  // this process's group is orphaned and nothing could continue it).
  void Suspend(int signo);

 private:
  struct Saved;
  TerminalJob(int fd, std::unique_ptr<Saved> saved);

  int fd_;
  std::unique_ptr<Saved> saved_;
  bool lent_ = true;
};

}  // namespace platform::os
