#include "devserver/connection.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <httplib.h>
#include <netdb.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

namespace devserver {

namespace {

using Clock = std::chrono::steady_clock;
using Deadline = Clock::time_point;

// Waits are cut into slices so that a stopping server is noticed.
constexpr std::chrono::milliseconds kSlice{50};

thread_local bool closeRequested = false;

void addressOf(int fd, bool peer, std::string& ip, int& port) {
  sockaddr_storage addr{};
  socklen_t len = sizeof addr;
  int rc = peer ? ::getpeername(fd, reinterpret_cast<sockaddr*>(&addr), &len)
                : ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  if (rc != 0) return;
  char host[NI_MAXHOST];
  char service[NI_MAXSERV];
  if (::getnameinfo(reinterpret_cast<sockaddr*>(&addr), len, host, sizeof host, service, sizeof service,
                    NI_NUMERICHOST | NI_NUMERICSERV) != 0) {
    return;
  }
  ip = host;
  port = std::atoi(service);
}

// A connection's socket, with or without TLS, whose reads all end at the deadline of the
// request being read, not just after a pause between two bytes.
class ConnectionStream final : public httplib::Stream {
 public:
  ConnectionStream(int fd, SSL* ssl, const ConnectionLimits& limits, const std::function<bool()>& stopping)
      : fd_(fd), ssl_(ssl), limits_(limits), stopping_(stopping) {}

  void SetDeadline(Deadline deadline) { deadline_ = deadline; }

  // Waits for events until `until`; false on time-out or stop.
  bool Wait(short events, Deadline until) const {
    if ((events & POLLIN) && ssl_ != nullptr && SSL_pending(ssl_) > 0) return true;
    while (!stopping_()) {
      auto now = Clock::now();
      if (now >= until) return false;
      auto slice = std::min<Clock::duration>(until - now, kSlice);
      pollfd p{fd_, events, 0};
      int rc = ::poll(&p, 1, static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(slice).count()));
      if (rc > 0) return true;
      if (rc < 0 && errno != EINTR) return false;
    }
    return false;
  }

  bool is_readable() const override { return Wait(POLLIN, readUntil()); }
  bool is_writable() const override { return Wait(POLLOUT, Clock::now() + limits_.writeTimeout); }

  ssize_t read(char* ptr, size_t size) override {
    const int n = static_cast<int>(std::min<size_t>(size, INT_MAX));
    while (true) {
      short waitFor = POLLIN;
      if (ssl_ != nullptr) {
        int got = SSL_read(ssl_, ptr, n);
        if (got > 0) return got;
        int e = SSL_get_error(ssl_, got);
        if (e == SSL_ERROR_ZERO_RETURN) return 0;
        if (e == SSL_ERROR_WANT_WRITE) {
          waitFor = POLLOUT;
        } else if (e != SSL_ERROR_WANT_READ) {
          return -1;
        }
      } else {
        ssize_t got = ::recv(fd_, ptr, static_cast<size_t>(n), 0);
        if (got >= 0) return got;
        if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) return -1;
      }
      if (!Wait(waitFor, readUntil())) return -1;
    }
  }

  ssize_t write(const char* ptr, size_t size) override {
    const int n = static_cast<int>(std::min<size_t>(size, INT_MAX));
    const Deadline until = Clock::now() + limits_.writeTimeout;
    while (true) {
      short waitFor = POLLOUT;
      if (ssl_ != nullptr) {
        int put = SSL_write(ssl_, ptr, n);
        if (put > 0) return put;
        int e = SSL_get_error(ssl_, put);
        if (e == SSL_ERROR_WANT_READ) {
          waitFor = POLLIN;
        } else if (e != SSL_ERROR_WANT_WRITE) {
          return -1;
        }
      } else {
        ssize_t put = ::send(fd_, ptr, static_cast<size_t>(n), MSG_NOSIGNAL);
        if (put >= 0) return put;
        if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) return -1;
      }
      if (!Wait(waitFor, until)) return -1;
    }
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override { addressOf(fd_, true, ip, port); }
  void get_local_ip_and_port(std::string& ip, int& port) const override { addressOf(fd_, false, ip, port); }
  int socket() const override { return fd_; }

 private:
  Deadline readUntil() const { return std::min(Clock::now() + limits_.readTimeout, deadline_); }

  int fd_;
  SSL* ssl_;
  const ConnectionLimits& limits_;
  const std::function<bool()>& stopping_;
  Deadline deadline_ = Deadline::max();
};

bool handshake(SSL* ssl, const ConnectionStream& stream, Deadline deadline) {
  while (true) {
    int rc = SSL_accept(ssl);
    if (rc == 1) return true;
    int e = SSL_get_error(ssl, rc);
    short events = e == SSL_ERROR_WANT_READ ? POLLIN : e == SSL_ERROR_WANT_WRITE ? POLLOUT : 0;
    if (events == 0 || !stream.Wait(events, deadline)) return false;
  }
}

// After an answer given with part of the request unread, what the client still sends is read
// and dropped for a while: closing at once would reset the connection, and the client, still
// sending, could lose the answer.
void linger(int sock, SSL* ssl, ConnectionStream& stream, const ConnectionLimits& limits) {
  if (ssl == nullptr) ::shutdown(sock, SHUT_WR);
  stream.SetDeadline(Clock::now() + limits.linger);
  char sink[16384];
  while (stream.read(sink, sizeof sink) > 0) {
  }
}

}  // namespace

void CloseAfterThisAnswer() { closeRequested = true; }

void ServeConnection(int sock, ssl_ctx_st* tls, const ConnectionLimits& limits, const std::function<bool()>& stopping,
                     const ServeRequest& serve) {
  // Non-blocking, so that no read or write can outlast its deadline inside the TLS layer.
  ::fcntl(sock, F_SETFL, ::fcntl(sock, F_GETFL) | O_NONBLOCK);
  Deadline deadline = Clock::now() + limits.requestDeadline;
  SSL* ssl = tls != nullptr ? SSL_new(tls) : nullptr;
  ConnectionStream stream(sock, ssl, limits, stopping);
  bool ok = tls == nullptr || (ssl != nullptr && SSL_set_fd(ssl, sock) == 1 && handshake(ssl, stream, deadline));
  for (std::size_t left = limits.maxRequests; ok && left > 0; --left) {
    // An idle connection ends after the keep-alive time, the first one at its request deadline.
    Deadline idleUntil = Clock::now() + limits.keepAlive;
    if (left == limits.maxRequests) idleUntil = std::min(idleUntil, deadline);
    if (!stream.Wait(POLLIN, idleUntil)) break;
    if (left != limits.maxRequests) deadline = Clock::now() + limits.requestDeadline;
    stream.SetDeadline(deadline);
    closeRequested = false;
    bool closedByClient = false;
    ok = serve(stream, left == 1, closedByClient) && !closedByClient && !closeRequested;
  }
  if (closeRequested) linger(sock, ssl, stream, limits);
  if (ssl != nullptr) {
    SSL_shutdown(ssl);
    SSL_free(ssl);
  }
  ::shutdown(sock, SHUT_RDWR);
  ::close(sock);
}

}  // namespace devserver
