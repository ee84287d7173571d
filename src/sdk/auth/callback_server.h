#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/error.h"
#include "platform/sync/channel.h"

namespace sdk::auth {

// Query parameters of a request, decoded, each name's values in their order.
using QueryParams = std::multimap<std::string, std::string>;

struct CallbackAnswer {
  int status = 200;
  std::string body;
};

using CallbackHandler = std::function<CallbackAnswer(const QueryParams&)>;

// A small HTTP server for one redirect target, reachable from this machine only: it listens on
// 127.0.0.1 and, where the machine has IPv6, on ::1. Requests for the path, whatever their
// method, go to the handler; other paths get 404. Reads and writes time out after 10 s and each
// connection serves one request.
class CallbackServer {
 public:
  // Binds and listens before returning, so a redirect that arrives at once is received. Fails
  // with the address that could not be bound and why ("listen tcp 127.0.0.1:8443: bind: Address
  // already in use"). A failure while serving later is put on failures, wrapped as "failed to
  // start callback server: %w".
  static platform::Result<std::unique_ptr<CallbackServer>> Listen(
      std::uint16_t port, std::string path, CallbackHandler handler,
      std::shared_ptr<platform::sync::Channel<platform::Error>> failures);

  // Abandons the server unless it was shut down.
  ~CallbackServer();
  CallbackServer(const CallbackServer&) = delete;
  CallbackServer& operator=(const CallbackServer&) = delete;

  // Stops listening and waits for the requests in progress to finish (no deadline).
  platform::Error Shutdown();

  // Stops listening without waiting: requests in progress finish on their own and nothing
  // waits for them, so they cannot hold up the program's exit.
  void Abandon();

 private:
  struct Listener;
  explicit CallbackServer(std::vector<std::shared_ptr<Listener>> listeners) : listeners_(std::move(listeners)) {}
  std::vector<std::shared_ptr<Listener>> listeners_;
  bool done_ = false;
};

}  // namespace sdk::auth
