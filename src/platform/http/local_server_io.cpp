#include "platform/http/local_server_io.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace platform::http::local {

namespace {

bool retryable(ssize_t r) { return r < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK); }

}  // namespace

Connection::~Connection() {
  // Ends the connection for the client even while a child started meanwhile still holds a copy
  // of the descriptor (until its exec closes it).
  ::shutdown(sock_, SHUT_RDWR);
  ::close(sock_);
}

bool Connection::waitFor(short events, bool stoppable) const {
  while (true) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline_ - SteadyClock::now());
    if (left.count() <= 0) return false;
    pollfd fds[2] = {{sock_, events, 0}, {stopFd_, POLLIN, 0}};
    const int timeout = static_cast<int>(std::min<std::chrono::milliseconds::rep>(left.count(), 60'000));
    const int r = ::poll(fds, stoppable ? 2 : 1, timeout);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return false;
    if (r == 0) continue;
    if (stoppable && fds[1].revents != 0) return false;
    // Hang-ups and errors count as ready, so that the next call reports them.
    return fds[0].revents != 0;
  }
}

ssize_t Connection::Read(char* buffer, std::size_t size) {
  while (true) {
    // Polled before every read, not only when nothing has arrived: a client that keeps
    // sending must not keep a stop or the deadline from being noticed.
    if (!waitFor(POLLIN, true)) return -1;
    const ssize_t r = ::recv(sock_, buffer, size, 0);
    if (retryable(r)) continue;
    return r;
  }
}

bool Connection::WriteAll(std::string_view data) {
  while (!data.empty()) {
    if (!waitFor(POLLOUT, false)) return false;
    const ssize_t r = ::send(sock_, data.data(), data.size(), MSG_NOSIGNAL);
    if (retryable(r)) continue;
    if (r <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(r));
  }
  return true;
}

}  // namespace platform::http::local
