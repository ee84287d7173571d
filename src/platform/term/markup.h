#pragma once

#include <iosfwd>
#include <mutex>
#include <string>
#include <string_view>

namespace platform::term {

// Renders colour mark-up: the tags "[bold]", "[yellow]", "[green]" and "[reset]" become ECMA-48
// SGR sequences, any other bracketed text is kept as it stands, and a reset sequence closes the
// text so that colours never leak into what is printed next.
std::string RenderMarkup(std::string_view text);

// Prints rendered mark-up to one stream; safe for concurrent use, each text written whole.
class MarkupPrinter {
 public:
  explicit MarkupPrinter(std::ostream& out) : out_(out) {}

  void Print(std::string_view text);

 private:
  std::mutex mutex_;
  std::ostream& out_;
};

}  // namespace platform::term
