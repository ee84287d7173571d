#pragma once

#include <iosfwd>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/term/terminal.h"

namespace platform::term {

// Renders colour mark-up: the tags "[bold]", "[yellow]", "[green]" and "[reset]" become ECMA-48
// SGR sequences, any other bracketed text is kept as it stands, and a reset sequence closes the
// text so that colours never leak into what is printed next. With colours off the tags are
// dropped and no sequence is written.
std::string RenderMarkup(std::string_view text, Colours colours = Colours::On);

// Prints rendered mark-up to one stream; safe for concurrent use, each text written whole.
class MarkupPrinter {
 public:
  explicit MarkupPrinter(std::ostream& out, Colours colours = Colours::On) : out_(out), colours_(colours) {}

  void Print(std::string_view text);

 private:
  std::mutex mutex_;
  std::ostream& out_;
  Colours colours_;
};

}  // namespace platform::term
