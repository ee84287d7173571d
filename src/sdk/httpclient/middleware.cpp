/*
 * Edits each outgoing request in place through a list of callables, then passes it to the wrapped
 * transport. Each factory returns a callable that owns its strings, so it stays valid after the
 * factory's arguments are gone.
 */
#include "sdk/httpclient/middleware.h"

#include <iostream>

#include "platform/http/url.h"

namespace sdk::httpclient {

using platform::Error;

roundTripperWithMiddleware::roundTripperWithMiddleware(std::shared_ptr<platform::http::RoundTripper> original,
                                                       std::vector<Middleware> middleware, std::ostream* output)
    : OriginalRoundTripper(std::move(original)),
      MiddlewareOptions(std::move(middleware)),
      out(output != nullptr ? output : &std::cout) {}

platform::Result<platform::http::Response> roundTripperWithMiddleware::RoundTrip(platform::http::Request& request) {
  for (const Middleware& middleware : MiddlewareOptions) {
    // The request is shared, so changes made before a failure stay in it.
    if (Error err = middleware(request)) {
      *out << "failed to apply middleware: " << err.DebugString();
      // The message ends without a line feed, so a line-buffered stream could otherwise hold it
      // back.
      out->flush();
    }
  }
  return OriginalRoundTripper->RoundTrip(request);
}

Middleware withSourceChannel(std::string sourceChannel) {
  return [sourceChannel = std::move(sourceChannel)](platform::http::Request& request) -> Error {
    request.header.Set("X-YRT-Source-Channel", sourceChannel);
    return {};
  };
}

namespace {

void replaceFirst(std::string& text, std::string_view from, std::string_view to) {
  if (auto pos = text.find(from); pos != std::string::npos) text.replace(pos, from.size(), to);
}

// With o1 and p1, "/organizations//projects//apps" becomes "/organizations/o1/projects/p1/apps". A
// path ending in "organizations/" lacks the second slash and stays as it is.
void fillSegments(std::string& path, std::string_view org, std::string_view proj) {
  replaceFirst(path, "organizations//", "organizations/" + std::string(org) + "/");
  replaceFirst(path, "projects//", "projects/" + std::string(proj) + "/");
}

}  // namespace

Middleware withOrgAndProjectIDs(std::string orgID, std::string projID) {
  return [orgID = std::move(orgID), projID = std::move(projID)](platform::http::Request& request) -> Error {
    platform::http::Url& url = request.url;
    // The escaped form has to keep encoding the path, or an escaped "/" inside a segment
    // would be sent as a separator.
    if (url.rawPath == url.EscapedPath() && !url.rawPath.empty()) {
      // An ID "a/b" goes in here as "a%2Fb" but unescaped into path, so the two forms still agree.
      fillSegments(url.rawPath, platform::http::PathEscape(orgID), platform::http::PathEscape(projID));
    } else {
      url.rawPath.clear();
    }
    // Filled last, because the check above compares rawPath with the path as it arrived.
    fillSegments(url.path, orgID, projID);
    return {};
  };
}

}  // namespace sdk::httpclient
