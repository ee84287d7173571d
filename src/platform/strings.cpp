/*
 * Text helpers for quoting, ASCII case, splitting and UTF-8. DecodeRune is the base of the UTF-8
 * part: Quote, ValidUtf8 and CodePointCount step through text by the length it returns, and each
 * decides for itself what a 0 means. The case helpers change single bytes in the ASCII letter
 * ranges, so they leave multi-byte sequences intact and do not depend on the locale.
 */
#include "platform/strings.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace platform {

namespace {

// Rejects the control ranges and a few code points that are invisible or break lines (U+00AD,
// U+FEFF, U+2028, U+2029), so that Quote makes them visible as escapes.
bool isPrintable(char32_t cp) {
  if (cp < 0x20 || cp == 0x7F) return false;
  if (cp >= 0x80 && cp < 0xA0) return false;
  if (cp == 0xAD || cp == 0xFEFF || (cp >= 0x2028 && cp <= 0x2029)) return false;
  return true;
}

struct ShortEscapeRow {
  char32_t c;
  std::string_view escape;
  bool json, message, dotenv;
};

// One table for the three forms, so that where they differ shows here. JSON writes the other
// control characters, backspace and form feed among them, as \u00XX; the dotenv loaders decode
// these four escapes and take a tab as it stands.
// clang-format off
constexpr ShortEscapeRow kShortEscapes[] = {
    // character, escape, and whether JSON, messages and dotenv values write it
    {'"',  "\\\"", true,  true,  true},
    {'\\', "\\\\", true,  true,  true},
    {'\n', "\\n",  true,  true,  true},
    {'\r', "\\r",  true,  true,  true},
    {'\t', "\\t",  true,  true,  false},
    {'\a', "\\a",  false, true,  false},
    {'\b', "\\b",  false, true,  false},
    {'\f', "\\f",  false, true,  false},
    {'\v', "\\v",  false, true,  false},
};
// clang-format on

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
char upperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

// The lead byte gives the length and the top bits, and each continuation byte adds six more: E2 82
// AC starts with 2, becomes 0x82 and ends as 0x20AC. On a 0 return cp may hold a partial value and
// must not be used.
std::size_t DecodeRune(std::string_view s, std::size_t i, char32_t& cp) {
  auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) return cp = b0, 1;
  std::size_t len = 0;
  char32_t min = 0;
  if ((b0 & 0xE0) == 0xC0) {
    len = 2, cp = b0 & 0x1Fu, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3, cp = b0 & 0x0Fu, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4, cp = b0 & 0x07u, min = 0x10000;
  } else {
    return 0;
  }
  // Checked before the loop, so a sequence cut off at the end of the text is not read past it.
  if (i + len > s.size()) return 0;
  for (std::size_t k = 1; k < len; ++k) {
    auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b & 0x3Fu);
  }
  // The minimum for the length catches overlong forms: C0 80 decodes to 0, which is below 0x80.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

// A character has one row at most, so the search ends at the first match even when the form does
// not use that escape: a tab gives "\\t" for Json and an empty view for Dotenv.
std::string_view ShortEscape(QuoteForm form, char32_t c) {
  for (const ShortEscapeRow& row : kShortEscapes) {
    if (row.c != c) continue;
    const bool used = form == QuoteForm::Json ? row.json : form == QuoteForm::Message ? row.message : row.dotenv;
    return used ? row.escape : std::string_view();
  }
  return {};
}

// Short escapes are tried before the printable test, because the quote and the backslash are
// printable and would otherwise be copied bare. An invalid byte is escaped alone and decoding
// resumes at the next one, so the bytes FF 41 give \xff followed by A.
std::string Quote(std::string_view s) {
  std::string out = "\"";
  for (std::size_t i = 0; i < s.size();) {
    char32_t cp = 0;
    std::size_t len = DecodeRune(s, i, cp);
    if (len == 0) {
      len = 1;
      out += fmt::format("\\x{:02x}", static_cast<unsigned char>(s[i]));
    } else if (std::string_view escape = ShortEscape(QuoteForm::Message, cp); !escape.empty()) {
      out += escape;
    } else if (isPrintable(cp)) {
      out.append(s.substr(i, len));
    } else if (cp < 0x80) {
      out += fmt::format("\\x{:02x}", static_cast<unsigned>(cp));
    } else if (cp < 0x10000) {
      out += fmt::format("\\u{:04x}", static_cast<unsigned>(cp));
    } else {
      out += fmt::format("\\U{:08x}", static_cast<unsigned>(cp));
    }
    i += len;
  }
  out += '"';
  return out;
}

std::string ToLower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = lowerAscii(c);
  return out;
}

std::string ToUpper(std::string_view s) {
  std::string out;
  AppendUpper(out, s);
  return out;
}

// Only the part from the old end onwards is converted; text already in out keeps its case.
void AppendUpper(std::string& out, std::string_view s) {
  const std::size_t at = out.size();
  out.append(s);
  for (std::size_t i = at; i < out.size(); ++i) out[i] = upperAscii(out[i]);
}

bool EqualFold(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
  }
  return true;
}

bool HasPrefixFold(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && EqualFold(s.substr(0, prefix.size()), prefix);
}

std::vector<std::string> Split(std::string_view s, std::string_view sep) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    auto pos = s.find(sep, start);
    // An empty separator matches at every position without advancing start, so it is treated as
    // not found and the whole text becomes the single part.
    if (pos == std::string_view::npos || sep.empty()) {
      parts.emplace_back(s.substr(start));
      return parts;
    }
    parts.emplace_back(s.substr(start, pos - start));
    start = pos + sep.size();
  }
}

std::string Join(const std::vector<std::string>& parts, std::string_view sep) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) out += sep;
    out += parts[i];
  }
  return out;
}

// The result is a view into the caller's text, so it is valid only as long as that text is. Text
// made up of white space alone gives an empty view.
std::string_view TrimSpace(std::string_view s) {
  auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
  while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
  return s;
}

bool ValidUtf8(std::string_view s) {
  char32_t cp = 0;
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t n = DecodeRune(s, i, cp);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::size_t CodePointCount(std::string_view s) {
  std::size_t n = 0;
  char32_t cp = 0;
  std::size_t i = 0;
  while (i < s.size()) {
    // Runs of ASCII, the usual text, are counted eight bytes at a time without decoding.
    std::uint64_t word;
    if (s.size() - i >= sizeof word) {
      std::memcpy(&word, s.data() + i, sizeof word);
      // A byte outside ASCII has its top bit set, so a zero result means eight code points of one
      // byte each. The test is the same in either byte order.
      if ((word & 0x8080808080808080ULL) == 0) {
        i += sizeof word;
        n += sizeof word;
        continue;
      }
    }
    // Advances at least one byte, since DecodeRune returns 0 for an invalid one and the loop would
    // not end. For eight ASCII letters and then E2 82 AC, the word adds 8 and this step adds 1
    // while skipping three bytes, giving 9.
    i += std::max<std::size_t>(1, DecodeRune(s, i, cp));
    ++n;
  }
  return n;
}

}  // namespace platform
