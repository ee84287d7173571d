/*
 * Runs a program on a pseudo-terminal of its own and collects what it prints, for behaviour that
 * depends on the output being a terminal. The parent reads until the child's side closes or 60
 * seconds have passed, then reaps the child and turns its end into an exit status.
 */
#include "e2e_commands/pty.h"

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>

namespace qel::testing {

namespace {

// The pointers lead into the strings themselves, so the vector must outlive them and stay
// unchanged. The closing null pointer is what execve requires.
std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> out;
  for (std::string& t : texts) out.push_back(t.data());
  out.push_back(nullptr);
  return out;
}

}  // namespace

ProcessResult RunOnTerminal(const std::string& binary, const std::vector<std::string>& args,
                            const std::vector<std::string>& env, const std::string& workDir) {
  std::vector<std::string> argvText{binary};
  argvText.insert(argvText.end(), args.begin(), args.end());
  std::vector<std::string> envText = env;
  std::vector<char*> argv = pointers(argvText);
  std::vector<char*> envp = pointers(envText);

  termios raw{};
  // Raw mode turns off output processing, so "\n" arrives as written and not as "\r\n".
  cfmakeraw(&raw);
  winsize size{.ws_row = 24, .ws_col = 200, .ws_xpixel = 0, .ws_ypixel = 0};
  int master = -1;
  ProcessResult result;
  // Everything the child needs is prepared before the fork: this process has threads, so the
  // child only changes directory and executes.
  const pid_t pid = forkpty(&master, nullptr, &raw, &size);
  if (pid < 0) return result;
  if (pid == 0) {
    // _exit skips the exit handlers and buffered output inherited from the parent.
    if (!workDir.empty() && chdir(workDir.c_str()) != 0) _exit(126);
    execve(binary.c_str(), argv.data(), envp.data());
    _exit(127);
  }

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  char buffer[4096];
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd p{.fd = master, .events = POLLIN, .revents = 0};
    // Waiting in steps of 100 ms lets the loop check the deadline even when the child prints
    // nothing.
    if (poll(&p, 1, 100) <= 0) continue;
    const ssize_t n = read(master, buffer, sizeof buffer);
    // Linux reports EIO once the child has closed its side of the terminal.
    if (n <= 0 && !(n < 0 && errno == EINTR)) break;
    if (n > 0) result.out.append(buffer, static_cast<std::size_t>(n));
  }
  result.timedOut = std::chrono::steady_clock::now() >= deadline;
  if (result.timedOut) kill(pid, SIGKILL);
  close(master);
  int status = 0;
  waitpid(pid, &status, 0);
  // A child ended by a signal gets 128 plus its number, so the SIGKILL above gives 137.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

}  // namespace qel::testing
