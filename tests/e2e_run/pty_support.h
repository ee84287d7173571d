#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "child/child_support.h"

namespace qel::testing {

// A program run as the session leader of a new pseudo-terminal, as a terminal emulator runs a
// user's shell; the test reads what the terminal shows and types at it. Killed at the end.
class PtyProcess {
 public:
  PtyProcess() = default;
  PtyProcess(const PtyProcess&) = delete;
  PtyProcess& operator=(const PtyProcess&) = delete;
  ~PtyProcess() {
    if (pid_ > 0) {
      // What a failed test left in the session (a stopped job, say) would outlive the leader.
      killSession();
      ::waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) ::close(master_);
  }

  // Starts argv with exactly env; the descriptors in inherit stay open in it (the others the
  // test opens are closed on exec).
  void Start(std::vector<std::string> argv, std::vector<std::string> env, const std::vector<int>& inherit = {}) {
    std::vector<char*> args, envp;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_ = ::forkpty(&master_, nullptr, nullptr, nullptr);
    ASSERT_GE(pid_, 0);
    if (pid_ == 0) {
      for (int fd : inherit) ::fcntl(fd, F_SETFD, 0);
      ::execve(args[0], args.data(), envp.data());
      ::_exit(126);
    }
  }

  pid_t pid() const { return pid_; }
  const std::string& seen() const { return seen_; }

  // Reads the terminal until what it has shown satisfies done (true) or the deadline passes.
  bool ExpectThat(const std::function<bool(const std::string&)>& done,
                  std::chrono::milliseconds within = std::chrono::seconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + within;
    while (!done(seen_)) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      struct pollfd p {
        master_, POLLIN, 0
      };
      if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
      char buf[512];
      const ssize_t n = ::read(master_, buf, sizeof buf);
      if (n <= 0) return done(seen_);
      seen_.append(buf, static_cast<std::size_t>(n));
    }
    return true;
  }

  bool Expect(const std::string& text, std::chrono::milliseconds within = std::chrono::seconds(20)) {
    return ExpectThat([&](const std::string& s) { return s.find(text) != std::string::npos; }, within);
  }

  // The rest of the first line shown that starts with prefix, once its line end is there.
  std::optional<std::string> LineAfter(const std::string& prefix) {
    std::optional<std::string> rest;
    (void)ExpectThat([&](const std::string& s) {
      const auto at = s.find(prefix);
      const auto end = at == std::string::npos ? at : s.find("\r\n", at);
      if (end != std::string::npos) rest = s.substr(at + prefix.size(), end - at - prefix.size());
      return rest.has_value();
    });
    return rest;
  }

  void Type(const std::string& keys) {
    ASSERT_EQ(::write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }

  // Waits for the program's end; its wait status, none when waiting failed.
  std::optional<int> Wait() {
    int status = 0;
    const pid_t got = ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return got > 0 ? std::optional<int>(status) : std::nullopt;
  }

 private:
  void killSession() const {
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
      const std::string name = entry.path().filename();
      if (name.find_first_not_of("0123456789") != std::string::npos) continue;
      const std::string text = child::testing::ProcStatText(entry.path() / "stat");
      const auto close = text.rfind(')');
      if (close == std::string::npos) continue;
      std::istringstream fields(text.substr(close + 2));
      char state = 0;
      int parent = 0, group = 0, session = 0;
      if (fields >> state >> parent >> group >> session && session == pid_) ::kill(std::stoi(name), SIGKILL);
    }
  }

  pid_t pid_ = -1;
  int master_ = -1;
  std::string seen_;
};

}  // namespace qel::testing
