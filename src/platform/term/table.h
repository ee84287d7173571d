#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iosfwd>
#include <memory>
#include <span>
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

// A cell's text with its widest line in code points.
struct TableCell {
  std::string_view text;
  std::size_t width = 0;
  bool multiLine = false;
};

// Measures text as a cell.
TableCell MeasureCell(std::string_view text);

// How a table is laid out: the header line, then the rows. Every column is as wide as its
// widest text (header included) in code points, plus two spaces; every cell, the last one of a
// line too, is left-aligned and filled with spaces to its column's width. A value holding line
// ends is split into lines, so that its row takes as many printed lines as its tallest value;
// the later lines hold each value's next line or nothing. Table keeps its cells for this; a
// caller that holds its rows itself fits the columns to every row first and then writes them
// out one by one, keeping none.
class TableLayout {
 public:
  TableLayout(std::initializer_list<std::string_view> headers, TableStyle style = {});

  std::size_t Columns() const { return widths_.size(); }
  // Widens a column to hold a cell.
  void Fit(std::size_t column, const TableCell& cell) {
    FitAscii(column, cell.width);
    if (cell.multiLine || cell.width != cell.text.size()) ascii_[column] = false;
  }
  // Widens a column to hold a cell of one line of ASCII that wide.
  void FitAscii(std::size_t column, std::size_t width) {
    if (width <= widths_[column]) return;
    widthsTotal_ += width - widths_[column];
    widths_[column] = width;
  }
  // Whether every cell fitted to a column was one line of ASCII, so that each one's width is
  // its size and needs no measuring again.
  bool AllAscii(std::size_t column) const { return ascii_[column]; }

  // Appends the header line.
  void AppendHeader(std::string& out) const;
  // Appends a row's printed lines; cells missing at its end are empty.
  void AppendRow(std::string& out, std::span<const TableCell> cells) const;
  // The size of a row printed on one line, its sequences included; 0 when one of its cells
  // holds a line end.
  std::size_t OneLineSize(std::span<const TableCell> cells) const;
  // Writes a row that takes one line into room of the size OneLineSize gave for it.
  void WriteOneLine(char* room, std::size_t size, std::span<const TableCell> cells) const;
  // The size of a printed line of empty cells, its sequences included: a one-line row takes
  // that and its cells' bytes beyond their widths.
  std::size_t BlankLineSize() const;

 private:
  // Where a line's style sequence goes: around the whole line (the header) or around its first
  // cell (the rows).
  enum class Span { WholeLine, FirstCell };

  std::size_t oneLineSize(std::span<const TableCell> cells, std::string_view style) const;
  void writeOneLine(char* room, std::size_t size, std::span<const TableCell> cells, std::string_view style,
                    Span span) const;
  void appendRow(std::string& out, std::span<const TableCell> cells, std::string_view style, Span span) const;
  void appendLines(std::string& out, std::span<const TableCell> cells, std::string_view style, Span span) const;

  std::vector<std::string> headers_;
  TableStyle style_;
  std::vector<std::size_t> widths_;
  std::size_t widthsTotal_ = 0;
  std::vector<bool> ascii_;
};

// Writes a table to a stream as its rows come, in pieces of bounded size: the header when
// made, then each row, the rest at Finish, which also flushes the stream.
class TableWriter {
 public:
  TableWriter(const TableLayout& layout, std::ostream& out);

  void Row(std::span<const TableCell> cells);
  void Finish();

 private:
  // Large enough that a piece costs little to hand over, small enough to stay in the cache.
  static constexpr std::size_t kPiece = 64 * 1024;

  void writeApart(std::span<const TableCell> cells);
  void write(std::string_view text);
  void flush();

  const TableLayout& layout_;
  std::ostream& out_;
  std::unique_ptr<char[]> piece_;
  std::size_t used_ = 0;
};

// A text table that keeps its cells until it is written out, laid out as TableLayout says.
// Cell texts are kept back to back in one buffer and measured as they are added.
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

  // The columns as wide as the cells added so far need.
  const TableLayout& Layout() const { return layout_; }

  // Number of rows added, the header not counted (a partly filled row counts).
  std::size_t Rows() const;

  // The whole table as text; a partly filled last row is completed with empty cells.
  std::string Render() const;
  // Writes the same text to out in pieces, then flushes it.
  void Write(std::ostream& out) const;

 private:
  struct Cell {
    std::size_t size = 0;
    std::uint32_t width = 0;  // widest line in code points
    bool multiLine = false;
  };

  void finishCell(std::size_t begin);
  // Calls row(cells) for every row in turn.
  template <class Row>
  void eachRow(Row&& row) const;

  TableLayout layout_;
  std::string text_;
  std::vector<Cell> cells_;  // row by row
  std::size_t column_ = 0;   // the column of the next cell
};

}  // namespace platform::term
