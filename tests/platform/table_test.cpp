/*
 * Compares rendered tables with their exact text, trailing padding included, and checks when
 * colours are allowed. A table is filled cell by cell from left to right, and a row ends when
 * every header has its cell. Column widths depend on all the rows, so even the header line can
 * only be laid out once the last cell is known. The streamed form has to give the same text as
 * Render.
 */
#include <gtest/gtest.h>

#include "platform/term/table.h"
#include "platform/term/terminal.h"

#include <sstream>
#include <string>

namespace platform::term {
namespace {

TEST(Table, ColumnsAreWidestTextPlusTwoAndEveryCellIsPadded) {
  struct Case {
    const char* name;
    std::vector<std::vector<std::string_view>> rows;
    std::string_view want;
  };
  // In the second case "long" makes the first column 4 + 2 = 6 wide, so the header A gets five
  // spaces. A value of several lines prints as several lines, with blanks under the cells that
  // have run out.
  const Case cases[] = {
      {"header alone", {}, "A  Bb  \n"},
      {"value wider than its header", {{"long", "x"}}, "A     Bb  \nlong  x   \n"},
      {"widths in code points, not bytes", {{"héllo", "日本"}}, "A      Bb  \nhéllo  日本  \n"},
      {"empty cells still padded", {{"", ""}, {"a", "b"}}, "A  Bb  \n       \na  b   \n"},
      {"rows in the order added", {{"2", "x"}, {"1", "y"}}, "A  Bb  \n2  x   \n1  y   \n"},
      {"multi-line value splits its row",
       {{"web", "first\nsecond line"}, {"x", "y"}},
       "A    Bb           \nweb  first        \n     second line  \nx    y            \n"},
      {"trailing line end gives an empty printed line", {{"a\n", "b"}}, "A  Bb  \na  b   \n       \n"},
  };
  for (const Case& c : cases) {
    Table t({"A", "Bb"});
    for (const auto& row : c.rows)
      for (std::string_view cell : row) t.AddCell(cell);
    EXPECT_EQ(t.Render(), c.want) << c.name;
    EXPECT_EQ(t.Rows(), c.rows.size()) << c.name;
  }
}

TEST(Table, StyleWrapsTheHeaderLineAndEveryFirstCell) {
  // The header's style ends after its line feed, while a first cell's style ends after its padding
  // and is opened again on continuation lines, even where that cell is blank.
  Table t({"Name", "Description"}, {.header = sgr::kGreenUnderlined, .firstColumn = sgr::kYellow});
  t.AddCell("web");
  t.AddCell("one\ntwo");
  EXPECT_EQ(t.Render(),
            "\x1b[32;4mName  Description  \n\x1b[0m"
            "\x1b[33mweb   \x1b[0mone          \n"
            "\x1b[33m      \x1b[0mtwo          \n");
}

TEST(Table, CellsWrittenInPlaceAndPartRowsCompleted) {
  Table t({"A", "B", "C"});
  t.AddCellWith([](std::string& out) { out += "made"; });
  // One cell is enough to count as a row; Render fills the two missing cells with blanks.
  EXPECT_EQ(t.Rows(), 1u);
  EXPECT_EQ(t.Render(), "A     B  C  \nmade        \n");
}

// Written to a stream, a table goes out in pieces as its rows come: across piece ends, with
// rows of several lines, and with rows longer than a piece, the text is what Render gives.
TEST(Table, WrittenInPiecesAsRendered) {
  for (const TableStyle style :
       {TableStyle{}, TableStyle{.header = sgr::kGreenUnderlined, .firstColumn = sgr::kYellow}}) {
    Table many({"Name", "Value"}, style);
    for (int i = 0; i < 5000; ++i) {
      many.AddCell("name-" + std::to_string(i));
      many.AddCell(i % 1000 == 999 ? "two\nlines" : "välue");
    }
    // This cell is 19 characters, so the first column is 21 wide and a plain line takes 21 + 7 + 1
    // characters, plus one more byte where "välue" stands. That brings the unstyled table to just
    // over 150,000 bytes, the size asserted below.
    many.AddCell("last, part of a row");
    Table wide({"Name", "Value"}, style);
    for (const std::string_view cell : {"short", "x", "long", "", "multi\nline", "y"}) wide.AddCell(cell);
    // The long cell widens its column for every line, so all six printed lines exceed 100,000
    // bytes, not just the last.
    wide.AddCell(std::string(100'000, 'x'));
    for (Table* t : {&many, &wide}) {
      std::ostringstream out;
      t->Write(out);
      const std::string rendered = t->Render();
      ASSERT_GT(rendered.size(), 150'000u);
      // Comparing inside EXPECT_TRUE keeps a failure from printing both huge texts.
      EXPECT_TRUE(out.str() == rendered);
    }
  }
}

TEST(Colours, OnlyForATerminalWithoutNoColorOrDumbTerm) {
  struct Case {
    const char* name;
    std::vector<std::string> env;
    bool terminal;
    Colours want;
  };
  const Case cases[] = {
      {"terminal", {"TERM=xterm-256color"}, true, Colours::On},
      {"terminal without TERM", {}, true, Colours::On},
      {"not a terminal", {"TERM=xterm"}, false, Colours::Off},
      {"NO_COLOR set", {"TERM=xterm", "NO_COLOR=1"}, true, Colours::Off},
      {"NO_COLOR empty counts as unset", {"TERM=xterm", "NO_COLOR="}, true, Colours::On},
      {"dumb terminal", {"TERM=dumb"}, true, Colours::Off},
  };
  for (const Case& c : cases) {
    os::MapEnvironment env(c.env);
    EXPECT_EQ(ColoursFor(env, c.terminal), c.want) << c.name;
  }
}

TEST(Colours, StringStreamIsNoTerminal) {
  std::ostringstream out;
  EXPECT_FALSE(IsTerminal(out));
}

}  // namespace
}  // namespace platform::term
