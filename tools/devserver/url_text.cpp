/*
 * Decodes and encodes percent escapes, takes form text and request targets apart, and matches
 * globs. ParseForm and PathSegments cut the raw text at its separators first and hand the pieces
 * to PercentDecode, so an escaped separator stays inside its value. One malformed escape makes the
 * whole result nothing.
 */
#include "devserver/url_text.h"

namespace devserver {

namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<std::string> PercentDecode(std::string_view text, bool plusIsSpace) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '%') {
      // Both digits must exist: "%41" has size 3 and passes at i = 0, "%4" has size 2 and fails.
      if (i + 2 >= text.size()) return std::nullopt;
      int hi = hexValue(text[i + 1]), lo = hexValue(text[i + 2]);
      if (hi < 0 || lo < 0) return std::nullopt;
      out += static_cast<char>(hi * 16 + lo);
      i += 2;
    } else if (c == '+' && plusIsSpace) {
      out += ' ';
    } else {
      out += c;
    }
  }
  return out;
}

std::string FormEscape(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char c : text) {
    // Unsigned, so that the shift below yields an index from 0 to 15 for bytes above 127 too: 0xE9
    // becomes "%E9".
    auto u = static_cast<unsigned char>(c);
    if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '-' || u == '_' ||
        u == '.' || u == '~') {
      out += c;
    } else if (u == ' ') {
      out += '+';
    } else {
      out += '%';
      out += kHex[u >> 4];
      out += kHex[u & 15];
    }
  }
  return out;
}

std::optional<FormFields> ParseForm(std::string_view text) {
  FormFields fields;
  while (!text.empty()) {
    std::size_t amp = text.find('&');
    std::string_view pair = text.substr(0, amp);
    text = amp == std::string_view::npos ? std::string_view{} : text.substr(amp + 1);
    // Skips the empty pieces of "a=1&&b=2" or a trailing "&".
    if (pair.empty()) continue;
    // Splits at the first "=" only: "a=b=c" gives the value "b=c", and "a" alone gets an empty
    // value.
    std::size_t eq = pair.find('=');
    auto name = PercentDecode(pair.substr(0, eq), true);
    auto value = PercentDecode(eq == std::string_view::npos ? std::string_view{} : pair.substr(eq + 1), true);
    if (!name || !value) return std::nullopt;
    fields.emplace(std::move(*name), std::move(*value));
  }
  return fields;
}

std::string FirstValue(const FormFields& fields, const std::string& name) {
  auto it = fields.find(name);
  return it == fields.end() ? std::string() : it->second;
}

std::optional<std::vector<std::string>> PathSegments(std::string_view target) {
  std::string_view path = target.substr(0, target.find('?'));
  if (!path.empty() && path.front() == '/') path.remove_prefix(1);
  std::vector<std::string> segments;
  // Runs at least once, so "" and "/" both give a single empty segment.
  while (true) {
    std::size_t slash = path.find('/');
    // A "+" in a path stays a plus.
    auto segment = PercentDecode(path.substr(0, slash), false);
    if (!segment) return std::nullopt;
    segments.push_back(std::move(*segment));
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return segments;
}

std::string_view RawQuery(std::string_view target) {
  std::size_t q = target.find('?');
  return q == std::string_view::npos ? std::string_view{} : target.substr(q + 1);
}

bool GlobMatch(std::string_view pattern, std::string_view text) {
  if (pattern.empty()) return text.empty();
  // Must come before the single "*" case, which would read "**" as two stars that both stop at
  // "/".
  if (pattern.starts_with("**")) {
    for (std::size_t k = 0; k <= text.size(); ++k) {
      if (GlobMatch(pattern.substr(2), text.substr(k))) return true;
    }
    return false;
  }
  if (pattern.front() == '*') {
    for (std::size_t k = 0; k <= text.size(); ++k) {
      if (GlobMatch(pattern.substr(1), text.substr(k))) return true;
      if (k < text.size() && text[k] == '/') break;
    }
    return false;
  }
  return !text.empty() && pattern.front() == text.front() && GlobMatch(pattern.substr(1), text.substr(1));
}

}  // namespace devserver
