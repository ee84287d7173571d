/*
 * Starts a web browser as a detached child and finds programs along a search path. Open settles
 * which names to try, and spawnDetached resolves each through LookPath with the PATH of the given
 * Environment, not that of this process, before spawning it. Failures of the fallback programs are
 * gathered and reported together if none starts.
 */
#include "platform/os/browser.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <vector>

#include <fmt/format.h>

#include "platform/os/errno_text.h"
#include "platform/strings.h"

namespace platform::os {

namespace {

constexpr std::array<const char*, 3> kFallbacks{"xdg-open", "x-www-browser", "www-browser"};

bool isExecutableFile(const std::string& path) {
  // Directories can carry the execute bit too, hence the test for a regular file; stat follows
  // symbolic links, so a link to a program passes.
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// Starts program detached with url as its argument.
Error spawnDetached(const std::string& program, const std::string& url, const Environment& env) {
  auto path = LookPath(program, env.Get("PATH"));
  if (!path) return path.error();

  std::vector<std::string> entries = env.Entries();
  std::vector<char*> envp;
  // These pointers lead into entries, which must stay unchanged until posix_spawn has returned.
  for (auto& e : entries) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string arg0 = program;
  std::string arg1 = url;
  std::array<char*, 3> argv{arg0.data(), arg1.data(), nullptr};

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attr);
  for (int fd = 0; fd <= 2; ++fd) {
    posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
  }
  sigset_t none;
  sigset_t defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  // Ignored signals stay ignored across exec, so both are set back to their default action for the
  // browser, whatever this process does with them.
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGTERM);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  pid_t pid = 0;
  const int rc = ::posix_spawn(&pid, path->c_str(), &actions, &attr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  // posix_spawn returns the error number instead of setting errno, so rc is what gets translated.
  if (rc != 0) return NewError(fmt::format("exec {}: {}", Quote(*path), ErrnoText(rc)));
  return {};
}

}  // namespace

Result<std::string> LookPath(const std::string& program, const std::string& path) {
  if (program.find('/') != std::string::npos) {
    if (isExecutableFile(program)) return program;
    return Fail(NewError(fmt::format("exec: {}: not an executable file", Quote(program))));
  }
  for (const std::string& dir : Split(path, ":")) {
    std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + program;
    if (isExecutableFile(candidate)) return candidate;
  }
  return Fail(NewError(fmt::format("exec: {}: executable file not found in $PATH", Quote(program))));
}

Error SystemBrowser::Open(const std::string& url) {
  // A set BROWSER is final: if it fails to start, its error is returned and no fallback is tried.
  // The whole value counts as one program name.
  if (auto browser = env_.Lookup("BROWSER"); browser && !browser->empty()) {
    return spawnDetached(*browser, url, env_);
  }
  std::vector<std::string> failures;
  for (const char* candidate : kFallbacks) {
    Error err = spawnDetached(candidate, url, env_);
    // Success means that the program was started, not that it showed the page.
    if (!err) return {};
    failures.push_back(err.Text());
  }
  return NewError("no browser could be started: " + Join(failures, "; "));
}

}  // namespace platform::os
