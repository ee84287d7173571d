// The list selector against a scripted terminal.
#include <gtest/gtest.h>

#include <deque>

#include "platform/term/select.h"

namespace platform::term {
namespace {

// Feeds scripted input and records the mode changes and everything written.
class FakeTerminal final : public Terminal {
 public:
  // Once the scripted keys run out, reads report end of input, so a selector that expects more
  // keys gets an answer and does not hang.
  explicit FakeTerminal(std::string input, bool styled = false) : input_(input.begin(), input.end()), styled_(styled) {}

  Error EnterRaw() override {
    ++rawEntries;
    raw = true;
    return {};
  }
  void Restore() override { raw = false; }
  Result<std::optional<char>> ReadByte() override {
    // Every read happens in raw mode.
    EXPECT_TRUE(raw);
    // An empty optional inside a successful result means end of input, as distinct from a read
    // error.
    if (input_.empty()) return std::optional<char>();
    char c = input_.front();
    input_.pop_front();
    return c;
  }
  void Write(std::string_view text) override { written += text; }
  bool Styled() const override { return styled_; }
  std::size_t Width() const override { return width; }

  // With zero each drawn line counts as one row; the wrapping test sets a real width.
  std::size_t width = 0;

  // Counted apart from the raw flag, so a test can tell "never entered" from "entered and
  // restored".
  int rawEntries = 0;
  bool raw = false;
  std::string written;

 private:
  std::deque<char> input_;
  bool styled_;
};

std::vector<TemplateItem> names(std::initializer_list<const char*> list) {
  std::vector<TemplateItem> items;
  // The first member is the text a choice returns, and the map supplies the Name field that
  // templates look up.
  for (const char* n : list) items.push_back({n, {{"Name", n}}});
  return items;
}

// The text after the last erase: the frame on screen when the selector read its last key.
std::string lastFrame(const std::string& written) {
  // Cutting at the last erase leaves that frame at the end, still followed by the cursor movement
  // that precedes the erase. With only one frame drawn there is no earlier erase and everything is
  // returned.
  std::string shown = written.substr(0, written.rfind("\x1b[J"));
  size_t erase = shown.rfind("\x1b[J");
  return erase == std::string::npos ? shown : shown.substr(erase + 3);
}

TEST(ListSelector, KeysMoveTheHighlightAndEnterChooses) {
  struct Case {
    const char* name;
    std::string keys;
    size_t want;
  };
  // The highlight is clamped at both ends of the three items and does not wrap: five j end on
  // index 2. For "jjk" it goes 1, 2, 1. The right arrow is consumed as a whole sequence, so its
  // last letter is not taken as a key.
  const Case cases[] = {
      {"enter takes the first", "\r", 0},
      {"line feed also chooses", "\n", 0},
      {"arrow down", "\x1b[B\r", 1},
      {"application-mode arrow down", "\x1bOB\r", 1},
      {"j j k", "jjk\r", 1},
      {"ctrl-n ctrl-p", "\x0e\x0e\x10\r", 1},
      {"up at the top stays", "\x1b[Ak\r", 0},
      {"down at the bottom stays", "jjjjj\r", 2},
      {"other keys are ignored", "x \x1b[C\r", 0},
  };
  for (const auto& c : cases) {
    FakeTerminal term(c.keys);
    auto got = Select{.Label = "Pick", .Items = names({"a", "b", "c"}), .Templates = std::nullopt}.Run(term);
    ASSERT_TRUE(got) << c.name << ": " << got.error().Text();
    EXPECT_EQ(got->index, c.want) << c.name;
    // The items are a, b and c, so index 1 must come back with the text "b".
    EXPECT_EQ(got->text, std::string(1, static_cast<char>('a' + c.want))) << c.name;
    EXPECT_FALSE(term.raw) << c.name;
  }
}

TEST(ListSelector, InterruptAndEndOfInputAreErrorsAndRestoreTheMode) {
  struct Case {
    const char* name;
    std::string keys;
    const Error& want;
    const char* text;
  };
  // Running out of input counts the same as ctrl-d, also in the middle of an escape sequence. Some
  // rows move the highlight first, so the exit is checked after a redraw too.
  const Case cases[] = {
      {"ctrl-c", "j\x03", ErrInterrupt, "^C"},
      {"ctrl-d", "\x04", ErrEOF, "^D"},
      {"end of input", "jj", ErrEOF, "^D"},
      {"end inside an escape sequence", "\x1b[", ErrEOF, "^D"},
  };
  for (const auto& c : cases) {
    FakeTerminal term(c.keys);
    auto got = Select{.Label = "Pick", .Items = names({"a", "b"}), .Templates = std::nullopt}.Run(term);
    ASSERT_FALSE(got) << c.name;
    EXPECT_TRUE(Is(got.error(), c.want)) << c.name;
    EXPECT_EQ(got.error().Text(), c.text) << c.name;
    EXPECT_EQ(term.rawEntries, 1) << c.name;
    EXPECT_FALSE(term.raw) << c.name;
    // What was drawn is erased at the end: the output ends with the erase of the last frame.
    EXPECT_TRUE(term.written.ends_with("\r\x1b[3A\x1b[J")) << c.name << ": " << term.written;
  }
}

TEST(ListSelector, DrawsLabelHelpPageAndDetails) {
  FakeTerminal term("j\r");
  Select select{
      .Label = "Choose one",
      .Items = names({"a", "b"}),
      .Templates = SelectTemplates{"> {{ .Name }}", "{{ .Name }}", "\n-- {{ \"Name:\" | faint }} {{ .Name }}"}};
  auto got = select.Run(term);
  ASSERT_TRUE(got);
  const std::string first = "Choose one\nUse the arrow keys or j/k to move, Enter to choose\n> a\nb\n\n-- Name: a";
  const std::string second = "Choose one\nUse the arrow keys or j/k to move, Enter to choose\na\n> b\n\n-- Name: b";
  // Each frame contains five newlines, hence five rows up. The whole frame is erased and drawn
  // again after a move, and the last one is erased when the choice is made.
  EXPECT_EQ(term.written, first + "\r\x1b[5A\x1b[J" + second + "\r\x1b[5A\x1b[J");
}

TEST(ListSelector, WrappedLinesAreErasedWhole) {
  // At 10 columns the 11-character label takes two rows and the 50-character help line five; the styled
  // item's escape sequences take none.
  FakeTerminal term("\r", true);
  term.width = 10;
  Select select{
      .Label = "Eleven char", .Items = names({"a"}), .Templates = SelectTemplates{"{{ .Name | faint }}", "", ""}};
  ASSERT_TRUE(select.Run(term));
  // Two rows for the label, five for the help line and one for the item make eight, so the cursor
  // has to climb seven. Counting the escape sequences as text would give a higher number.
  EXPECT_TRUE(term.written.ends_with("\r\x1b[7A\x1b[J")) << term.written;
}

TEST(ListSelector, StylesFollowTheTerminal) {
  FakeTerminal term("\r", true);
  Select select{.Label = "L", .Items = names({"a"}), .Templates = SelectTemplates{"{{ .Name | faint }}", "", ""}};
  ASSERT_TRUE(select.Run(term));
  // The same faint that vanishes on a plain terminal is written here as an escape pair, and the
  // built-in help line is styled too.
  EXPECT_EQ(term.written,
            "L\n\x1b[2mUse the arrow keys or j/k to move, Enter to choose\x1b[0m\n\x1b[2ma\x1b[0m\r\x1b[2A\x1b[J");
}

TEST(ListSelector, ALongListScrollsAPageOfFiveWithAHint) {
  // Six moves from index 0 reach index 6, which is p7. The page of five shifts just far enough to
  // show it, from p3 to p7, leaving two items above and one below.
  FakeTerminal term("jjjjjj\r");
  auto got =
      Select{.Label = "L", .Items = names({"p1", "p2", "p3", "p4", "p5", "p6", "p7", "p8"}), .Templates = std::nullopt}
          .Run(term);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->index, 6u);
  // The first carriage return starts the first erase, so the text before it is exactly the first
  // frame.
  const std::string firstFrame = term.written.substr(0, term.written.find('\r'));
  EXPECT_EQ(firstFrame,
            "L\nUse the arrow keys or j/k to move, Enter to choose\n> p1\n  p2\n  p3\n  p4\n  p5\n"
            "  (0 more above, 3 more below)");
  // Eight lines are on screen: label, help, five items and the hint. That gives the seven rows up
  // at the end.
  EXPECT_EQ(lastFrame(term.written),
            "L\nUse the arrow keys or j/k to move, Enter to choose\n  p3\n  p4\n  p5\n  p6\n> p7\n"
            "  (2 more above, 1 more below)\r\x1b[7A");
}

TEST(ListSelector, TemplateErrorsFailAndRestore) {
  struct Case {
    const char* name;
    SelectTemplates templates;
    const char* want;
  };
  // The last case leaves both item templates empty, so the failure can only come from the details
  // template.
  const Case cases[] = {
      {"malformed", {"{{ .Name", "", ""}, "template: unclosed action"},
      {"unknown field", {"{{ .Nope }}", "", ""}, "template: can't evaluate field Nope of the item"},
      {"unknown field in details", {"", "", "{{ .ID }}"}, "template: can't evaluate field ID of the item"},
  };
  for (const auto& c : cases) {
    FakeTerminal term("\r");
    auto got = Select{.Label = "L", .Items = names({"a"}), .Templates = c.templates}.Run(term);
    ASSERT_FALSE(got) << c.name;
    EXPECT_EQ(got.error().Text(), c.want) << c.name;
    // A template failure must not leave the terminal in raw mode, whenever it is noticed.
    EXPECT_FALSE(term.raw) << c.name;
  }
}

TEST(ListSelector, NoItemsIsAnError) {
  FakeTerminal term("\r");
  auto got = Select{.Label = "L", .Items = {}, .Templates = std::nullopt}.Run(term);
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().Text(), "no items to select from");
  // The empty list is refused before raw mode is entered, so there is nothing to restore.
  EXPECT_EQ(term.rawEntries, 0);
}

}  // namespace
}  // namespace platform::term
