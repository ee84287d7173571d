/*
 * Runs an interactive list as a loop that draws a frame, reads one key and moves the highlight.
 * Select::Run checks the items and parses the templates before the terminal goes raw, then hands
 * over to a Session, whose destructor erases the drawing and restores the terminal on every
 * return. Each frame is built as one text, and its height in screen rows is remembered because the
 * next draw has to climb back over it.
 */
#include "platform/term/select.h"

#include <fmt/format.h>

#include <algorithm>

namespace platform::term {

const Error ErrInterrupt = NewError("^C");
const Error ErrEOF = NewError("^D");

namespace {

constexpr std::string_view kHelp = "Use the arrow keys or j/k to move, Enter to choose";

enum class Key { Up, Down, Enter, Interrupt, End, Other };

// Reads one key; escape sequences for the arrow keys ("ESC [ A", "ESC O A") count as one.
Result<Key> readKey(Terminal& terminal) {
  auto next = terminal.ReadByte();
  if (!next) return Fail(next.error());
  // The result holds an optional: a failed result is a read error, while an empty optional is the
  // end of input and ends the list just as Ctrl-D does.
  if (!*next) return Key::End;
  // In raw mode control keys arrive as plain bytes: 3 is Ctrl-C, 4 Ctrl-D, 14 Ctrl-N, 16 Ctrl-P.
  // 27 is ESC and goes on to the arrow sequences below.
  switch (**next) {
    case '\r':
    case '\n':
      return Key::Enter;
    case 3:
      return Key::Interrupt;
    case 4:
      return Key::End;
    case 'k':
    case 16:
      return Key::Up;
    case 'j':
    case 14:
      return Key::Down;
    case 27:
      break;
    default:
      return Key::Other;
  }
  auto bracket = terminal.ReadByte();
  if (!bracket) return Fail(bracket.error());
  if (!*bracket) return Key::End;
  if (**bracket != '[' && **bracket != 'O') return Key::Other;
  auto final = terminal.ReadByte();
  if (!final) return Fail(final.error());
  if (!*final) return Key::End;
  if (**final == 'A') return Key::Up;
  if (**final == 'B') return Key::Down;
  return Key::Other;
}

struct Compiled {
  Template active;
  Template inactive;
  std::optional<Template> details;
};

Result<Compiled> compile(const std::optional<SelectTemplates>& given) {
  SelectTemplates t = given.value_or(SelectTemplates{"> {{ . }}", "  {{ . }}", ""});
  auto active = Template::Parse(t.Active);
  if (!active) return Fail(active.error());
  auto inactive = Template::Parse(t.Inactive);
  if (!inactive) return Fail(inactive.error());
  Compiled c{std::move(*active), std::move(*inactive), std::nullopt};
  // An empty details text leaves the optional unset, so frame adds no line for it at all.
  if (!t.Details.empty()) {
    auto details = Template::Parse(t.Details);
    if (!details) return Fail(details.error());
    c.details = std::move(*details);
  }
  return c;
}

std::string faint(std::string_view text, bool styled) {
  return styled ? fmt::format("\x1b[2m{}\x1b[0m", text) : std::string(text);
}

// One frame: its lines joined by line feeds, the cursor left at the end of the last line.
Result<std::string> frame(const Select& select, const Compiled& t, std::size_t cursor, std::size_t top, bool styled) {
  std::string out = select.Label + "\n" + faint(kHelp, styled);
  // A list shorter than the page ends early: 3 items with a page of 5 give end = 3.
  const std::size_t end = std::min(select.Items.size(), top + select.Size);
  for (std::size_t i = top; i < end; ++i) {
    auto line = (i == cursor ? t.active : t.inactive).Render(select.Items[i], styled);
    if (!line) return Fail(line.error());
    out += "\n" + *line;
  }
  // With 12 items, a page of 5 and top = 3, end is 8 and the hint reads 3 above, 4 below.
  if (select.Items.size() > select.Size) {
    out += "\n" + faint(fmt::format("  ({} more above, {} more below)", top, select.Items.size() - end), styled);
  }
  if (t.details) {
    auto details = t.details->Render(select.Items[cursor], styled);
    if (!details) return Fail(details.error());
    out += "\n" + *details;
  }
  return out;
}

// The screen rows a line takes when the terminal wraps it at width columns; SGR sequences take
// no room and every code point one column.
std::size_t rows(std::string_view line, std::size_t width) {
  std::size_t columns = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '\x1b') {
      // Skips to the "m" that ends the sequence; an unfinished one ends the count.
      std::size_t end = line.find('m', i);
      if (end == std::string_view::npos) break;
      i = end;
      continue;
    }
    // UTF-8 continuation bytes look like 10xxxxxx, so counting the other bytes counts code points.
    if ((static_cast<unsigned char>(line[i]) & 0xC0) != 0x80) ++columns;
  }
  // An empty line still takes a row, and a width of 0 must not reach the division.
  if (width == 0 || columns == 0) return 1;
  // Rounds up: at width 80, 80 columns take one row and 81 take two.
  return (columns + width - 1) / width;
}

std::size_t rowsDrawn(std::string_view text, std::size_t width) {
  std::size_t total = 0;
  for (;;) {
    std::size_t end = text.find('\n');
    total += rows(text.substr(0, end), width);
    if (end == std::string_view::npos) return total;
    text.remove_prefix(end + 1);
  }
}

// Moves the cursor back to the first line drawn and erases from there to the end of the screen.
std::string erase(std::size_t linesDrawn) {
  // The cursor stands on the last row drawn, so 4 rows need a move of 3. One row needs none, and
  // the sequence is left out because terminals take a count of 0 as 1.
  std::string out = "\r";
  if (linesDrawn > 1) out += fmt::format("\x1b[{}A", linesDrawn - 1);
  return out + "\x1b[J";
}

class Session {
 public:
  Session(const Select& select, Terminal& terminal, Compiled templates)
      : select_(select), terminal_(terminal), t_(std::move(templates)) {}
  // Runs on errors too, even when EnterRaw failed. drawn_ is 0 until a frame has been written, so
  // nothing above the list is erased.
  ~Session() {
    if (drawn_ > 0) terminal_.Write(erase(drawn_));
    terminal_.Restore();
  }

  Result<Selected> run() {
    if (Error err = terminal_.EnterRaw()) return Fail(err);
    for (;;) {
      if (Error err = draw()) return Fail(err);
      auto key = readKey(terminal_);
      if (!key) return Fail(key.error());
      switch (*key) {
        case Key::Up:
          if (cursor_ > 0) --cursor_;
          break;
        case Key::Down:
          if (cursor_ + 1 < select_.Items.size()) ++cursor_;
          break;
        case Key::Enter:
          return Selected{cursor_, select_.Items[cursor_].text};
        case Key::Interrupt:
          return Fail(ErrInterrupt);
        case Key::End:
          return Fail(ErrEOF);
        case Key::Other:
          break;
      }
      // Keep the highlighted item on the page.
      if (cursor_ < top_) top_ = cursor_;
      // With a page of 5 and top_ = 0, moving to item 5 makes top_ 1. This needs a page size of at
      // least 1, or top_ would pass the cursor.
      if (cursor_ >= top_ + select_.Size) top_ = cursor_ + 1 - select_.Size;
    }
  }

 private:
  Error draw() {
    auto text = frame(select_, t_, cursor_, top_, terminal_.Styled());
    if (!text) return text.error();
    // The erase is sized by the previous frame, so drawn_ may change only after it has been built.
    terminal_.Write((drawn_ > 0 ? erase(drawn_) : std::string()) + *text);
    drawn_ = rowsDrawn(*text, terminal_.Width());
    return {};
  }

  const Select& select_;
  Terminal& terminal_;
  Compiled t_;
  std::size_t cursor_ = 0;
  std::size_t top_ = 0;
  std::size_t drawn_ = 0;
};

}  // namespace

Result<Selected> Select::Run(Terminal& terminal) const {
  if (Items.empty()) return Fail(NewError("no items to select from"));
  auto templates = compile(Templates);
  if (!templates) return Fail(templates.error());
  // Run is const, so the page size is raised to at least 1 in a copy. Session keeps a reference to
  // that copy, which must therefore be declared before it.
  Select sized = *this;
  sized.Size = std::max<std::size_t>(sized.Size, 1);
  Session session(sized, terminal, std::move(*templates));
  return session.run();
}

}  // namespace platform::term
