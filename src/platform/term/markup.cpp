#include "platform/term/markup.h"

#include <array>
#include <ostream>
#include <utility>

namespace platform::term {

namespace {

constexpr std::string_view kReset = "\x1b[0m";

constexpr std::array<std::pair<std::string_view, std::string_view>, 4> kTags{{
    {"[reset]", "\x1b[0m"},
    {"[bold]", "\x1b[1m"},
    {"[green]", "\x1b[32m"},
    {"[yellow]", "\x1b[33m"},
}};

}  // namespace

std::string RenderMarkup(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 16);
  std::size_t i = 0;
  while (i < text.size()) {
    bool matched = false;
    if (text[i] == '[') {
      for (const auto& [tag, sgr] : kTags) {
        if (text.substr(i, tag.size()) == tag) {
          out.append(sgr);
          i += tag.size();
          matched = true;
          break;
        }
      }
    }
    if (!matched) out.push_back(text[i++]);
  }
  out.append(kReset);
  return out;
}

void MarkupPrinter::Print(std::string_view text) {
  const std::string rendered = RenderMarkup(text);
  std::lock_guard lock(mutex_);
  out_.write(rendered.data(), static_cast<std::streamsize>(rendered.size()));
  out_.flush();
}

}  // namespace platform::term
