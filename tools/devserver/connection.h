#pragma once

#include <chrono>
#include <cstddef>
#include <functional>

namespace httplib {
class Stream;
}
struct ssl_ctx_st;

namespace devserver {

struct ConnectionLimits {
  std::chrono::milliseconds keepAlive{2000};     // idle wait for the next request
  std::chrono::milliseconds readTimeout{5000};   // wait for any one read
  std::chrono::milliseconds writeTimeout{5000};  // wait for any one write
  // Time to receive one whole request (and the TLS handshake before the first one), however
  // the bytes trickle in.
  std::chrono::milliseconds requestDeadline{10000};
  std::size_t maxRequests = 1000;
  // How long the rest of a request left unread is taken in and dropped before closing.
  std::chrono::milliseconds linger{1000};
};

// Serves one request from the stream: the HTTP layer's request processing. closeConnection asks
// it to announce that the connection ends; it sets connectionClosed when the client asked so.
using ServeRequest = std::function<bool(httplib::Stream& stream, bool closeConnection, bool& connectionClosed)>;

// Serves the requests of one accepted connection, over TLS when tls is given, and closes it.
// stopping is asked between waits, so that a stopping server need not wait out idle clients.
void ServeConnection(int sock, ssl_ctx_st* tls, const ConnectionLimits& limits, const std::function<bool()>& stopping,
                     const ServeRequest& serve);

// Ends the connection being served on this thread once the current answer is written (when
// part of a request was left unread, say).
void CloseAfterThisAnswer();

}  // namespace devserver
