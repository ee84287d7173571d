#pragma once

// Loopback endpoints that misbehave below HTTP: one that reads a request and closes the
// connection without a word, one that accepts and never answers, and a port that refuses.

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qel::testing {

// A socket bound to a loopback port; listening only when asked. A bound socket that does not
// listen refuses connections, and no other test can take its port while it is held.
class BoundPort {
 public:
  BoundPort() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
  }
  ~BoundPort() { ::close(fd_); }
  BoundPort(const BoundPort&) = delete;
  BoundPort& operator=(const BoundPort&) = delete;
  int fd() const { return fd_; }
  int port() const { return port_; }
  std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }

 private:
  int fd_ = -1;
  int port_ = 0;
};

// Accepts connections until destruction. Close: each connection is closed once the client's
// first bytes have arrived. Stall: connections are held open and never answered.
class RawServer {
 public:
  enum class Mode { Close, Stall };
  explicit RawServer(Mode mode) : mode_(mode) {
    ::listen(port_.fd(), 64);
    thread_ = std::thread([this] { serve(); });
  }
  ~RawServer() {
    stop_ = true;
    thread_.join();
    std::lock_guard lock(mu_);
    for (int fd : held_) ::close(fd);
  }
  RawServer(const RawServer&) = delete;
  RawServer& operator=(const RawServer&) = delete;
  std::string Address() const { return port_.Address(); }

 private:
  void serve() {
    while (!stop_) {
      pollfd p{port_.fd(), POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      int fd = ::accept4(port_.fd(), nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      if (mode_ == Mode::Stall) {
        std::lock_guard lock(mu_);
        held_.push_back(fd);
        continue;
      }
      // Detached: a client that sends nothing must not hold up the next one. What arrives
      // first (a request, or a TLS greeting) is read, and nothing is said back.
      std::thread([fd] {
        char buf[4096];
        pollfd q{fd, POLLIN, 0};
        if (::poll(&q, 1, 5000) > 0) (void)::read(fd, buf, sizeof buf);
        ::close(fd);
      }).detach();
    }
  }

  Mode mode_;
  BoundPort port_;
  std::atomic<bool> stop_{false};
  std::mutex mu_;
  std::vector<int> held_;
  std::thread thread_;
};

}  // namespace qel::testing
