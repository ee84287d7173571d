#pragma once

#include <string>
#include <string_view>

namespace docgen {

// Text made safe for a manual page: backslashes and dashes escaped, and a line that would start
// with a control character guarded.
std::string Roff(std::string_view text);

// The lines of text as they stand (no filling), each escaped.
std::string RoffVerbatim(std::string_view text);

// The page header of section 1, with the package version in the footer.
std::string RoffHeader(std::string_view title, std::string_view version);

}  // namespace docgen
