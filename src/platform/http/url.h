#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"

namespace platform::http {

// Query or form values: each name with its values in the order they were added. A std::map keeps
// the names sorted, which is the order in which they are encoded.
using Values = std::map<std::string, std::vector<std::string>>;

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
  // What follows "scheme:" when it does not begin with "/" ("mailto:x" -> "x"); then there is
  // neither host nor path.
  std::string opaque;
  // The escaped form of path when it differs from the default escaping (an escaped "/" in a
  // segment, "a%2Fb"); ignored when it is not a valid encoding of path, so whoever changes path
  // changes this too or clears it.
  std::string rawPath;

  // The URL's text form (path escaped as needed).
  std::string String() const;
  // The host without the port, and the port alone (empty when absent).
  std::string Hostname() const;
  std::string Port() const;
  // rawPath when it encodes path, else path escaped.
  std::string EscapedPath() const;
  // The path in its escaped form, "/" when empty and a host is present; then "?" and the raw
  // query when there is one (what an HTTP request line carries).
  std::string RequestUri() const;
  // The raw query decoded; malformed pairs are skipped.
  Values Query() const;

  bool operator==(const Url&) const = default;
};

// Parses a URL reference; fails on malformed escapes, control characters, a bad port or a
// missing scheme before ":" ("missing protocol scheme").
Result<Url> ParseUrl(std::string_view text);

// Escapes s so it can be placed in a path segment ("/" is escaped too).
std::string PathEscape(std::string_view s);

// Escapes s for a query or form value (space becomes "+").
std::string QueryEscape(std::string_view s);

// Undo QueryEscape ("+" becomes a space) and PathEscape ("+" stays). Fail on a malformed
// "%" escape with `invalid URL escape "%zz"`.
Result<std::string> QueryUnescape(std::string_view s);
Result<std::string> PathUnescape(std::string_view s);

// "name=value" pairs joined by "&", names in sorted order and each name's values in their own
// order, both sides QueryEscape'd. Empty values give "" for no names.
std::string EncodeForm(const Values& values);

// Parses a query or form-encoded body ("a=1&b=2&a=3"); a pair that cannot be unescaped fails
// the whole parse with its error.
Result<Values> ParseQuery(std::string_view query);

// The first value of name in values, or "" when it has none.
std::string FirstValue(const Values& values, const std::string& name);

}  // namespace platform::http
