/*
 * Splits a media type header into a lower-case type and a map of parameters, failing at the first
 * part that breaks the grammar. The type is cut off at the first semicolon and checked whole; a
 * loop then takes one parameter per turn. The helpers share a view of the unread text and shorten
 * it from the front, so each picks up where the last one stopped.
 */
#include "platform/http/openapi/media_type.h"

#include "platform/strings.h"

namespace platform::http::openapi {

namespace {

bool isTokenChar(char c) {
  auto b = static_cast<unsigned char>(c);
  return b > 0x20 && b < 0x7f && std::string_view("()<>@,;:\\\"/[]?=").find(c) == std::string_view::npos;
}

// An empty result means no token starts here; s is then unchanged.
std::string_view consumeToken(std::string_view& s) {
  std::size_t n = 0;
  while (n < s.size() && isTokenChar(s[n])) ++n;
  auto token = s.substr(0, n);
  s.remove_prefix(n);
  return token;
}

void skipSpace(std::string_view& s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
}

// A token or a quoted string; false when neither is there.
bool consumeValue(std::string_view& s, std::string& value) {
  if (s.empty()) return false;
  if (s.front() != '"') {
    value = std::string(consumeToken(s));
    return !value.empty();
  }
  // Backslash escapes are undone while copying, so "a\"b" yields a"b. Without a closing quote s is
  // not advanced and the call fails.
  for (std::size_t i = 1; i < s.size(); ++i) {
    char c = s[i];
    if (c == '"') {
      s.remove_prefix(i + 1);
      return true;
    }
    if (c == '\\' && i + 1 < s.size()) c = s[++i];
    value += c;
  }
  return false;
}

Error checkType(std::string_view s) {
  std::string_view rest = s;
  if (consumeToken(rest).empty()) return NewError("mime: no media type");
  if (rest.empty()) return {};
  if (rest.front() != '/') return NewError("mime: expected slash after first token");
  rest.remove_prefix(1);
  if (consumeToken(rest).empty()) return NewError("mime: expected token after slash");
  if (!rest.empty()) return NewError("mime: unexpected content after media subtype");
  return {};
}

}  // namespace

Result<MediaType> ParseMediaType(std::string_view text) {
  auto semi = text.find(';');
  MediaType mt;
  mt.type = ToLower(TrimSpace(text.substr(0, semi)));
  if (auto err = checkType(mt.type)) return Fail(err);
  // The rest keeps its leading semicolon, so the loop can demand one before each parameter:
  // "text/html; charset=utf-8" leaves "; charset=utf-8".
  std::string_view rest = semi == std::string_view::npos ? std::string_view() : text.substr(semi);
  while (!rest.empty()) {
    skipSpace(rest);
    if (rest.empty()) break;
    if (rest.front() != ';') return Fail(NewError("mime: invalid media parameter"));
    rest.remove_prefix(1);
    skipSpace(rest);
    if (rest.empty()) break;  // a trailing ";" is tolerated
    std::string key = ToLower(consumeToken(rest));
    std::string value;
    skipSpace(rest);
    if (key.empty() || rest.empty() || rest.front() != '=') {
      return Fail(NewError("mime: invalid media parameter"));
    }
    rest.remove_prefix(1);
    skipSpace(rest);
    if (!consumeValue(rest, value)) return Fail(NewError("mime: invalid media parameter"));
    // Keys are lower case by now, so "Charset" and "charset" count as the same name.
    if (!mt.params.emplace(std::move(key), std::move(value)).second) {
      return Fail(NewError("mime: duplicate parameter name"));
    }
  }
  return mt;
}

}  // namespace platform::http::openapi
