#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The three ways this program puts text in double quotes, which share their short escapes:
// JSON (json::AppendString), messages (Quote) and dotenv values.
enum class QuoteForm { Json, Message, Dotenv };

// The two-character escape that form writes for c ("\\n" for a line feed), or "" where the form
// has none for it and writes c its own way: JSON as \u00XX, a message as \xNN or \uNNNN, a dotenv
// value as it is.
std::string_view ShortEscape(QuoteForm form, char32_t c);

// The text in double quotes with Go-style escapes (\n, \t, \", \\, \xNN for invalid or
// control bytes, \uNNNN for unprintable code points), as "%q" renders it in messages.
std::string Quote(std::string_view s);

// ASCII letter-case helpers; other bytes are left alone.
std::string ToLower(std::string_view s);
std::string ToUpper(std::string_view s);
// Appends ToUpper(s) to out without a text of its own.
void AppendUpper(std::string& out, std::string_view s);
bool EqualFold(std::string_view a, std::string_view b);
bool HasPrefixFold(std::string_view s, std::string_view prefix);

// Splits at every occurrence of sep; "a==b" at "=" gives {"a", "", "b"}, "" gives {""}.
std::vector<std::string> Split(std::string_view s, std::string_view sep);
std::string Join(const std::vector<std::string>& parts, std::string_view sep);

// Removes leading and trailing ASCII white space.
std::string_view TrimSpace(std::string_view s);

// Decodes the UTF-8 sequence that starts at s[i] (i < s.size()): its length, with the code point
// in cp, or 0 when the bytes there are not valid UTF-8 (overlong forms and surrogates included).
std::size_t DecodeRune(std::string_view s, std::size_t i, char32_t& cp);

// Whether s is valid UTF-8 throughout.
bool ValidUtf8(std::string_view s);

// Number of Unicode code points in UTF-8 text (an invalid byte counts as one).
std::size_t CodePointCount(std::string_view s);

}  // namespace platform
