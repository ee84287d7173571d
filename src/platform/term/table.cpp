/*
 * Lays out text tables with columns fitted to their widest cell, either collected whole or
 * streamed through a bounded buffer. A row without line ends is sized exactly and then written in
 * place; other rows are built line by line. Table keeps only the sizes and widths of its cells
 * beside one text buffer, and rebuilds the views when writing. Columns must be fitted to every
 * cell before output starts: TableWriter emits the header on construction, and a cell wider than
 * its column would make the unsigned padding wrap around.
 */
#include "platform/term/table.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <ostream>

#include "platform/strings.h"
#include "platform/term/terminal.h"

namespace platform::term {

namespace {

// An empty text gives one empty line, and a line feed at the end gives an empty last line: "a\n"
// becomes "a" and "".
std::vector<std::string_view> splitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) {
      lines.push_back(text.substr(start));
      return lines;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
}

// Whether text is one line of ASCII, whose width is its length: eight bytes at a time (the last
// word overlapping the one before, a short text gathered into one), a word passes when no byte
// has its top bit set and none is a line end.
bool oneAsciiLine(std::string_view text) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  constexpr std::uint64_t kTops = kOnes * 0x80;
  const auto passes = [](std::uint64_t w) {
    // The XOR turns line feeds into zero bytes, and (x - kOnes) & ~x sets the top bit of a zero
    // byte: 0x00 - 0x01 gives 0xFF. The borrow may also mark the byte above, but only when a zero
    // byte exists, so the answer for the word stays right.
    const std::uint64_t x = w ^ (kOnes * '\n');
    return ((w | ((x - kOnes) & ~x)) & kTops) == 0;
  };
  const char* p = text.data();
  const std::size_t n = text.size();
  std::uint64_t w = 0;
  if (n >= 8) {
    // For n = 20 the loop takes the words at 0 and 8, and the load below takes bytes 12 to 19. For
    // n = 8 the loop does nothing.
    for (std::size_t i = 0; i + 8 < n; i += 8) {
      std::memcpy(&w, p + i, sizeof w);
      if (!passes(w)) return false;
    }
    std::memcpy(&w, p + n - 8, sizeof w);
    return passes(w);
  }
  if (n >= 4) {
    std::uint32_t head;
    std::uint32_t tail;
    std::memcpy(&head, p, sizeof head);
    std::memcpy(&tail, p + n - 4, sizeof tail);
    // For n = 6, head is bytes 0 to 3 and tail bytes 2 to 5; checking a byte twice does no harm.
    return passes(head | std::uint64_t{tail} << 32);
  }
  // The unused high bytes stay zero, which passes both tests, so an empty text counts as ASCII.
  for (std::size_t i = 0; i < n; ++i) w |= std::uint64_t{static_cast<unsigned char>(p[i])} << (8 * i);
  return passes(w);
}

// Copies s to at; gives the end of the copy. Cell texts are mostly short: up to 32 bytes they
// are copied as two pieces of a fixed size that may overlap, without a call.
char* put(char* at, std::string_view s) {
  const char* p = s.data();
  const std::size_t n = s.size();
  // For n = 20 the pieces cover bytes 0 to 15 and 4 to 19. Exactly n bytes are written, which
  // matters because writeOneLine works in room with nothing to spare.
  if (n >= 16 && n <= 32) {
    std::memcpy(at, p, 16);
    std::memcpy(at + n - 16, p + n - 16, 16);
  } else if (n >= 8 && n < 16) {
    std::memcpy(at, p, 8);
    std::memcpy(at + n - 8, p + n - 8, 8);
  } else if (n >= 4 && n < 8) {
    std::memcpy(at, p, 4);
    std::memcpy(at + n - 4, p + n - 4, 4);
  } else if (n > 32) {
    std::memcpy(at, p, n);
  } else {
    for (std::size_t i = 0; i < n; ++i) at[i] = p[i];
  }
  return at + n;
}

// The width of a text that is not one line of ASCII: its widest line in code points. Kept out
// of MeasureCell, which then stays a small function for the usual text.
[[gnu::noinline]] TableCell measureLines(std::string_view text) {
  TableCell cell{.text = text};
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find('\n', start);
    // Without a further line feed the length passed is npos, which takes the rest of the text.
    const std::string_view line = text.substr(start, end == std::string_view::npos ? end : end - start);
    cell.width = std::max(cell.width, CodePointCount(line));
    if (end == std::string_view::npos) return cell;
    cell.multiLine = true;
    start = end + 1;
  }
}

}  // namespace

TableCell MeasureCell(std::string_view text) {
  if (oneAsciiLine(text)) return {.text = text, .width = text.size()};
  return measureLines(text);
}

// Columns start at their header's width. Headers leave ascii_ alone, as it speaks only of the
// cells fitted later. widthsTotal_ is the sum of widths_, and FitAscii keeps the two in step.
TableLayout::TableLayout(std::initializer_list<std::string_view> headers, TableStyle style)
    : headers_(headers.begin(), headers.end()), style_(style), ascii_(headers.size(), true) {
  widths_.reserve(headers_.size());
  for (const std::string& header : headers_) widths_.push_back(MeasureCell(header).width);
  for (std::size_t width : widths_) widthsTotal_ += width;
}

void TableLayout::AppendHeader(std::string& out) const {
  std::vector<TableCell> cells;
  cells.reserve(headers_.size());
  for (const std::string& header : headers_) cells.push_back(MeasureCell(header));
  appendRow(out, cells, style_.header, Span::WholeLine);
}

void TableLayout::AppendRow(std::string& out, std::span<const TableCell> cells) const {
  appendRow(out, cells, style_.firstColumn, Span::FirstCell);
}

std::size_t TableLayout::OneLineSize(std::span<const TableCell> cells) const {
  return oneLineSize(cells, style_.firstColumn);
}

void TableLayout::WriteOneLine(char* room, std::size_t size, std::span<const TableCell> cells) const {
  writeOneLine(room, size, cells, style_.firstColumn, Span::FirstCell);
}

std::size_t TableLayout::BlankLineSize() const {
  // Takes the longer of the two styles and counts a reset even without any style, so this is an
  // upper bound for both header and rows.
  std::size_t size = 1 + std::max(style_.header.size(), style_.firstColumn.size()) + sgr::kReset.size();
  for (std::size_t width : widths_) size += width + 2;
  return size;
}

std::size_t TableLayout::oneLineSize(std::span<const TableCell> cells, std::string_view style) const {
  if (widths_.empty()) return 0;
  // Line end, column widths, two spaces per column and the sequences: unstyled widths 5 and 3 give
  // 1 + 8 + 4 = 13. A real row is never 0, which leaves 0 free to mean that it cannot be written
  // on one line.
  std::size_t size = 1 + widthsTotal_ + 2 * widths_.size() + (style.empty() ? 0 : style.size() + sgr::kReset.size());
  for (const TableCell& cell : cells.first(std::min(cells.size(), widths_.size()))) {
    if (cell.multiLine) return 0;
    // Padding is counted in code points but room in bytes, so a two-byte "é" of width 1 adds one
    // byte.
    size += cell.text.size() - cell.width;
  }
  return size;
}

void TableLayout::writeOneLine(char* room, std::size_t size, std::span<const TableCell> cells, std::string_view style,
                               Span span) const {
  // The room filled with the padding first, the texts written over it.
  std::memset(room, ' ', size);
  const std::size_t columns = widths_.size();
  cells = cells.first(std::min(cells.size(), columns));
  const bool styled = !style.empty();
  char* w = styled ? put(room, style) : room;
  for (std::size_t column = 0; column < columns; ++column) {
    std::size_t width = 0;
    if (column < cells.size()) {
      w = put(w, cells[column].text);
      width = cells[column].width;
    }
    // Steps over padding already in place: "abc" in a column of 5 skips 5 + 2 - 3 = 4 spaces. A
    // missing cell has width 0 and skips the whole column.
    w += widths_[column] + 2 - width;
    // The reset follows the padding, so the style covers the spaces of the first column too.
    if (column == 0 && styled && span == Span::FirstCell) w = put(w, sgr::kReset);
  }
  *w++ = '\n';
  if (styled && span == Span::WholeLine) put(w, sgr::kReset);
}

void TableLayout::appendRow(std::string& out, std::span<const TableCell> cells, std::string_view style,
                            Span span) const {
  if (widths_.empty()) return;
  const std::size_t size = oneLineSize(cells, style);
  // A table without columns has already returned, so 0 here means that a cell holds a line end.
  if (size == 0) {
    appendLines(out, cells.first(std::min(cells.size(), widths_.size())), style, span);
    return;
  }
  const std::size_t at = out.size();
  out.resize(at + size);
  writeOneLine(out.data() + at, size, cells, style, span);
}

// Expects no more cells than columns, which appendRow ensures. Columns without a cell keep an
// empty list of lines and print as padding.
void TableLayout::appendLines(std::string& out, std::span<const TableCell> cells, std::string_view style,
                              Span span) const {
  const std::size_t columns = widths_.size();
  // Each value split into its lines.
  std::vector<std::vector<std::string_view>> lines(columns);
  std::size_t height = 1;
  for (std::size_t column = 0; column < cells.size(); ++column) {
    lines[column] = splitLines(cells[column].text);
    height = std::max(height, lines[column].size());
  }
  const bool styled = !style.empty();
  for (std::size_t k = 0; k < height; ++k) {
    if (styled && span == Span::WholeLine) out.append(style);
    for (std::size_t column = 0; column < columns; ++column) {
      // "a\nb" beside "x" prints a and x, then b and a blank cell.
      const std::string_view piece = k < lines[column].size() ? lines[column][k] : std::string_view();
      const bool styledCell = styled && span == Span::FirstCell && column == 0;
      if (styledCell) out.append(style);
      out.append(piece);
      out.append(widths_[column] + 2 - CodePointCount(piece), ' ');
      if (styledCell) out.append(sgr::kReset);
    }
    out.push_back('\n');
    if (styled && span == Span::WholeLine) out.append(sgr::kReset);
  }
}

// Keeps a reference to the layout, which must outlive the writer. The buffer starts uninitialised;
// only its first used_ bytes are ever written out.
TableWriter::TableWriter(const TableLayout& layout, std::ostream& out)
    : layout_(layout), out_(out), piece_(std::make_unique_for_overwrite<char[]>(kPiece)) {
  std::string header;
  layout_.AppendHeader(header);
  write(header);
}

void TableWriter::Row(std::span<const TableCell> cells) {
  const std::size_t size = layout_.OneLineSize(cells);
  // A size of 0 also comes from a layout without columns, for which writeApart adds nothing.
  if (size == 0 || size > kPiece) {
    writeApart(cells);
    return;
  }
  // Rows are not split between pieces: with 65500 bytes used, a row of 100 would pass 65536, so
  // the piece goes out first. The check above ensures that the row fits an empty one.
  if (used_ + size > kPiece) flush();
  layout_.WriteOneLine(piece_.get() + used_, size, cells);
  used_ += size;
}

// Several lines, or one longer than a piece: made apart. Kept out of Row, the way of almost
// every row.
[[gnu::noinline]] void TableWriter::writeApart(std::span<const TableCell> cells) {
  std::string lines;
  layout_.AppendRow(lines, cells);
  write(lines);
}

// No destructor does this, so rows still in the piece are lost if Finish is not called.
void TableWriter::Finish() {
  flush();
  out_.flush();
}

void TableWriter::write(std::string_view text) {
  // Also flushes before an oversized text, which goes straight to the stream and must not overtake
  // the rows still buffered.
  if (used_ + text.size() > kPiece) flush();
  if (text.size() > kPiece) {
    out_.write(text.data(), static_cast<std::streamsize>(text.size()));
    return;
  }
  std::memcpy(piece_.get() + used_, text.data(), text.size());
  used_ += text.size();
}

void TableWriter::flush() {
  if (used_ == 0) return;
  out_.write(piece_.get(), static_cast<std::streamsize>(used_));
  used_ = 0;
}

Table::Table(std::initializer_list<std::string_view> headers, TableStyle style) : layout_(headers, style) {}

void Table::AddCell(std::string_view text) {
  const std::size_t begin = text_.size();
  text_.append(text);
  finishCell(begin);
}

void Table::finishCell(std::size_t begin) {
  const std::size_t columns = layout_.Columns();
  // Recording no cells here also matters to eachRow, which steps by the number of columns and
  // would never end on a step of 0.
  if (columns == 0) return;
  // The view is good only until text_ grows again, so the stored cell keeps its size and not the
  // view.
  const TableCell measured = MeasureCell(std::string_view(text_).substr(begin));
  layout_.Fit(column_, measured);
  cells_.push_back(Cell{
      .size = measured.text.size(),
      .width =
          static_cast<std::uint32_t>(std::min<std::size_t>(measured.width, std::numeric_limits<std::uint32_t>::max())),
      .multiLine = measured.multiLine,
  });
  column_ = column_ + 1 == columns ? 0 : column_ + 1;
}

std::size_t Table::Rows() const {
  const std::size_t columns = layout_.Columns();
  // Rounds up: 7 cells in 3 columns make 3 rows.
  return columns == 0 ? 0 : (cells_.size() + columns - 1) / columns;
}

// Cells lie back to back in text_, so a running sum of their sizes finds each one; cells_ must
// stay in the order the texts were appended. The span given to row is reused for the next row and
// must not be kept.
template <class Row>
void Table::eachRow(Row&& row) const {
  const std::size_t columns = layout_.Columns();
  std::vector<TableCell> cells(columns);
  std::size_t offset = 0;
  for (std::size_t first = 0; first < cells_.size(); first += columns) {
    const std::size_t count = std::min(columns, cells_.size() - first);
    for (std::size_t i = 0; i < count; ++i) {
      const Cell& cell = cells_[first + i];
      cells[i] = {
          .text = std::string_view(text_.data() + offset, cell.size), .width = cell.width, .multiLine = cell.multiLine};
      offset += cell.size;
    }
    row(std::span<const TableCell>(cells.data(), count));
  }
}

std::string Table::Render() const {
  std::string out;
  layout_.AppendHeader(out);
  // Room for every row written once, as one-line rows are.
  std::size_t beyondWidth = 0;
  // A widest line has no more code points than the text has bytes, so the difference cannot go
  // below zero. Rows of several lines may need more than is reserved, and the string then grows as
  // usual.
  for (const Cell& cell : cells_) beyondWidth += cell.size - cell.width;
  out.reserve(out.size() + layout_.BlankLineSize() * Rows() + beyondWidth);
  eachRow([&out, this](std::span<const TableCell> cells) { layout_.AppendRow(out, cells); });
  return out;
}

void Table::Write(std::ostream& out) const {
  TableWriter writer(layout_, out);
  eachRow([&writer](std::span<const TableCell> cells) { writer.Row(cells); });
  writer.Finish();
}

}  // namespace platform::term
