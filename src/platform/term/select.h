#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/error.h"
#include "platform/term/template.h"
#include "platform/term/terminal.h"

namespace platform::term {

// The display templates of a list selector (see Template); each is rendered with the item.
struct SelectTemplates {
  std::string Active;    // the highlighted item
  std::string Inactive;  // every other item on the page
  std::string Details;   // shown below the page for the highlighted item; empty: none
};

struct Selected {
  std::size_t index;
  std::string text;  // the chosen item's text
};

// An interactive list: the label, a help line, a page of items with the highlighted one drawn
// by the active template, a scroll hint when the list is longer than the page, and the details
// of the highlighted item. Up/Down, k/j and Ctrl-P/Ctrl-N move, Enter chooses.
struct Select {
  std::string Label;
  std::vector<TemplateItem> Items;
  // None: "> {{ . }}" and "  {{ . }}" without details.
  std::optional<SelectTemplates> Templates;
  std::size_t Size = 5;  // items per page

  // Runs the selector on the terminal, which is raw while it runs and restored on every way
  // out. What the selector drew is erased when it ends. Fails with ErrInterrupt, ErrEOF, a
  // template error, a read error, or "no items to select from".
  Result<Selected> Run(Terminal& terminal) const;
};

// Ctrl-C: the error text "^C". Ctrl-D or the end of input: "^D". Compared by identity.
extern const Error ErrInterrupt;
extern const Error ErrEOF;

}  // namespace platform::term
