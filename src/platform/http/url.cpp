/*
 * Splits URL text into its parts, puts the parts back into text, and encodes and decodes
 * percent-escapes and query strings. ParseUrl peels the text in a fixed order (fragment, scheme,
 * query, authority, path) and wraps a failing step's error with the whole text. The local escape
 * and unescape do the byte work for the parser, the Url methods and the public helpers, with a
 * Mode naming the part of the URL. The path is held decoded, with rawPath beside it where default
 * escaping would not give the received spelling back; EscapedPath decides between the two.
 */
#include "platform/http/url.h"

#include <fmt/format.h>

#include "platform/strings.h"

namespace platform::http {

namespace {

// The part of a URL that a text belongs to. Escaping differs for each mode, while unescaping only
// asks whether "+" means a space (QueryComponent).
enum class Mode { Path, PathSegment, Host, UserPassword, QueryComponent, Fragment };

bool isUnreserved(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
         c == '.' || c == '~';
}

// Works on single bytes, so the bytes of a multi-byte UTF-8 character are judged, and escaped, one
// by one.
bool shouldEscape(char c, Mode mode) {
  if (isUnreserved(c)) return false;
  if (mode == Mode::Host) {
    // Sub-delimiters and the brackets and colon of IPv6 literals stay as they are in a host.
    if (std::string_view("!$&'()*+,;=:[]<>\"").find(c) != std::string_view::npos) return false;
  }
  switch (c) {
    case '$':
    case '&':
    case '+':
    case ',':
    case '/':
    case ':':
    case ';':
    case '=':
    case '?':
    case '@':
      switch (mode) {
        case Mode::Path:
          return c == '?';
        case Mode::PathSegment:
          // These would end the segment or split it: "a/b;c" becomes "a%2Fb%3Bc", while ":" and
          // "=" stay as they are.
          return c == '/' || c == ';' || c == ',' || c == '?';
        case Mode::UserPassword:
          return c == '@' || c == '/' || c == '?' || c == ':';
        case Mode::QueryComponent:
          return true;
        case Mode::Fragment:
          return false;
        case Mode::Host:
          // Only "/", "?" and "@" get this far in a host, since the set above let the others
          // through; left bare they would end the authority or read as user info.
          return true;
      }
      return true;
    default:
      break;
  }
  if (mode == Mode::Fragment) {
    if (std::string_view("!()*").find(c) != std::string_view::npos) return false;
  }
  return true;
}

std::string escape(std::string_view s, Mode mode) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    // A literal "+" is itself escaped in this mode (to "%2B"), so "+" can stand for a space and
    // still be decoded without doubt.
    if (c == ' ' && mode == Mode::QueryComponent) {
      out += '+';
    } else if (shouldEscape(c, mode)) {
      // Where char is signed, a byte from 0x80 up is negative and would index outside kHex. As
      // unsigned, 0xC3 gives the digits 12 and 3, so "%C3".
      auto b = static_cast<unsigned char>(c);
      out += '%';
      out += kHex[b >> 4];
      out += kHex[b & 15];
    } else {
      out += c;
    }
  }
  return out;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes in a single pass and does not look at decoded bytes again: "%2541" gives "%41", not "A".
// Hex digits may be in either case.
Result<std::string> unescape(std::string_view s, Mode mode) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c == '%') {
      // Both digits must lie inside s, so a cut-off escape such as "%4" at the end takes the same
      // error path as a bad digit; substr then quotes just what is left.
      int hi = i + 2 < s.size() ? hexValue(s[i + 1]) : -1;
      int lo = i + 2 < s.size() ? hexValue(s[i + 2]) : -1;
      if (hi < 0 || lo < 0) {
        return Fail(NewError(fmt::format("invalid URL escape {}", Quote(s.substr(i, 3)))));
      }
      out += static_cast<char>(hi * 16 + lo);
      i += 2;
    } else if (c == '+' && mode == Mode::QueryComponent) {
      out += ' ';
    } else {
      out += c;
    }
  }
  return out;
}

Error parseError(std::string_view text, const Error& cause) {
  return Wrap(fmt::format("parse {}: %w", Quote(text)), cause);
}

bool isSchemeChar(char c, bool first) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
  return !first && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.');
}

// Splits "scheme:rest"; a text that does not start with a scheme is all rest.
Result<std::pair<std::string, std::string_view>> splitScheme(std::string_view s) {
  // The first character that cannot be in a scheme ends the search, so the colon in "a/b:c" is not
  // taken for a separator. "localhost:8080" does have the form of a scheme, and splits into
  // "localhost" and "8080".
  for (std::size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c == ':') {
      if (i == 0) return Fail(NewError("missing protocol scheme"));
      return std::pair{ToLower(s.substr(0, i)), s.substr(i + 1)};
    }
    if (!isSchemeChar(c, i == 0)) break;
  }
  return std::pair{std::string(), s};
}

// Checks the port, then stores the decoded host with the port still attached; an empty Error means
// success. The causes are bare, since ParseUrl adds the URL text.
Error parseHost(std::string_view hostport, std::string& host) {
  std::string_view port;
  if (!hostport.empty() && hostport[0] == '[') {
    // The colons inside an IPv6 literal are not port separators, so the port is looked for only
    // after the bracket: "[::1]:80" gives ":80".
    auto close = hostport.find(']');
    if (close == std::string_view::npos) return NewError("missing ']' in host");
    port = hostport.substr(close + 1);
    if (!port.empty() && port[0] != ':') {
      return NewError(fmt::format("invalid port {} after host", Quote(port)));
    }
  } else if (auto colon = hostport.rfind(':'); colon != std::string_view::npos) {
    port = hostport.substr(colon);
  }
  if (!port.empty()) {
    // port still has its leading colon here, which substr(1) drops. "host:" leaves nothing to
    // check and is accepted.
    for (char c : port.substr(1)) {
      if (c < '0' || c > '9') return NewError(fmt::format("invalid port {} after host", Quote(port)));
    }
  }
  auto decoded = unescape(hostport, Mode::Host);
  if (!decoded) return decoded.error();
  host = std::move(*decoded);
  return {};
}

Error parseAuthority(std::string_view authority, Url& url) {
  // The last "@" separates, so an earlier one stays part of the user info. User info is kept
  // undecoded, because String writes it back without escaping.
  auto at = authority.rfind('@');
  std::string_view hostport = authority;
  if (at != std::string_view::npos) {
    url.userInfo = std::string(authority.substr(0, at));
    hostport = authority.substr(at + 1);
  }
  return parseHost(hostport, url.host);
}

bool hasControl(std::string_view s) {
  for (char c : s) {
    // Without the cast, bytes of non-ASCII characters would be negative where char is signed, and
    // would count as control characters.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return true;
  }
  return false;
}

}  // namespace

Result<Url> ParseUrl(std::string_view text) {
  if (hasControl(text)) {
    return Fail(parseError(text, NewError("net/url: invalid control character in URL")));
  }
  Url url;
  std::string_view rest = text;
  // The fragment goes first, so that a "?", ":" or "/" inside it cannot be mistaken for a
  // delimiter of the parts before it.
  if (auto hash = rest.find('#'); hash != std::string_view::npos) {
    auto fragment = unescape(rest.substr(hash + 1), Mode::Fragment);
    if (!fragment) return Fail(parseError(text, fragment.error()));
    url.fragment = std::move(*fragment);
    rest = rest.substr(0, hash);
  }
  auto scheme = splitScheme(rest);
  if (!scheme) return Fail(parseError(text, scheme.error()));
  url.scheme = std::move(scheme->first);
  rest = scheme->second;
  // The query is cut off before slashes are looked for, since it may contain "/" or "//". It stays
  // escaped; Query decodes it on demand.
  if (auto q = rest.find('?'); q != std::string_view::npos) {
    url.rawQuery = std::string(rest.substr(q + 1));
    rest = rest.substr(0, q);
  }
  if (!rest.starts_with('/')) {
    if (!url.scheme.empty()) {
      url.opaque = std::string(rest);
      return url;
    }
    auto slash = rest.find('/');
    // Without a scheme, "1a:b" would be ambiguous, so a colon is allowed only after the first
    // slash. With no slash, substr takes the whole rest.
    if (rest.substr(0, slash).find(':') != std::string_view::npos) {
      return Fail(parseError(text, NewError("first path segment in URL cannot contain colon")));
    }
  }
  if ((!url.scheme.empty() || !rest.starts_with("///")) && rest.starts_with("//")) {
    auto authority = rest.substr(2);
    auto slash = authority.find('/');
    rest = slash == std::string_view::npos ? std::string_view() : authority.substr(slash);
    if (auto err = parseAuthority(authority.substr(0, slash), url)) return Fail(parseError(text, err));
  }
  auto path = unescape(rest, Mode::Path);
  if (!path) return Fail(parseError(text, path.error()));
  url.path = std::move(*path);
  // "/a%20b" decodes to "/a b" and escapes back to the same text, so rawPath stays empty. "/a%2Fb"
  // decodes to "/a/b", which escapes to "/a/b", so the received form has to be kept.
  if (escape(url.path, Mode::Path) != rest) url.rawPath = std::string(rest);
  return url;
}

std::string Url::String() const {
  std::string out;
  if (!scheme.empty()) out += scheme + ":";
  if (!opaque.empty()) {
    out += opaque;
  } else {
    if (!scheme.empty() || !host.empty() || !userInfo.empty()) {
      if (!host.empty() || !path.empty() || !userInfo.empty()) out += "//";
      if (!userInfo.empty()) out += userInfo + "@";
      out += escape(host, Mode::Host);
    }
    std::string p = EscapedPath();
    // Without this slash a relative path would run into the host name.
    if (!p.empty() && p[0] != '/' && !host.empty()) out += '/';
    if (out.empty()) {
      // A colon in the first segment would read as a scheme.
      auto slash = p.find('/');
      if (p.substr(0, slash).find(':') != std::string::npos) out += "./";
    }
    out += p;
  }
  if (!rawQuery.empty()) out += "?" + rawQuery;
  if (!fragment.empty()) out += "#" + escape(fragment, Mode::Fragment);
  return out;
}

namespace {

// Whether s is a well-formed escaped path: only characters a path may carry as they are, and
// "%" followed by two hex digits.
bool validEncodedPath(std::string_view s) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    // Has to come before shouldEscape, which would turn down "(" or "[" in a path. This lets a
    // received "/a(b)" keep its spelling rather than become "/a%28b%29".
    if (std::string_view("!$&'()*+,;=:@[]").find(c) != std::string_view::npos) continue;
    if (c == '%') {
      if (i + 2 >= s.size() || hexValue(s[i + 1]) < 0 || hexValue(s[i + 2]) < 0) return false;
      i += 2;
      continue;
    }
    if (shouldEscape(c, Mode::Path)) return false;
  }
  return true;
}

}  // namespace

std::string Url::EscapedPath() const {
  if (!rawPath.empty() && validEncodedPath(rawPath)) {
    // Comparing with path makes a rawPath left over from an earlier path harmless: it no longer
    // decodes to path, and path is escaped instead.
    auto decoded = unescape(rawPath, Mode::Path);
    if (decoded && *decoded == path) return rawPath;
  }
  return escape(path, Mode::Path);
}

std::string Url::Hostname() const {
  std::string_view h = host;
  if (h.starts_with('[')) {
    auto close = h.find(']');
    return std::string(h.substr(1, close == std::string_view::npos ? h.npos : close - 1));
  }
  return std::string(h.substr(0, h.rfind(':')));
}

std::string Url::Port() const {
  std::string_view h = host;
  auto colon = h.rfind(':');
  if (colon == std::string_view::npos) return "";
  // A last colon before the closing bracket belongs to the IPv6 address: "[::1]" has no port,
  // "[::1]:80" has "80".
  if (h.starts_with('[') && h.find(']') > colon) return "";
  return std::string(h.substr(colon + 1));
}

std::string Url::RequestUri() const {
  // For an opaque URL the opaque text takes the place of the path.
  std::string out = opaque.empty() ? EscapedPath() : opaque;
  if (out.empty()) out = "/";
  if (!rawQuery.empty()) out += "?" + rawQuery;
  return out;
}

Values Url::Query() const {
  auto values = ParseQuery(rawQuery);
  return values ? std::move(*values) : Values{};
}

std::string PathEscape(std::string_view s) { return escape(s, Mode::PathSegment); }

std::string QueryEscape(std::string_view s) { return escape(s, Mode::QueryComponent); }

Result<std::string> QueryUnescape(std::string_view s) { return unescape(s, Mode::QueryComponent); }

Result<std::string> PathUnescape(std::string_view s) { return unescape(s, Mode::PathSegment); }

std::string EncodeForm(const Values& values) {
  std::string out;
  for (const auto& [name, list] : values) {
    // A name with an empty list writes nothing; a name with several values is repeated, as in
    // "a=1&a=3".
    for (const auto& value : list) {
      if (!out.empty()) out += '&';
      out += QueryEscape(name);
      out += '=';
      out += QueryEscape(value);
    }
  }
  return out;
}

Result<Values> ParseQuery(std::string_view query) {
  Values values;
  while (!query.empty()) {
    auto amp = query.find('&');
    std::string_view pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    // Skips the empty pieces that "a=1&&b=2" or a trailing "&" leave.
    if (pair.empty()) continue;
    // Only the first "=" separates, so "a=b=c" gives the value "b=c"; a pair without "=" gives its
    // name an empty value. Splitting before unescaping keeps an escaped "%26" or "%3D" as data.
    auto eq = pair.find('=');
    auto name = QueryUnescape(pair.substr(0, eq));
    if (!name) return Fail(name.error());
    auto value = QueryUnescape(eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1));
    if (!value) return Fail(value.error());
    values[std::move(*name)].push_back(std::move(*value));
  }
  return values;
}

std::string FirstValue(const Values& values, const std::string& name) {
  auto it = values.find(name);
  return it == values.end() || it->second.empty() ? std::string() : it->second.front();
}

}  // namespace platform::http
