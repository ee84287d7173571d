// Whole-process start-up cost: `qel version`, a gated command that stops at validation with a
// valid cached login (no request), and `curl --version` as the yardstick. Run with
// --benchmark_repetitions=N to get medians.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "sdk/auth/cache.h"

namespace {

// Runs the program with its output discarded and returns its exit status.
int run(const std::vector<std::string>& argv, char** envp) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A HOME holding a cached login that is valid for the next day.
struct LoggedInHome {
  std::string dir;
  std::vector<std::string> env;
  std::vector<char*> envp;

  LoggedInHome() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "qel-bench-XXXXXX").string();
    dir = ::mkdtemp(tmpl.data());
    env = {"HOME=" + dir, "PATH=/usr/local/bin:/usr/bin:/bin"};
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    const auto now = std::chrono::system_clock::now();
    platform::os::MapEnvironment menv({"HOME=" + dir});
    (void)sdk::auth::Write({"h.p.s", "refresh", now + std::chrono::hours(23), now + std::chrono::hours(23)}, menv, now);
  }
  ~LoggedInHome() { std::filesystem::remove_all(dir); }
};

// What the program prints on standard output, for a check before timing.
std::string output(const std::vector<std::string>& argv, char** envp) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  int fds[2];
  if (pipe(fds) != 0) return "";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  std::string out;
  char buf[512];
  ssize_t n;
  while (rc == 0 && (n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
  close(fds[0]);
  if (rc == 0) waitpid(pid, nullptr, 0);
  return out;
}

void measure(benchmark::State& state, const std::vector<std::string>& argv, int wantStatus) {
  LoggedInHome home;
  // The gated command must get past the login gate, or this would time the wrong path.
  if (output(argv, home.envp.data()).starts_with("You are not currently logged in")) {
    state.SkipWithError("the cached login was not accepted");
    return;
  }
  for (auto _ : state) {
    int status = run(argv, home.envp.data());
    if (status != wantStatus) {
      state.SkipWithError(("unexpected exit status " + std::to_string(status)).c_str());
      break;
    }
  }
}

void BM_QelVersion(benchmark::State& state) { measure(state, {QEL_BINARY, "version"}, 0); }
void BM_QelGatedValidationFailure(benchmark::State& state) { measure(state, {QEL_BINARY, "apps"}, 1); }
void BM_CurlVersion(benchmark::State& state) { measure(state, {"curl", "--version"}, 0); }

BENCHMARK(BM_QelVersion)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_QelGatedValidationFailure)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CurlVersion)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
