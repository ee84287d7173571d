#include "platform/http/local_server_io.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace platform::http::local {

namespace {

void addressOf(int sock, bool peer, std::string& ip, int& port) {
  sockaddr_storage sa{};
  socklen_t len = sizeof sa;
  auto* raw = reinterpret_cast<sockaddr*>(&sa);
  if ((peer ? ::getpeername(sock, raw, &len) : ::getsockname(sock, raw, &len)) != 0) return;
  char text[INET6_ADDRSTRLEN] = {};
  if (sa.ss_family == AF_INET6) {
    const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&sa);
    ::inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text);
    port = ntohs(v6->sin6_port);
  } else {
    const auto* v4 = reinterpret_cast<const sockaddr_in*>(&sa);
    ::inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
    port = ntohs(v4->sin_port);
  }
  ip = text;
}

bool retryable(ssize_t r) { return r < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK); }

}  // namespace

bool DeadlineStream::waitFor(short events, bool reading) const {
  while (true) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline_ - SteadyClock::now());
    if (left.count() <= 0) return false;
    pollfd fds[2] = {{sock_, events, 0}, {stopFd_, POLLIN, 0}};
    const int timeout = static_cast<int>(std::min<std::chrono::milliseconds::rep>(left.count(), 60'000));
    const int r = ::poll(fds, reading ? 2 : 1, timeout);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return false;
    if (r == 0) continue;
    if (reading && fds[1].revents != 0) return false;
    // Hang-ups and errors count as ready, so that the next call reports them.
    return fds[0].revents != 0;
  }
}

bool DeadlineStream::is_readable() const { return begin_ < end_ || waitFor(POLLIN, true); }

bool DeadlineStream::is_writable() const { return waitFor(POLLOUT, false); }

ssize_t DeadlineStream::read(char* ptr, size_t size) {
  if (begin_ < end_) {
    const std::size_t n = std::min(size, end_ - begin_);
    std::memcpy(ptr, buffer_ + begin_, n);
    begin_ += n;
    return static_cast<ssize_t>(n);
  }
  const bool direct = size >= sizeof buffer_;
  while (true) {
    if (!waitFor(POLLIN, true)) return -1;
    const ssize_t r = ::recv(sock_, direct ? ptr : buffer_, direct ? size : sizeof buffer_, MSG_DONTWAIT);
    if (retryable(r)) continue;
    if (r <= 0 || direct) return r;
    begin_ = 0;
    end_ = static_cast<std::size_t>(r);
    return read(ptr, size);
  }
}

ssize_t DeadlineStream::write(const char* ptr, size_t size) {
  while (true) {
    if (!waitFor(POLLOUT, false)) return -1;
    const ssize_t r = ::send(sock_, ptr, size, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (retryable(r)) continue;
    return r;
  }
}

void DeadlineStream::get_remote_ip_and_port(std::string& ip, int& port) const { addressOf(sock_, true, ip, port); }

void DeadlineStream::get_local_ip_and_port(std::string& ip, int& port) const { addressOf(sock_, false, ip, port); }

DeadlineServer::DeadlineServer(std::chrono::milliseconds deadline)
    : deadline_(deadline), stopFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

DeadlineServer::~DeadlineServer() {
  if (stopFd_ >= 0) ::close(stopFd_);
}

void DeadlineServer::DropArriving() {
  // The counter stays above zero, so the descriptor stays readable for every later wait.
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = ::write(stopFd_, &one, sizeof one);
}

bool DeadlineServer::process_and_close_socket(socket_t sock) {
  bool ok = false;
  {
    DeadlineStream stream(sock, stopFd_, SteadyClock::now() + deadline_);
    bool closed = false;
    ok = process_request(stream, /*close_connection=*/true, closed, nullptr);
  }
  ::shutdown(sock, SHUT_RDWR);
  ::close(sock);
  return ok;
}

void ConnectionThreads::enqueue(std::function<void()> fn) {
  std::lock_guard lock(mutex_);
  jobs_.push_back(std::move(fn));
  // Idle threads that were woken but have not yet taken a job still count as idle here, so
  // compare with the jobs waiting rather than with zero.
  if (jobs_.size() > idle_ && threads_.size() < limit_) {
    threads_.emplace_back([this] { work(); });
  } else {
    wake_.notify_one();
  }
}

void ConnectionThreads::shutdown() {
  std::vector<std::thread> threads;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    threads.swap(threads_);
  }
  wake_.notify_all();
  for (auto& t : threads) t.join();
}

void ConnectionThreads::work() {
  std::unique_lock lock(mutex_);
  while (true) {
    ++idle_;
    wake_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
    --idle_;
    if (jobs_.empty()) return;
    auto job = std::move(jobs_.front());
    jobs_.pop_front();
    lock.unlock();
    job();
    lock.lock();
  }
}

}  // namespace platform::http::local
