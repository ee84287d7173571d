#pragma once

// The HTTP of LocalServer: one request read from a connection, within limits, and its answer.

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include "platform/http/local_server.h"
#include "platform/http/local_server_io.h"

namespace platform::http::local {

// The request line and header fields together; a longer head gets 431.
inline constexpr std::size_t kHeadLimit = 1 << 20;
// A body is read and discarded up to this size; a longer one gets 413 unread.
inline constexpr std::size_t kBodyLimit = 64 << 10;

struct RequestHead {
  std::string method;
  std::string target;
  std::size_t contentLength = 0;
  // Any Transfer-Encoding: such a body has no length given in advance.
  bool transferCoded = false;
  bool expectContinue = false;
};

// Parses a request head: the request line and the header fields, each line ended by CRLF or a
// bare LF, up to and including the empty line. Fails with the status to refuse it with: 400
// for a malformed head, 505 for an HTTP version other than 1.x.
std::expected<RequestHead, int> ParseHead(std::string_view head);

// The answer as sent: status line, "Content-Type: text/plain; charset=utf-8", Content-Length,
// "Connection: close", then the body unless withBody is false (the answer to HEAD, which
// still gives the body's length).
std::string FormatAnswer(int status, std::string_view body, bool withBody);

// Reads one request from c and answers it: requests for path, whatever their method, go to
// handler with the query decoded as a form; other paths get 404, an undecodable query 400.
// A client that is too slow, or a stop, ends the connection without an answer.
void ServeOne(Connection& c, std::string_view path, const LocalHandler& handler);

}  // namespace platform::http::local
