#pragma once

#include <string>
#include <string_view>

#include "platform/error.h"

namespace platform::http {

// A parsed URL: scheme (lower-cased), optional user info, host with optional port, the decoded
// path, the raw query and the fragment. A text without scheme and host (a bare word) parses
// into a URL whose path is that text.
struct Url {
  std::string scheme;
  std::string userInfo;
  std::string host;  // host[:port]
  std::string path;  // decoded
  std::string rawQuery;
  std::string fragment;

  // The URL's text form (path escaped as needed).
  std::string String() const;
  // The host without the port, and the port alone (empty when absent).
  std::string Hostname() const;
  std::string Port() const;

  bool operator==(const Url&) const = default;
};

// Parses a URL reference; fails on malformed escapes, control characters, a bad port or a
// missing scheme before ":" ("missing protocol scheme").
Result<Url> ParseUrl(std::string_view text);

// Escapes s so it can be placed in a path segment ("/" is escaped too).
std::string PathEscape(std::string_view s);

// Escapes s for a query or form value (space becomes "+").
std::string QueryEscape(std::string_view s);

}  // namespace platform::http
