#include "platform/http/local_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <string_view>
#include <system_error>

#include <fmt/format.h>

#include "platform/http/local_request.h"
#include "platform/http/local_server_io.h"
#include "platform/os/errno_text.h"

namespace platform::http {

namespace {

struct Address {
  const char* host;
  int family;
  // Hosts without IPv6 simply go without the ::1 listener.
  bool optional;
};

constexpr Address kAddresses[] = {{"127.0.0.1", AF_INET, false}, {"::1", AF_INET6, true}};

std::string displayAddress(const Address& a, std::uint16_t port) {
  return a.family == AF_INET6 ? fmt::format("[{}]:{}", a.host, port) : fmt::format("{}:{}", a.host, port);
}

// A listening socket, or the step that failed ("bind") and its errno.
struct Opened {
  int fd = -1;
  std::string_view step;
  int err = 0;
};

Opened failedAt(std::string_view step, int sock) {
  const int err = errno;
  if (sock >= 0) ::close(sock);
  return {-1, step, err};
}

Opened openListener(const Address& a, std::uint16_t port) {
  const int sock = ::socket(a.family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (sock < 0) return failedAt("socket", sock);
  // Only SO_REUSEADDR, so that connections of an earlier login still in TIME_WAIT do not keep
  // the port; SO_REUSEPORT would let a second server (or any other program) share the port
  // and receive our requests.
  int yes = 1;
  ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_storage sa{};
  socklen_t length = 0;
  if (a.family == AF_INET6) {
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&sa);
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(port);
    ::inet_pton(AF_INET6, a.host, &v6->sin6_addr);
    length = sizeof *v6;
  } else {
    auto* v4 = reinterpret_cast<sockaddr_in*>(&sa);
    v4->sin_family = AF_INET;
    v4->sin_port = htons(port);
    ::inet_pton(AF_INET, a.host, &v4->sin_addr);
    length = sizeof *v4;
  }
  if (::bind(sock, reinterpret_cast<sockaddr*>(&sa), length) != 0) return failedAt("bind", sock);
  if (::listen(sock, SOMAXCONN) != 0) return failedAt("listen", sock);
  return {sock, {}, 0};
}

// Whether the machine simply lacks the address (no IPv6).
bool absent(const Address& a, const Opened& o) {
  return a.optional && ((o.step == "socket" && o.err == EAFNOSUPPORT) || (o.step == "bind" && o.err == EADDRNOTAVAIL));
}

enum class AcceptError { Retry, Pause, Fail };

AcceptError classify(int err) {
  // A connection that failed before it was taken, or a signal: the next one may do.
  constexpr int kRetry[] = {EINTR,       EAGAIN,    EWOULDBLOCK, ECONNABORTED, EPROTO,     ENETDOWN,
                            ENOPROTOOPT, EHOSTDOWN, ENONET,      EHOSTUNREACH, EOPNOTSUPP, ENETUNREACH};
  // Out of descriptors or memory for a moment: connections that end free them.
  constexpr int kPause[] = {EMFILE, ENFILE, ENOBUFS, ENOMEM};
  if (std::find(std::begin(kRetry), std::end(kRetry), err) != std::end(kRetry)) return AcceptError::Retry;
  if (std::find(std::begin(kPause), std::end(kPause), err) != std::end(kPause)) return AcceptError::Pause;
  return AcceptError::Fail;
}

}  // namespace

struct LocalServer::State : std::enable_shared_from_this<State> {
  State(LocalServerSettings s, LocalHandler h, FailureFunc f)
      : settings(std::move(s)), handler(std::move(h)), onFailure(std::move(f)) {}
  ~State() {
    CloseListeners();
    if (stopFd >= 0) ::close(stopFd);
  }
  State(const State&) = delete;
  State& operator=(const State&) = delete;

  // Accepts connections until a stop, or until accepting fails unasked.
  void AcceptLoop();
  void CloseListeners() {
    for (int fd : listeners) ::close(fd);
    listeners.clear();
  }

  const LocalServerSettings settings;
  const LocalHandler handler;
  const FailureFunc onFailure;
  std::vector<int> listeners;
  // An eventfd, readable once the server stops.
  int stopFd = -1;
  std::mutex mutex;
  // Signalled when a connection ends and when the server stops.
  std::condition_variable changed;
  std::size_t active = 0;
  bool stopping = false;

 private:
  std::size_t limit() const { return std::max<std::size_t>(settings.maxConnections, 1); }
  // Waits until a connection may start; false once the server stops.
  bool waitForRoom();
  bool hasRoom();
  // False when accepting has failed for good.
  bool acceptFrom(int listener);
  void start(int sock);
  void serve(int sock, local::SteadyClock::time_point deadline);
  // Waits a moment, or until a stop.
  void pause() const;
  void failed(int err);
};

void LocalServer::State::AcceptLoop() {
  std::vector<pollfd> fds;
  for (int fd : listeners) fds.push_back({fd, POLLIN, 0});
  fds.push_back({stopFd, POLLIN, 0});
  while (waitForRoom()) {
    const int r = ::poll(fds.data(), fds.size(), -1);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return failed(errno);
    if (fds.back().revents != 0) return;
    for (std::size_t i = 0; i + 1 < fds.size(); ++i) {
      if (fds[i].revents == 0) continue;
      if (!hasRoom()) break;
      if (!acceptFrom(fds[i].fd)) return;
    }
  }
}

bool LocalServer::State::waitForRoom() {
  std::unique_lock lock(mutex);
  changed.wait(lock, [&] { return stopping || active < limit(); });
  return !stopping;
}

bool LocalServer::State::hasRoom() {
  std::lock_guard lock(mutex);
  return !stopping && active < limit();
}

bool LocalServer::State::acceptFrom(int listener) {
  const int sock = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
  if (sock >= 0) {
    start(sock);
    return true;
  }
  const int err = errno;
  switch (classify(err)) {
    case AcceptError::Retry:
      return true;
    case AcceptError::Pause:
      pause();
      return true;
    case AcceptError::Fail:
      break;
  }
  failed(err);
  return false;
}

void LocalServer::State::start(int sock) {
  // The deadline counts from the acceptance, whatever the thread does first.
  const auto deadline = local::SteadyClock::now() + settings.requestDeadline;
  {
    std::lock_guard lock(mutex);
    ++active;
  }
  try {
    // Detached and owning the state: an abandoned server's answers finish on their own.
    std::thread([self = shared_from_this(), sock, deadline] { self->serve(sock, deadline); }).detach();
  } catch (const std::system_error&) {
    ::close(sock);
    {
      std::lock_guard lock(mutex);
      --active;
    }
    pause();
  }
}

void LocalServer::State::serve(int sock, local::SteadyClock::time_point deadline) {
  {
    local::Connection connection(sock, stopFd, deadline);
    local::ServeOne(connection, settings.path, handler);
  }
  {
    std::lock_guard lock(mutex);
    --active;
  }
  changed.notify_all();
}

void LocalServer::State::pause() const {
  pollfd stop{stopFd, POLLIN, 0};
  ::poll(&stop, 1, 10);
}

void LocalServer::State::failed(int err) {
  {
    std::lock_guard lock(mutex);
    if (stopping) return;
  }
  if (onFailure) onFailure(NewError(fmt::format("accepting connections failed: {}", os::ErrnoText(err))));
}

Result<std::unique_ptr<LocalServer>> LocalServer::Listen(LocalServerSettings settings, LocalHandler handler,
                                                         FailureFunc onFailure) {
  const std::uint16_t port = settings.port;
  auto state = std::make_shared<State>(std::move(settings), std::move(handler), std::move(onFailure));
  state->stopFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (state->stopFd < 0) {
    return Fail(NewError(fmt::format("listen tcp {}: {}", displayAddress(kAddresses[0], port), os::ErrnoText(errno))));
  }
  for (const Address& a : kAddresses) {
    const Opened o = openListener(a, port);
    if (o.fd >= 0) {
      state->listeners.push_back(o.fd);
    } else if (!absent(a, o)) {
      // The listeners opened so far close with the state.
      return Fail(
          NewError(fmt::format("listen tcp {}: {}: {}", displayAddress(a, port), o.step, os::ErrnoText(o.err))));
    }
  }
  try {
    std::thread acceptor([state] { state->AcceptLoop(); });
    return std::unique_ptr<LocalServer>(new LocalServer(std::move(state), std::move(acceptor)));
  } catch (const std::system_error& e) {
    return Fail(NewError(
        fmt::format("listen tcp {}: {}", displayAddress(kAddresses[0], port), os::ErrnoText(e.code().value()))));
  }
}

LocalServer::LocalServer(std::shared_ptr<State> state, std::thread acceptor)
    : state_(std::move(state)), acceptor_(std::move(acceptor)) {}

LocalServer::~LocalServer() { Abandon(); }

void LocalServer::stop(bool wait) {
  if (done_) return;
  done_ = true;
  State& s = *state_;
  {
    std::lock_guard lock(s.mutex);
    s.stopping = true;
  }
  s.changed.notify_all();
  // The counter stays above zero, so the descriptor stays readable for every later wait.
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = ::write(s.stopFd, &one, sizeof one);
  acceptor_.join();
  // Only once the acceptor has ended: a descriptor closed under its poll could be reused.
  s.CloseListeners();
  if (wait) {
    std::unique_lock lock(s.mutex);
    s.changed.wait(lock, [&] { return s.active == 0; });
  }
}

Error LocalServer::Shutdown() {
  stop(true);
  return {};
}

void LocalServer::Abandon() { stop(false); }

}  // namespace platform::http
