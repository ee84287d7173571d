/*
 * Runs one request through the transport under an optional time-out and labels failures with
 * method and URL. Do replaces the request's context by a child that expires after the time-out, so
 * a caller's earlier deadline still holds.
 */
#include "platform/http/client.h"

#include <fmt/format.h>

#include "platform/strings.h"

namespace platform::http {

namespace {

Error urlError(std::string_view method, const std::string& url, const Error& cause) {
  std::string op(method.substr(0, 1));
  // op holds one character, or none for an empty method, so substr stays in range: "GET" gives "G"
  // + "et".
  op += ToLower(method.substr(op.size()));
  return Wrap(fmt::format("{} {}: %w", op, Quote(url)), cause);
}

}  // namespace

Error UrlError(const Request& request, const Error& cause) {
  return urlError(request.method, request.url.String(), cause);
}

Result<Response> Client::Do(Request request) const {
  // The URL as the caller gave it: layers below may rewrite the request they are handed.
  std::string method = request.method;
  std::string url = request.url.String();
  if (!transport) return Fail(urlError(method, url, NewError("http: no transport")));
  std::function<void()> cancel;
  if (timeout > Duration::zero()) {
    auto [ctx, cancelFn] = WithTimeout(request.context, timeout);
    request.context = std::move(ctx);
    cancel = std::move(cancelFn);
  }
  auto response = transport->RoundTrip(request);
  // Also drops the child's registration with the caller's context.
  if (cancel) cancel();
  if (!response) return Fail(urlError(method, url, response.error()));
  return response;
}

}  // namespace platform::http
