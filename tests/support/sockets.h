#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

namespace qel::authtest {

// A TCP socket bound (and listening) on host:port; port 0 picks a free one. Closed at scope end.
class ListeningSocket {
 public:
  explicit ListeningSocket(const std::string& host = "127.0.0.1", std::uint16_t port = 0) {
    const bool v6 = host.find(':') != std::string::npos;
    fd_ = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Connections that ended a moment ago on this port (TIME_WAIT) must not keep it from us.
    int yes = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if (v6) {
      sockaddr_in6 sa{};
      sa.sin6_family = AF_INET6;
      sa.sin6_port = htons(port);
      ::inet_pton(AF_INET6, host.c_str(), &sa.sin6_addr);
      ok_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0;
    } else {
      sockaddr_in sa{};
      sa.sin_family = AF_INET;
      sa.sin_port = htons(port);
      ::inet_pton(AF_INET, host.c_str(), &sa.sin_addr);
      ok_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0;
    }
    ok_ = ok_ && ::listen(fd_, 4) == 0;
    sockaddr_storage got{};
    socklen_t len = sizeof got;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&got), &len);
    port_ =
        ntohs(v6 ? reinterpret_cast<sockaddr_in6*>(&got)->sin6_port : reinterpret_cast<sockaddr_in*>(&got)->sin_port);
  }
  ~ListeningSocket() { Close(); }
  ListeningSocket(const ListeningSocket&) = delete;
  ListeningSocket& operator=(const ListeningSocket&) = delete;

  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  bool ok() const { return ok_; }
  std::uint16_t port() const { return port_; }

 private:
  int fd_ = -1;
  bool ok_ = false;
  std::uint16_t port_ = 0;
};

// A port that was free a moment ago on 127.0.0.1.
inline std::uint16_t FreePort() {
  ListeningSocket s;
  return s.port();
}

// Connects to host:port; returns the socket, or -1 when the connection is refused.
inline int Connect(const std::string& host, std::uint16_t port) {
  const bool v6 = host.find(':') != std::string::npos;
  int fd = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int rc = -1;
  if (v6) {
    sockaddr_in6 sa{};
    sa.sin6_family = AF_INET6;
    sa.sin6_port = htons(port);
    ::inet_pton(AF_INET6, host.c_str(), &sa.sin6_addr);
    rc = ::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
  } else {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    ::inet_pton(AF_INET, host.c_str(), &sa.sin_addr);
    rc = ::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
  }
  if (rc != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// A client that opens a connection and sends a request one byte per interval, for ever, until
// the server closes the connection (or the object is destroyed).
class Trickler {
 public:
  Trickler(const std::string& host, std::uint16_t port, int intervalMs = 50)
      : fd_(Connect(host, port)), thread_([this, intervalMs] { run(intervalMs); }) {}
  ~Trickler() {
    stop_ = true;
    thread_.join();
    if (fd_ >= 0) ::close(fd_);
  }
  Trickler(const Trickler&) = delete;
  Trickler& operator=(const Trickler&) = delete;

  bool Connected() const { return fd_ >= 0; }
  int Sent() const { return sent_.load(); }
  // Whether the server has closed the connection.
  bool Cut() const { return cut_.load(); }

 private:
  void run(int intervalMs) {
    static constexpr std::string_view kRequest = "GET /oidc/callback?state=slow HTTP/1.1\r\nHost: x\r\nX-Slow: ";
    std::size_t next = 0;
    while (fd_ >= 0 && !stop_) {
      // The interval is the pace of the trickle; the server closing the connection ends it early.
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, intervalMs) > 0) {
        char c;
        if (::recv(fd_, &c, 1, 0) <= 0) {
          cut_ = true;
          return;
        }
        continue;
      }
      const char byte = next < kRequest.size() ? kRequest[next++] : 'x';
      if (::send(fd_, &byte, 1, MSG_NOSIGNAL) != 1) {
        cut_ = true;
        return;
      }
      ++sent_;
    }
  }

  int fd_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> cut_{false};
  std::atomic<int> sent_{0};
  std::thread thread_;
};

}  // namespace qel::authtest
