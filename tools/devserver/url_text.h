#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace devserver {

// Percent-decoding; with plusIsSpace (form and query text) "+" becomes a space. Returns nothing
// for a malformed escape.
std::optional<std::string> PercentDecode(std::string_view text, bool plusIsSpace);

// Percent-encoding for query and form values (space as "+").
std::string FormEscape(std::string_view text);

// Name/value pairs of form or query text in their order; nothing when an escape is malformed.
using FormFields = std::multimap<std::string, std::string>;
std::optional<FormFields> ParseForm(std::string_view text);

// The first value of name, or empty.
std::string FirstValue(const FormFields& fields, const std::string& name);

// The decoded segments of a request target's path (the text before "?"), without the leading
// empty one: "/a/b%2Fc/" gives {"a", "b/c", ""}. Nothing when an escape is malformed.
std::optional<std::vector<std::string>> PathSegments(std::string_view target);

// The raw query of a request target (text after the first "?"), or empty.
std::string_view RawQuery(std::string_view target);

// Whether the text matches a glob in which "*" stands for any run of characters other than "/"
// and "**" for any run at all.
bool GlobMatch(std::string_view pattern, std::string_view text);

}  // namespace devserver
