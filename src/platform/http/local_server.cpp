#include "platform/http/local_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <thread>

#include <fmt/format.h>

#include "platform/http/local_server_io.h"
#include "platform/os/errno_text.h"
#include "platform/sync/channel.h"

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

// The library reports a failed bind without its reason, so the bind is tried once more here
// to learn the errno. Returns 0 when that bind succeeds.
int bindErrno(const Address& a, std::uint16_t port) {
  int s = ::socket(a.family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) return errno;
  int yes = 1;
  ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  int rc = 0;
  if (a.family == AF_INET6) {
    sockaddr_in6 sa{};
    sa.sin6_family = AF_INET6;
    sa.sin6_port = htons(port);
    ::inet_pton(AF_INET6, a.host, &sa.sin6_addr);
    rc = ::bind(s, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
  } else {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    ::inet_pton(AF_INET, a.host, &sa.sin_addr);
    rc = ::bind(s, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
  }
  const int err = rc == 0 ? 0 : errno;
  ::close(s);
  return err;
}

void route(httplib::Server& svr, const std::string& path, const LocalHandler& handler) {
  auto serve = [handler](const httplib::Request& req, httplib::Response& res) {
    // Decoded here rather than by the library, which leaves "+" as it is.
    const auto mark = req.target.find('?');
    auto query =
        ParseQuery(mark == std::string::npos ? std::string_view() : std::string_view(req.target).substr(mark + 1));
    LocalAnswer answer = query ? handler(*query) : LocalAnswer{400, query.error().Text() + "\n"};
    res.status = answer.status;
    res.set_content(answer.body, "text/plain; charset=utf-8");
  };
  svr.Get(path, serve);
  svr.Post(path, serve);
  svr.Put(path, serve);
  svr.Patch(path, serve);
  svr.Delete(path, serve);
  svr.Options(path, serve);
}

}  // namespace

struct LocalServer::Listener {
  explicit Listener(const LocalServerSettings& s) : server(s.requestDeadline) {}
  local::DeadlineServer server;
  std::thread thread;
  std::atomic<bool> stopping{false};
  sync::Channel<bool> running{1};
};

Result<std::unique_ptr<LocalServer>> LocalServer::Listen(LocalServerSettings settings, LocalHandler handler,
                                                         FailureFunc onFailure) {
  std::vector<std::shared_ptr<Listener>> listeners;
  auto abandonAll = [&] {
    LocalServer partial(std::move(listeners));
    partial.Abandon();
  };
  for (const Address& a : kAddresses) {
    auto l = std::make_shared<Listener>(settings);
    local::DeadlineServer& svr = l->server;
    if (!svr.Usable()) {
      abandonAll();
      return Fail(NewError(fmt::format("listen tcp {}: {}", displayAddress(a, settings.port), os::ErrnoText(errno))));
    }
    // Only SO_REUSEADDR: the library's default SO_REUSEPORT would let a second server (or any
    // other program) share the port and receive our requests.
    svr.set_socket_options([](int sock) {
      int yes = 1;
      ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    Listener* raw = l.get();
    const std::size_t limit = settings.maxConnections;
    svr.new_task_queue = [raw, limit] {
      raw->running.TrySend(true);
      return new local::ConnectionThreads(limit);
    };
    route(svr, settings.path, handler);
    if (!svr.bind_to_port(a.host, settings.port)) {
      const int err = bindErrno(a, settings.port);
      if (a.optional && (err == EADDRNOTAVAIL || err == EAFNOSUPPORT)) continue;
      abandonAll();
      return Fail(NewError(fmt::format("listen tcp {}: bind: {}", displayAddress(a, settings.port),
                                       err ? os::ErrnoText(err).c_str() : "the address cannot be bound")));
    }
    l->thread = std::thread([l, onFailure] {
      if (!l->server.listen_after_bind() && !l->stopping.load() && onFailure) {
        onFailure(NewError("accepting connections failed"));
      }
      l->running.Close();
    });
    // Stopping the library's server only works once its accept loop runs.
    l->running.Receive();
    while (!svr.is_running() && !l->running.Closed()) std::this_thread::yield();
    listeners.push_back(std::move(l));
  }
  return std::unique_ptr<LocalServer>(new LocalServer(std::move(listeners)));
}

LocalServer::~LocalServer() { Abandon(); }

void LocalServer::stop(bool wait) {
  if (done_) return;
  done_ = true;
  for (auto& l : listeners_) {
    l->stopping = true;
    l->server.DropArriving();
    l->server.stop();
  }
  for (auto& l : listeners_) {
    if (!l->thread.joinable()) continue;
    // A detached thread owns its listener through its capture and frees it when it ends.
    if (wait) {
      l->thread.join();
    } else {
      l->thread.detach();
    }
  }
}

Error LocalServer::Shutdown() {
  stop(true);
  return {};
}

void LocalServer::Abandon() { stop(false); }

}  // namespace platform::http
