#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "platform/error.h"
#include "platform/http/url.h"

namespace platform::http {

struct LocalAnswer {
  int status = 200;
  // Sent as "text/plain; charset=utf-8".
  std::string body;
};

// Called with the request's query parameters, decoded as a form ("+" is a space).
using LocalHandler = std::function<LocalAnswer(const Values&)>;

struct LocalServerSettings {
  std::uint16_t port = 0;
  // The one path served; every other path gets 404.
  std::string path;
  // How long a connection may take from its acceptance to the end of its answer, however its
  // bytes trickle in: a client that is slower loses the connection.
  std::chrono::milliseconds requestDeadline = std::chrono::seconds(10);
  // Connections served at once, each on a thread of its own; further ones wait their turn.
  std::size_t maxConnections = 64;
};

// A small HTTP server for one path, reachable from this machine only: it listens on 127.0.0.1
// and, where the machine has IPv6, on ::1. Requests for the path, whatever their method, go to
// the handler; other paths get 404, and a query that cannot be decoded 400. Each connection
// serves one request.
class LocalServer {
 public:
  // Called from the server's own thread when it stops accepting connections unasked.
  using FailureFunc = std::function<void(const Error&)>;

  // Binds and listens before returning, so a request that arrives at once is received. Fails
  // with the address that could not be bound and why ("listen tcp 127.0.0.1:8443: bind:
  // address already in use").
  static Result<std::unique_ptr<LocalServer>> Listen(LocalServerSettings settings, LocalHandler handler,
                                                     FailureFunc onFailure);

  // Abandons the server unless it was shut down.
  ~LocalServer();
  LocalServer(const LocalServer&) = delete;
  LocalServer& operator=(const LocalServer&) = delete;

  // Stops listening, drops the connections still sending their request and waits for the
  // requests being answered to finish.
  Error Shutdown();

  // Stops listening and drops the connections still sending their request, without waiting:
  // requests being answered finish on their own and nothing waits for them, so they cannot
  // hold up the program's exit.
  void Abandon();

 private:
  // Shared with the connection threads, so that one still answering after Abandon keeps what it
  // uses alive.
  struct State;
  LocalServer(std::shared_ptr<State> state, std::thread acceptor);
  void stop(bool wait);

  std::shared_ptr<State> state_;
  // Accepts connections and starts their threads; joined by the first stop.
  std::thread acceptor_;
  bool done_ = false;
};

}  // namespace platform::http
