/*
 * Starts child processes with posix_spawn and turns what the system reports about them into
 * results. For each start, SpawnSetup translates the request into spawn attributes and file
 * actions, and System passes these on with the argument and environment arrays. The pid that Spawn
 * returns is what Wait and Kill then work on.
 */
#include "platform/os/process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include <fmt/format.h>

#include "platform/os/errno_text.h"

namespace platform::os {

namespace {

// Builds the null-terminated array that the spawn calls expect, for arguments (first becomes
// argv[0]) and for the environment (first is null). Program "ls" with "-l" gives "ls", "-l", null.
// The pointers lead into the given strings, which must outlive the array.
std::vector<char*> pointers(const std::string* first, std::span<const std::string> rest) {
  std::vector<char*> out;
  if (first != nullptr) out.push_back(const_cast<char*>(first->c_str()));
  for (const std::string& s : rest) out.push_back(const_cast<char*>(s.c_str()));
  out.push_back(nullptr);
  return out;
}

// Owns the spawn attribute and file action records for one start.
class SpawnSetup {
 public:
  SpawnSetup() {
    posix_spawnattr_init(&attr_);
    posix_spawn_file_actions_init(&actions_);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions_);
    posix_spawnattr_destroy(&attr_);
  }
  // A copy would make two destructors destroy the same records.
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  // Returns 0 or an error number. Meant for one call per object, because file actions add up.
  int prepare(const SpawnRequest& r) {
    short flags = POSIX_SPAWN_SETSIGMASK;
    // A new session takes precedence: its leader already leads a new process group, and setting
    // the group of a session leader fails.
    if (r.newSession) {
      flags |= POSIX_SPAWN_SETSID;
    } else if (r.newProcessGroup) {
      flags |= POSIX_SPAWN_SETPGROUP;
      // Group 0 stands for a group numbered after the child's own pid.
      posix_spawnattr_setpgroup(&attr_, 0);
    }
    // The child starts with no signal blocked, whatever the calling thread blocks.
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr_, &none);
    posix_spawnattr_setflags(&attr_, flags);
    const int fds[3] = {r.stdinFd, r.stdoutFd, r.stderrFd};
    // A negative descriptor means /dev/null. Otherwise the child gets a duplicate, which does not
    // inherit the close-on-exec flag of the caller's descriptor.
    for (int target = 0; target < 3; ++target) {
      const int rc = fds[target] < 0 ? posix_spawn_file_actions_addopen(&actions_, target, "/dev/null",
                                                                        target == 0 ? O_RDONLY : O_WRONLY, 0)
                                     : posix_spawn_file_actions_adddup2(&actions_, fds[target], target);
      if (rc != 0) return rc;
    }
    // Needs a group of the child's own within the caller's session; in a new session the terminal
    // would not be its controlling one and could not be handed over.
    if (r.foregroundTerminal >= 0 && r.newProcessGroup && !r.newSession) {
      // Done in the child before the program runs, so that it never reads the terminal from
      // the background (which would stop it with SIGTTIN).
      if (int rc = posix_spawn_file_actions_addtcsetpgrp_np(&actions_, r.foregroundTerminal)) return rc;
    }
    return 0;
  }

  const posix_spawnattr_t* attr() const { return &attr_; }
  const posix_spawn_file_actions_t* actions() const { return &actions_; }

 private:
  posix_spawnattr_t attr_;
  posix_spawn_file_actions_t actions_;
};

class System final : public Processes {
 public:
  Result<int> Spawn(const SpawnRequest& r) override {
    SpawnSetup setup;
    if (int rc = setup.prepare(r)) return Fail(spawnError(r.program, rc));
    std::vector<char*> argv = pointers(&r.program, r.args);
    std::vector<char*> envp = pointers(nullptr, r.env);
    pid_t pid = 0;
    // A bare name is searched for along the PATH of this process, not the one in r.env; a name
    // with a slash is used as it is.
    const bool bare = r.program.find('/') == std::string::npos;
    const int rc =
        bare ? ::posix_spawnp(&pid, r.program.c_str(), setup.actions(), setup.attr(), argv.data(), envp.data())
             : ::posix_spawn(&pid, r.program.c_str(), setup.actions(), setup.attr(), argv.data(), envp.data());
    if (rc == ENOENT && bare)
      return Fail(NewError(fmt::format("\"{}\": executable file not found in $PATH", r.program)));
    if (rc != 0) return Fail(spawnError(r.program, rc));
    return static_cast<int>(pid);
  }

  WaitStatus Wait(int pid, WaitFor what) override {
    // Without WUNTRACED a stopped child is not reported and the wait goes on until it ends.
    const int options = what == WaitFor::EndOrStop ? WUNTRACED : 0;
    int status = 0;
    pid_t got = -1;
    // A signal handled by this process can interrupt waitpid, which is no news of the child, so
    // the call is repeated.
    do {
      got = ::waitpid(pid, &status, options);
    } while (got < 0 && errno == EINTR);
    if (got < 0) return {WaitStatus::Kind::Failed, 0, NewError(fmt::format("wait: {}", ErrnoText(errno)))};
    // The number's meaning depends on the kind: exit(3) gives Exited with 3, a death by SIGKILL
    // gives Signaled with 9.
    if (WIFEXITED(status)) return {WaitStatus::Kind::Exited, WEXITSTATUS(status), {}};
    if (WIFSIGNALED(status)) return {WaitStatus::Kind::Signaled, WTERMSIG(status), {}};
    if (WIFSTOPPED(status)) return {WaitStatus::Kind::Stopped, WSTOPSIG(status), {}};
    return {WaitStatus::Kind::Failed, 0, NewError("wait: unexpected status")};
  }

  Error Kill(int pid, int signo) override {
    // The pid goes to kill unchanged, so a value below -1 signals a whole process group: -50
    // reaches group 50.
    if (::kill(pid, signo) != 0) return NewError(fmt::format("kill: {}", ErrnoText(errno)));
    return {};
  }

 private:
  static Error spawnError(const std::string& program, int code) {
    return NewError(fmt::format("\"{}\": {}", program, ErrnoText(code)));
  }
};

}  // namespace

Processes& SystemProcesses() {
  static System system;
  return system;
}

}  // namespace platform::os
