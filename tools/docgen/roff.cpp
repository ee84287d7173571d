#include "docgen/roff.h"

#include <cctype>

#include "platform/strings.h"

namespace docgen {

std::string Roff(std::string_view text) {
  std::string out;
  bool lineStart = true;
  for (char c : text) {
    if (lineStart && (c == '.' || c == '\'')) out += "\\&";
    if (c == '\\') {
      out += "\\e";
    } else if (c == '-') {
      out += "\\-";
    } else {
      out += c;
    }
    lineStart = c == '\n';
  }
  return out;
}

std::string RoffVerbatim(std::string_view text) {
  std::string out = ".nf\n";
  for (const std::string& line : platform::Split(text, "\n")) {
    // A line of spaces only would be a blank line with trailing white space.
    out += platform::TrimSpace(line).empty() ? "" : Roff(line);
    out += "\n";
  }
  return out + ".fi\n";
}

std::string RoffHeader(std::string_view title, std::string_view version) {
  std::string upper;
  for (char c : title) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return ".TH " + Roff(upper) + " 1 \"\" \"" + Roff(title) + " " + std::string(version) +
         "\" \"User Commands\"\n"
         // No hyphenation: flag names and variable names must stay whole.
         ".nh\n";
}

}  // namespace docgen
