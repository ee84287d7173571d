#include "platform/term/table.h"

#include <algorithm>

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
  Cell cell{.begin = begin, .size = text_.size() - begin};
  const std::string_view text = textOf(cell);
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find('\n', start);
    const std::string_view line = text.substr(start, end == std::string_view::npos ? end : end - start);
    cell.width = std::max(cell.width, CodePointCount(line));
    if (end == std::string_view::npos) break;
    cell.multiLine = true;
    start = end + 1;
  }
  const std::size_t column = cells_.size() % columns_;
  widths_[column] = std::max(widths_[column], cell.width);
  cells_.push_back(cell);
}

std::size_t Table::Rows() const { return columns_ == 0 ? 0 : (cells_.size() + columns_ - 1) / columns_ - 1; }

void Table::renderCell(std::string& out, std::size_t column, std::string_view text, std::size_t width,
                       std::string_view style, Span span) const {
  const bool styled = span == Span::FirstCell && column == 0 && !style.empty();
  if (styled) out.append(style);
  out.append(text);
  out.append(widths_[column] + 2 - width, ' ');
  if (styled) out.append(sgr::kReset);
}

void Table::renderRow(std::string& out, std::size_t first, std::string_view style, Span span) const {
  const std::size_t end = std::min(first + columns_, cells_.size());
  const bool multiLine =
      std::any_of(cells_.begin() + static_cast<std::ptrdiff_t>(first),
                  cells_.begin() + static_cast<std::ptrdiff_t>(end), [](const Cell& c) { return c.multiLine; });
  // Each value split into its lines; a single-line row is its cells as they stand.
  std::vector<std::vector<std::string_view>> lines;
  std::size_t height = 1;
  if (multiLine) {
    lines.resize(columns_);
    for (std::size_t i = first; i < end; ++i) {
      lines[i - first] = splitLines(textOf(cells_[i]));
      height = std::max(height, lines[i - first].size());
    }
  }
  const bool wholeLine = span == Span::WholeLine && !style.empty();
  for (std::size_t k = 0; k < height; ++k) {
    if (wholeLine) out.append(style);
    for (std::size_t column = 0; column < columns_; ++column) {
      const std::size_t i = first + column;
      if (!multiLine) {
        if (i < end) {
          renderCell(out, column, textOf(cells_[i]), cells_[i].width, style, span);
        } else {
          renderCell(out, column, {}, 0, style, span);
        }
        continue;
      }
      const std::string_view piece = k < lines[column].size() ? lines[column][k] : std::string_view();
      renderCell(out, column, piece, CodePointCount(piece), style, span);
    }
    out.push_back('\n');
    if (wholeLine) out.append(sgr::kReset);
  }
}

std::string Table::Render() const {
  std::string out;
  if (columns_ == 0) return out;
  std::size_t lineSize = 1 + std::max(style_.header.size(), style_.firstColumn.size()) + 2 * sgr::kReset.size();
  for (std::size_t width : widths_) lineSize += width + 2;
  out.reserve(lineSize * (Rows() + 1) + text_.size());
  renderRow(out, 0, style_.header, Span::WholeLine);
  for (std::size_t first = columns_; first < cells_.size(); first += columns_)
    renderRow(out, first, style_.firstColumn, Span::FirstCell);
  return out;
}

}  // namespace platform::term
