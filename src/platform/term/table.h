#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform::term {

// Control sequences a table is drawn with; an empty text means none.
struct TableStyle {
  // Before the header line; a reset follows its line end.
  std::string_view header;
  // Before the first cell of every printed row; a reset follows the cell.
  std::string_view firstColumn;
};

// A text table: the header line, then the rows in the order they were added. Every column is
// as wide as its widest text (header included) in code points, plus two spaces; every cell,
// the last one of a line too, is left-aligned and filled with spaces to its column's width.
// A value holding line ends is split into lines, so that its row takes as many printed lines as
// its tallest value; the later lines hold each value's next line or nothing. Cell texts are
// kept back to back in one buffer and measured as they are added, so that a large table costs
// few allocations and is written in one pass into a text of its exact size.
class Table {
 public:
  Table(std::initializer_list<std::string_view> headers, TableStyle style = {});

  // Appends a cell to the row being filled; a row is complete once it has a cell per column.
  void AddCell(std::string_view text);
  // Appends a cell whose text append(std::string&) writes at the end of the given buffer.
  template <class Append>
  void AddCellWith(Append&& append) {
    const std::size_t begin = text_.size();
    append(text_);
    finishCell(begin);
  }

  // Makes room for that many more rows, so that a large table's cells are not moved as it grows.
  void Reserve(std::size_t rows) { cells_.reserve(cells_.size() + rows * columns_); }

  // Number of rows added, the header not counted (a partly filled row counts).
  std::size_t Rows() const;

  // The whole table as text; a partly filled last row is completed with empty cells.
  std::string Render() const;

 private:
  struct Cell {
    std::size_t size = 0;
    std::uint32_t width = 0;  // widest line in code points
    bool multiLine = false;
  };

  // Where a line's style sequence goes: around the whole line (the header) or around its first
  // cell (the rows).
  enum class Span { WholeLine, FirstCell };

  void finishCell(std::size_t begin);
  // Writes the row whose first cell is cells_[first] and whose text starts at text_[offset];
  // gives the offset of the next row's text.
  std::size_t renderRow(std::string& out, std::size_t first, std::size_t offset, std::string_view style,
                        Span span) const;
  void renderLines(std::string& out, std::size_t first, std::size_t end, std::size_t offset, std::string_view style,
                   Span span) const;

  std::size_t columns_;
  TableStyle style_;
  std::string text_;
  std::vector<Cell> cells_;  // row by row, the header first
  std::vector<std::size_t> widths_;
  std::size_t column_ = 0;  // the column of the next cell
};

}  // namespace platform::term
