// The job control of an interactive shell, reduced to what a test of a job needs: started as
// the session leader of a pseudo-terminal, it runs a program as a job in a process group of its
// own with the terminal, and reports on one descriptor what becomes of the job:
//   "stopped SIGNO terminal=job|shell|other mode=kept|changed"  (who has the terminal when it
//                                                               stops, and whether its mode is
//                                                               the shell's)
//   "exited CODE" or "signaled SIGNO"                            (then it ends)
// While the job is not in the foreground it takes command lines from another descriptor: "fg"
// gives the job the terminal and continues it when it is stopped (a running job gets no
// SIGCONT, as from a shell's fg); "bg" continues a stopped job without the terminal.
//
//   qel_job_shell REPORT_FD COMMAND_FD PROGRAM [ARGUMENT...]
#include <fcntl.h>
#include <poll.h>
#include <sys/signalfd.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int reportFd = -1;
int commandFd = -1;

void report(const std::string& line) {
  const std::string text = line + "\n";
  if (::write(reportFd, text.data(), text.size()) < 0) std::_Exit(2);
}

// One command line; at the end of the commands the descriptor is dropped.
std::string nextCommand() {
  std::string line;
  char ch = 0;
  ssize_t n = 0;
  while ((n = ::read(commandFd, &ch, 1)) == 1 && ch != '\n') line += ch;
  if (n != 1) commandFd = -1;
  return line;
}

bool sameMode(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

std::string holder(pid_t job) {
  const pid_t group = ::tcgetpgrp(0);
  if (group == job) return "job";
  return group == ::getpgrp() ? "shell" : "other";
}

pid_t startJob(char** argv) {
  const pid_t job = ::fork();
  if (job == 0) {
    ::setpgid(0, 0);
    ::tcsetpgrp(0, ::getpid());
    for (int s : {SIGTSTP, SIGTTIN, SIGTTOU}) std::signal(s, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execvp(argv[0], argv);
    std::_Exit(127);
  }
  // Both sides, so that neither depends on which runs first.
  ::setpgid(job, job);
  ::tcsetpgrp(0, job);
  return job;
}

class Shell {
 public:
  explicit Shell(pid_t job) : job_(job) { ::tcgetattr(0, &own_); }

  // Follows what waiting reports; true when the job has ended.
  bool waited() {
    int status = 0;
    while (::waitpid(job_, &status, WUNTRACED | WNOHANG) > 0) {
      if (WIFEXITED(status)) return ended("exited " + std::to_string(WEXITSTATUS(status)));
      if (WIFSIGNALED(status)) return ended("signaled " + std::to_string(WTERMSIG(status)));
      termios now{};
      ::tcgetattr(0, &now);
      report("stopped " + std::to_string(WSTOPSIG(status)) + " terminal=" + holder(job_) +
             " mode=" + (sameMode(now, own_) ? "kept" : "changed"));
      stopped_ = true;
      foreground_ = false;
      ::tcsetpgrp(0, ::getpgrp());
    }
    return false;
  }

  void command(const std::string& line) {
    if (line == "fg") {
      ::tcsetpgrp(0, job_);
      foreground_ = true;
    } else if (line != "bg") {
      return;
    }
    if (stopped_) ::kill(-job_, SIGCONT);
    stopped_ = false;
  }

  bool foreground() const { return foreground_; }

 private:
  static bool ended(const std::string& line) {
    report(line);
    return true;
  }

  pid_t job_;
  termios own_{};
  bool stopped_ = false;
  bool foreground_ = true;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return 2;
  reportFd = std::atoi(argv[1]);
  commandFd = std::atoi(argv[2]);
  ::fcntl(reportFd, F_SETFD, FD_CLOEXEC);
  ::fcntl(commandFd, F_SETFD, FD_CLOEXEC);
  // As an interactive shell: the terminal's signals are for its jobs, and it changes the
  // terminal while it is not in the foreground.
  for (int s : {SIGTSTP, SIGTTIN, SIGTTOU}) std::signal(s, SIG_IGN);
  sigset_t chld;
  sigemptyset(&chld);
  sigaddset(&chld, SIGCHLD);
  ::sigprocmask(SIG_BLOCK, &chld, nullptr);
  const int children = ::signalfd(-1, &chld, SFD_CLOEXEC);
  Shell shell(startJob(argv + 3));
  while (true) {
    struct pollfd fds[2] = {{children, POLLIN, 0}, {commandFd, POLLIN, 0}};  // a negative one is left out
    if (::poll(fds, shell.foreground() ? 1 : 2, -1) < 0) return 2;
    if (fds[0].revents != 0) {
      signalfd_siginfo info{};
      if (::read(children, &info, sizeof info) < 0) return 2;
    }
    // Also after a command, since a child's stop may have come with it.
    if (shell.waited()) return 0;
    if (!shell.foreground() && fds[1].revents != 0) shell.command(nextCommand());
  }
}
