/*
 * Checks that bracketed style tags become terminal escape sequences, or vanish when colours are
 * off, and that unknown tags stay as text. A reset closes each rendered text.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "platform/term/markup.h"

namespace platform::term {
namespace {

TEST(Markup, RendersTagsAndResetsAfterTheText) {
  struct Case {
    const char* name;
    std::string_view in;
    std::string_view want;
  };
  // In "[[bold]]" only the inner tag is recognised, so the outer brackets are printed around it.
  const Case cases[] = {
      {"bold yellow line", "[bold][yellow]Opened at x.\n", "\x1b[1m\x1b[33mOpened at x.\n\x1b[0m"},
      {"bold green", "[bold][green]Success!\n", "\x1b[1m\x1b[32mSuccess!\n\x1b[0m"},
      {"plain text still resets", "plain", "plain\x1b[0m"},
      {"unknown tag kept", "[blue]x [bold", "[blue]x [bold\x1b[0m"},
      {"tag in the middle", "a[reset]b", "a\x1b[0mb\x1b[0m"},
      {"brackets around text", "[[bold]]", "[\x1b[1m]\x1b[0m"},
  };
  for (const auto& c : cases) EXPECT_EQ(RenderMarkup(c.in), c.want) << c.name;
}

TEST(Markup, WithoutColoursTagsAreDroppedAndTextsStay) {
  // With colours off the final reset is left out as well, so no escape sequence remains.
  EXPECT_EQ(RenderMarkup("[bold][yellow]Opened at x.\n", Colours::Off), "Opened at x.\n");
  EXPECT_EQ(RenderMarkup("[blue]x [bold", Colours::Off), "[blue]x [bold");
  std::ostringstream out;
  MarkupPrinter printer(out, Colours::Off);
  printer.Print("[bold][green]Success!\n");
  EXPECT_EQ(out.str(), "Success!\n");
}

TEST(Markup, PrinterWritesEachTextWhole) {
  std::ostringstream out;
  MarkupPrinter printer(out);
  printer.Print("[green]a");
  printer.Print("b");
  // Each Print ends with its own reset, so the green of the first text cannot spill into the
  // second.
  EXPECT_EQ(out.str(), "\x1b[32ma\x1b[0mb\x1b[0m");
}

}  // namespace
}  // namespace platform::term
