#pragma once

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "child/child.h"

namespace qel::child::testing {

// The real processes, with every signal sent recorded; Wait can be made to fail.
class RecordingProcesses final : public platform::os::Processes {
 public:
  platform::Result<int> Spawn(const platform::os::SpawnRequest& r) override { return real().Spawn(r); }
  using platform::os::Processes::Wait;
  platform::os::WaitStatus Wait(int pid, platform::os::WaitFor what) override {
    platform::os::WaitStatus status = real().Wait(pid, what);
    if (failWait) return {platform::os::WaitStatus::Kind::Failed, 0, platform::NewError("wait: interrupted")};
    return status;
  }
  platform::Error Kill(int pid, int signo) override {
    {
      std::lock_guard lock(mutex_);
      kills_.emplace_back(pid, signo);
    }
    return real().Kill(pid, signo);
  }
  std::vector<std::pair<int, int>> kills() const {
    std::lock_guard lock(mutex_);
    return kills_;
  }

  bool failWait = false;

 private:
  static platform::os::Processes& real() { return platform::os::SystemProcesses(); }
  mutable std::mutex mutex_;
  std::vector<std::pair<int, int>> kills_;
};

// Collects the supervisor's log lines.
class Logs {
 public:
  LineLogger logger() {
    return [this](std::string_view line) {
      std::lock_guard lock(mutex_);
      lines_.emplace_back(line);
    };
  }
  std::vector<std::string> lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

// A pipe whose read end the test keeps; the write end goes to a child.
struct Pipe {
  int fds[2] = {-1, -1};
  Pipe() { (void)::pipe2(fds, O_CLOEXEC); }
  ~Pipe() {
    closeWrite();
    if (fds[0] >= 0) ::close(fds[0]);
  }
  void closeWrite() {
    if (fds[1] >= 0) ::close(fds[1]);
    fds[1] = -1;
  }
  // One line (without its line end), waiting until the deadline; empty at the deadline.
  std::string readLine(std::chrono::milliseconds within = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + within;
    std::string line;
    char ch = 0;
    while (std::chrono::steady_clock::now() < deadline) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      struct pollfd p {
        fds[0], POLLIN, 0
      };
      if (::poll(&p, 1, static_cast<int>(left.count()) + 1) <= 0) break;
      if (::read(fds[0], &ch, 1) != 1) break;
      if (ch == '\n') return line;
      line += ch;
    }
    return line;
  }
};

// The text of /proc/PID/stat, empty once the process is gone: read with read(2), since a
// stream would throw when the process exits between the open and the read.
inline std::string ProcStatText(const std::string& statFile) {
  std::string text;
  const int fd = ::open(statFile.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return text;
  char buf[1024];
  ssize_t n = 0;
  while ((n = ::read(fd, buf, sizeof buf)) > 0) text.append(buf, static_cast<std::size_t>(n));
  ::close(fd);
  return n < 0 ? std::string() : text;
}

// Whether the process is gone or a zombie (ended, not yet reaped).
inline bool ended(int pid) {
  const std::string text = ProcStatText("/proc/" + std::to_string(pid) + "/stat");
  const auto close = text.rfind(')');
  return close == std::string::npos || close + 2 >= text.size() || text[close + 2] == 'Z';
}

// Waits until the condition holds or the deadline passes; returns whether it holds.
template <class Condition>
bool eventually(Condition condition, std::chrono::milliseconds within = std::chrono::seconds(10)) {
  const auto deadline = std::chrono::steady_clock::now() + within;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace qel::child::testing
