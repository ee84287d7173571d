#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "devserver/certs.h"
#include "devserver/faults.h"
#include "devserver/options.h"
#include "devserver/request_log.h"
#include "devserver/router.h"

namespace httplib {
class ContentReader;
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace devserver {

// Lets waits inside handlers (injected delays) end early when the server stops.
class StopSignal {
 public:
  void Raise();
  // Waits for d or until raised; returns whether it was raised.
  bool WaitFor(std::chrono::milliseconds d);

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool raised_ = false;
};

// What a listener hands each request to.
struct ListenerWiring {
  std::string name;  // "auth" or "api", recorded in the request log
  const Router* routes = nullptr;
  const Router* control = nullptr;  // the /devserver/... endpoints, exempt from faults
  Faults* faults = nullptr;
  RequestLog* log = nullptr;
  StopSignal* stop = nullptr;
  const Options* options = nullptr;
};

// One HTTP or HTTPS listener on its own thread pool.
class Listener {
 public:
  // tls: the certificate to serve with, or nullptr for plain HTTP.
  Listener(ListenerWiring wiring, const CertificateSet* tls);
  ~Listener();

  // Binds the port (0: chosen by the system) and returns it.
  platform::Result<int> Bind(const std::string& host, int port);
  // Starts accepting on a thread of its own.
  void Run();
  void Stop();

 private:
  void handle(const httplib::Request& req, httplib::Response& res) const;
  // Reads the body, at most the configured size whatever its framing, and handles the request.
  void handleWithBody(const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader) const;
  Call makeCall(const httplib::Request& req, LoggedRequest& entry, bool& malformed) const;

  ListenerWiring wiring_;
  std::unique_ptr<httplib::Server> http_;
  std::function<int()> socket_;  // the listening socket of http_
  std::thread thread_;
  std::atomic<bool> exited_ = false;
};

}  // namespace devserver
