#pragma once

#include <string>

#include "platform/http/context.h"
#include "platform/http/header.h"
#include "platform/http/url.h"

namespace platform::http {

struct Response;

// Takes the body of an answer piece by piece as it arrives, for a reader that decodes it on
// the way instead of keeping it whole (a list of many records, say).
class BodySink {
 public:
  virtual ~BodySink() = default;
  // Called when the head of a final (not 1xx) answer is in: whether its body goes to the sink.
  // A body taken is not kept in the Response. A request may get more than one such head (a
  // proxy's "200 Connection established" before the answer): each begins anew.
  virtual bool Begin(const Response& head) = 0;
  // The next piece of a body taken.
  virtual void Write(std::string_view piece) = 0;
};

// An outgoing HTTP request. The body is sent as it is (nothing when empty unless hasBody says
// so); the context bounds the whole exchange.
struct Request {
  std::string method = "GET";
  Url url;
  Header header;
  std::string body;
  // Send a body (and its Content-Length) even when it is empty, as POST and PUT do.
  bool hasBody = false;
  Context context;
  // Borrowed for the exchange: offered the answer's body (see BodySink); none keeps it whole.
  BodySink* bodySink = nullptr;

  // A request with method and url parsed from text.
  static Result<Request> New(std::string method, std::string_view url, std::string body = "");
};

// Spare capacity a received body keeps past its end.
inline constexpr std::size_t kBodySpare = 64;

// A complete answer: the body has been read to its end.
struct Response {
  int statusCode = 0;
  // "200 OK": the code and the reason phrase of this code.
  std::string status;
  // "HTTP/1.1", "HTTP/2".
  std::string proto;
  Header header;
  // Received bodies keep kBodySpare readable bytes of capacity past their end, so a parser
  // that reads ahead in blocks can work on them in place.
  std::string body;
  // The body went to the request's sink instead, and body is empty.
  bool bodyTaken = false;
};

// The standard reason phrase of an HTTP status code ("Not Found"), or "" when unknown.
std::string_view StatusText(int code);

}  // namespace platform::http
