/*
 * Replaces a fixed set of bracketed tags with terminal sequences in one left-to-right pass, and
 * writes the result to a stream. Rendering is done before the lock is taken, so the lock covers
 * only the write and the flush.
 */
#include "platform/term/markup.h"

#include <array>
#include <ostream>
#include <utility>

namespace platform::term {

namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 4> kTags{{
    {"[reset]", sgr::kReset},
    {"[bold]", sgr::kBold},
    {"[green]", sgr::kGreen},
    {"[yellow]", sgr::kYellow},
}};

}  // namespace

std::string RenderMarkup(std::string_view text, Colours colours) {
  std::string out;
  out.reserve(text.size() + 16);
  std::size_t i = 0;
  while (i < text.size()) {
    bool matched = false;
    if (text[i] == '[') {
      for (const auto& [tag, sequence] : kTags) {
        // substr stops at the end of the text, so a cut-off tag such as "[bol" compares unequal
        // and its bracket is copied like any other character.
        if (text.substr(i, tag.size()) == tag) {
          if (colours == Colours::On) out.append(sequence);
          i += tag.size();
          matched = true;
          break;
        }
      }
    }
    if (!matched) out.push_back(text[i++]);
  }
  if (colours == Colours::On) out.append(sgr::kReset);
  return out;
}

void MarkupPrinter::Print(std::string_view text) {
  const std::string rendered = RenderMarkup(text, colours_);
  std::lock_guard lock(mutex_);
  out_.write(rendered.data(), static_cast<std::streamsize>(rendered.size()));
  out_.flush();
}

}  // namespace platform::term
