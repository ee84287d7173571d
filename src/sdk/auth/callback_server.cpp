#include "sdk/auth/callback_server.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>

#include <fmt/format.h>

#include "platform/os/errno_text.h"

namespace sdk::auth {

namespace {

using platform::Error;
using platform::NewError;
using std::chrono::seconds;

constexpr seconds kIoTimeout{10};
constexpr std::size_t kWorkers = 2;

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

void route(httplib::Server& svr, const std::string& path, const CallbackHandler& handler) {
  auto serve = [handler](const httplib::Request& req, httplib::Response& res) {
    CallbackAnswer answer = handler(req.params);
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

struct CallbackServer::Listener {
  httplib::Server server;
  std::thread thread;
  std::atomic<bool> stopping{false};
  platform::sync::Channel<bool> running{1};
};

platform::Result<std::unique_ptr<CallbackServer>> CallbackServer::Listen(
    std::uint16_t port, std::string path, CallbackHandler handler,
    std::shared_ptr<platform::sync::Channel<Error>> failures) {
  std::vector<std::shared_ptr<Listener>> listeners;
  auto abandonAll = [&] {
    CallbackServer partial(std::move(listeners));
    partial.Abandon();
  };
  for (const Address& a : kAddresses) {
    auto l = std::make_shared<Listener>();
    httplib::Server& svr = l->server;
    // Only SO_REUSEADDR: the library's default SO_REUSEPORT would let a second login (or any
    // other program) share the port and receive our callbacks.
    svr.set_socket_options([](int sock) {
      int yes = 1;
      ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    svr.set_read_timeout(kIoTimeout);
    svr.set_write_timeout(kIoTimeout);
    // One request per connection, so a browser's idle keep-alive connection cannot hold up
    // the shutdown.
    svr.set_keep_alive_max_count(1);
    Listener* raw = l.get();
    svr.new_task_queue = [raw] {
      raw->running.TrySend(true);
      return new httplib::ThreadPool(kWorkers);
    };
    route(svr, path, handler);
    if (!svr.bind_to_port(a.host, port)) {
      const int err = bindErrno(a, port);
      if (a.optional && (err == EADDRNOTAVAIL || err == EAFNOSUPPORT)) continue;
      abandonAll();
      return platform::Fail(
          NewError(fmt::format("listen tcp {}: bind: {}", displayAddress(a, port),
                               err ? platform::os::ErrnoText(err).c_str() : "the address cannot be bound")));
    }
    l->thread = std::thread([l, failures] {
      if (!l->server.listen_after_bind() && !l->stopping.load()) {
        failures->TrySend(
            platform::Wrap("failed to start callback server: %w", NewError("accepting connections failed")));
      }
      l->running.Close();
    });
    // Stopping the library's server only works once its accept loop runs.
    l->running.Receive();
    while (!svr.is_running() && !l->running.Closed()) std::this_thread::yield();
    listeners.push_back(std::move(l));
  }
  return std::unique_ptr<CallbackServer>(new CallbackServer(std::move(listeners)));
}

CallbackServer::~CallbackServer() { Abandon(); }

platform::Error CallbackServer::Shutdown() {
  if (done_) return {};
  done_ = true;
  for (auto& l : listeners_) {
    l->stopping = true;
    l->server.stop();
  }
  for (auto& l : listeners_) {
    if (l->thread.joinable()) l->thread.join();
  }
  return {};
}

void CallbackServer::Abandon() {
  if (done_) return;
  done_ = true;
  for (auto& l : listeners_) {
    l->stopping = true;
    l->server.stop();
    // The thread owns its listener through its capture and frees it when it ends.
    if (l->thread.joinable()) l->thread.detach();
  }
}

}  // namespace sdk::auth
