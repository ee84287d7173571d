/*
 * Runs a program on a pseudo-terminal and lets a test drive it from the master side. The
 * constructor opens the terminal pair and forks; WaitFor and Wait both read through pump, which
 * adds to output_, so text read by one is kept for the other. Output is read only during those
 * calls. Once Wait has reaped the program, its stored status tells the destructor that nothing is
 * left to kill.
 */
#include "support/pty_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace qel::testing {

namespace {

std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> out;
  for (std::string& t : texts) out.push_back(t.data());
  out.push_back(nullptr);
  return out;
}

}  // namespace

PtySession::PtySession(const std::string& binary, const std::vector<std::string>& args,
                       const std::vector<std::string>& env, const std::string& workDir, PtyOptions options) {
  winsize size{.ws_row = options.rows, .ws_col = options.cols, .ws_xpixel = 0, .ws_ypixel = 0};
  termios raw{};
  cfmakeraw(&raw);
  if (openpty(&master_, &slave_, nullptr, options.raw ? &raw : nullptr, &size) != 0) {
    ADD_FAILURE() << "openpty failed";
    return;
  }
  // Taken before the fork, so the program cannot have changed the mode yet; ModeRestored compares
  // against this copy.
  tcgetattr(slave_, &initial_);
  std::vector<std::string> argv{binary};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<std::string> envp = env;
  auto argPtrs = pointers(argv);
  auto envPtrs = pointers(envp);
  pid_ = fork();
  if (pid_ == 0) {
    // Only a session leader without a controlling terminal can acquire one with TIOCSCTTY, so
    // setsid comes first. The terminal can then turn a typed Ctrl-C into SIGINT for the program,
    // unless it is in raw mode.
    setsid();
    ioctl(slave_, TIOCSCTTY, 0);
    dup2(slave_, 0);
    dup2(slave_, 1);
    dup2(slave_, 2);
    close(master_);
    close(slave_);
    if (!workDir.empty() && chdir(workDir.c_str()) != 0) _exit(126);
    execve(argPtrs[0], argPtrs.data(), envPtrs.data());
    _exit(127);
  }
  // The pidfd becomes readable when the program ends, so Wait can poll it together with the
  // output. slave_ stays open in the parent, so mode() still works after the exit.
  pidfd_ = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
  if (pidfd_ < 0) ADD_FAILURE() << "pidfd_open failed";
}

PtySession::~PtySession() {
  // A negative status_ means the child was not reaped. After reaping, the pid could belong to
  // another process and must not be signalled.
  if (pid_ > 0 && status_ < 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  for (int fd : {master_, slave_, pidfd_}) {
    if (fd >= 0) close(fd);
  }
}

// Does one poll and at most one read of up to 4096 bytes. A time already past becomes a zero
// timeout, so waiting output is still taken without blocking.
bool PtySession::pump(std::chrono::steady_clock::time_point until) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
  if (left.count() < 0) left = std::chrono::milliseconds(0);
  pollfd fds{.fd = master_, .events = POLLIN, .revents = 0};
  if (poll(&fds, 1, static_cast<int>(left.count())) <= 0) return false;
  char buf[4096];
  ssize_t n = read(master_, buf, sizeof buf);
  if (n <= 0) return false;
  output_.append(buf, static_cast<size_t>(n));
  return true;
}

bool PtySession::WaitFor(std::string_view text, std::chrono::milliseconds deadline) {
  const auto until = std::chrono::steady_clock::now() + deadline;
  for (;;) {
    // Searching all unmatched output finds text split across two reads. With "abab", a first
    // search for "ab" sets matched_ to 2, and a second matches at 2 and sets it to 4.
    size_t at = output_.find(text, matched_);
    if (at != std::string::npos) {
      matched_ = at + text.size();
      return true;
    }
    if (!pump(until)) return false;
  }
}

void PtySession::Send(std::string_view keys) {
  if (write(master_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) ADD_FAILURE() << "short write";
}

void PtySession::Signal(int sig) { kill(pid_, sig); }

int PtySession::Wait(std::chrono::milliseconds deadline) {
  if (status_ >= 0) return status_;
  const auto until = std::chrono::steady_clock::now() + deadline;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() < 0) return -1;
    pollfd fds[2] = {{.fd = master_, .events = POLLIN, .revents = 0}, {.fd = pidfd_, .events = POLLIN, .revents = 0}};
    // At the deadline status_ stays -1 and the program keeps running, so Wait may be called again.
    if (poll(fds, 2, static_cast<int>(left.count())) <= 0) return -1;
    // Reading while waiting keeps the program from blocking on a full terminal buffer and so never
    // ending.
    if (fds[0].revents & POLLIN) pump(until);
    if (fds[1].revents & POLLIN) break;
  }
  int raw = 0;
  waitpid(pid_, &raw, 0);
  // What the program wrote just before it ended.
  while (pump(std::chrono::steady_clock::now())) {
  }
  status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  return status_;
}

termios PtySession::mode() const {
  termios t{};
  tcgetattr(slave_, &t);
  return t;
}

// Compares the four flag words only; control characters and line speeds are not checked.
bool PtySession::ModeRestored() const {
  termios now = mode();
  return now.c_iflag == initial_.c_iflag && now.c_oflag == initial_.c_oflag && now.c_lflag == initial_.c_lflag &&
         now.c_cflag == initial_.c_cflag;
}

ProcessResult RunOnTerminal(const std::string& binary, const std::vector<std::string>& args,
                            const std::vector<std::string>& env, const std::string& workDir) {
  PtySession session(binary, args, env, workDir, {.rows = 24, .cols = 200, .raw = true});
  ProcessResult result;
  result.status = session.Wait(std::chrono::seconds(60));
  // After a timeout the program is still running; session's destructor kills it on return.
  result.timedOut = result.status < 0;
  result.out = session.output();
  return result;
}

}  // namespace qel::testing
