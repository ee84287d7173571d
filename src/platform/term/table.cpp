#include "platform/term/table.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "platform/strings.h"
#include "platform/term/terminal.h"

namespace platform::term {

namespace {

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

// Whether text is one line of ASCII, whose width is its length: eight bytes at a time, a word
// passes when no byte has its top bit set and none is a line end.
bool oneAsciiLine(std::string_view text) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  constexpr std::uint64_t kTops = kOnes * 0x80;
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t w;
    std::memcpy(&w, text.data() + i, sizeof w);
    const std::uint64_t x = w ^ (kOnes * '\n');
    if (((w | ((x - kOnes) & ~x)) & kTops) != 0) return false;
  }
  for (; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80 || c == '\n') return false;
  }
  return true;
}

// Writes into a row's room, which its size was worked out for; never past it.
struct RowWriter {
  char* at;
  char* end;
  void put(std::string_view s) {
    const std::size_t n = std::min<std::size_t>(s.size(), static_cast<std::size_t>(end - at));
    std::memcpy(at, s.data(), n);
    at += n;
  }
  void fill(std::size_t n) {
    n = std::min<std::size_t>(n, static_cast<std::size_t>(end - at));
    std::memset(at, ' ', n);
    at += n;
  }
};

}  // namespace

Table::Table(std::initializer_list<std::string_view> headers, TableStyle style)
    : columns_(headers.size()), style_(style), widths_(headers.size(), 0) {
  for (std::string_view header : headers) AddCell(header);
}

void Table::AddCell(std::string_view text) {
  const std::size_t begin = text_.size();
  text_.append(text);
  finishCell(begin);
}

void Table::finishCell(std::size_t begin) {
  if (columns_ == 0) return;
  Cell cell{.size = text_.size() - begin};
  const std::string_view text(text_.data() + begin, cell.size);
  std::size_t width = 0;
  if (oneAsciiLine(text)) {
    width = text.size();
  } else {
    for (std::size_t start = 0;;) {
      const std::size_t end = text.find('\n', start);
      const std::string_view line = text.substr(start, end == std::string_view::npos ? end : end - start);
      width = std::max(width, CodePointCount(line));
      if (end == std::string_view::npos) break;
      cell.multiLine = true;
      start = end + 1;
    }
  }
  cell.width = static_cast<std::uint32_t>(std::min<std::size_t>(width, std::numeric_limits<std::uint32_t>::max()));
  widths_[column_] = std::max(widths_[column_], width);
  column_ = column_ + 1 == columns_ ? 0 : column_ + 1;
  cells_.push_back(cell);
}

std::size_t Table::Rows() const { return columns_ == 0 ? 0 : (cells_.size() + columns_ - 1) / columns_ - 1; }

std::size_t Table::renderRow(std::string& out, std::size_t first, std::size_t offset, std::string_view style,
                             Span span) const {
  const std::size_t end = std::min(first + columns_, cells_.size());
  const bool styled = !style.empty();
  std::size_t size = 1 + (styled ? style.size() + sgr::kReset.size() : 0);
  bool multiLine = false;
  std::size_t textSize = 0;
  for (std::size_t column = 0; column < columns_; ++column) {
    size += widths_[column] + 2;
    if (first + column < end) {
      const Cell& cell = cells_[first + column];
      multiLine = multiLine || cell.multiLine;
      size += cell.size - cell.width;
      textSize += cell.size;
    }
  }
  if (multiLine) {
    renderLines(out, first, end, offset, style, span);
    return offset + textSize;
  }
  // One printed line: its size is known, so it is written straight into its room.
  const std::size_t at = out.size();
  out.resize(at + size);
  RowWriter w{out.data() + at, out.data() + at + size};
  if (styled) w.put(style);
  for (std::size_t column = 0; column < columns_; ++column) {
    const Cell* cell = first + column < end ? &cells_[first + column] : nullptr;
    const std::size_t width = cell ? cell->width : 0;
    if (cell) w.put(std::string_view(text_.data() + offset, cell->size));
    w.fill(widths_[column] + 2 - width);
    if (column == 0 && styled && span == Span::FirstCell) w.put(sgr::kReset);
    if (cell) offset += cell->size;
  }
  w.put("\n");
  if (styled && span == Span::WholeLine) w.put(sgr::kReset);
  return offset;
}

void Table::renderLines(std::string& out, std::size_t first, std::size_t end, std::size_t offset,
                        std::string_view style, Span span) const {
  // Each value split into its lines.
  std::vector<std::vector<std::string_view>> lines(columns_);
  std::size_t height = 1;
  for (std::size_t i = first; i < end; ++i) {
    lines[i - first] = splitLines(std::string_view(text_.data() + offset, cells_[i].size));
    offset += cells_[i].size;
    height = std::max(height, lines[i - first].size());
  }
  const bool styled = !style.empty();
  for (std::size_t k = 0; k < height; ++k) {
    if (styled && span == Span::WholeLine) out.append(style);
    for (std::size_t column = 0; column < columns_; ++column) {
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

std::string Table::Render() const {
  std::string out;
  if (columns_ == 0) return out;
  // Room for every line written once, as single-line rows are: each cell takes its column's
  // width plus two and its bytes beyond its width.
  std::size_t lineSize = 1 + std::max(style_.header.size(), style_.firstColumn.size()) + sgr::kReset.size();
  for (std::size_t width : widths_) lineSize += width + 2;
  std::size_t beyondWidth = 0;
  for (const Cell& cell : cells_) beyondWidth += cell.size - cell.width;
  out.reserve(lineSize * (Rows() + 1) + beyondWidth);
  std::size_t offset = renderRow(out, 0, 0, style_.header, Span::WholeLine);
  for (std::size_t first = columns_; first < cells_.size(); first += columns_) {
    offset = renderRow(out, first, offset, style_.firstColumn, Span::FirstCell);
  }
  return out;
}

}  // namespace platform::term
