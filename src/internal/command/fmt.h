#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "internal/clients/tamber_secrets/client/secret_service/status_answer.h"
#include "platform/error.h"
#include "platform/json/writer.h"
#include "platform/openapi/date_time.h"
#include "platform/term/table.h"
#include "platform/term/terminal.h"
#include "platform/term/ui.h"

namespace qel::command {

// Errors that carry the secrets service's status body hold their default answer, which offers
// GetPayload.
using payloader = clients::secret_service::StatusAnswer;

// The text shown for an error: "Error: " and, for an error that carries a service status
// body, that body's message, else the error's own text.
std::string fmtErr(const platform::Error& err);

// Standard output as a result sees it: the UI object's channels for its messages, and whether
// its tables are drawn in colour.
struct Screen {
  const platform::term::Ui& ui;
  platform::term::Colours colours = platform::term::Colours::Off;
};

// A printable command result.
class Displayer {
 public:
  virtual ~Displayer() = default;
  // Writes the value that the JSON form encodes.
  virtual platform::Error Payload(platform::json::Writer& w) const = 0;
  // Writes the human form.
  virtual void Print() const = 0;
  // The UI object the result's messages go through.
  virtual const platform::term::Ui& Ui() const = 0;
  // Writes a form of the result's own for a (lower-cased) format name that displayOutput has
  // none for; false, writing nothing, when the result has no such form.
  virtual bool PrintAs(std::string_view format) const {
    (void)format;
    return false;
  }
};

// Renders d in the format named by output (matched without regard to case): "json" as compact
// JSON through the output channel, "table" or the empty name as the human form; any other name
// warns "The output format %s is not supported" with the name as given, then prints the human
// form; a result's own form (PrintAs) comes before that warning. Returns the exit status: 1
// only when the JSON encoding fails.
int displayOutput(std::string_view output, const Displayer& d);

// The four table kinds and their columns.
enum class TableType { App = 0, Secret = 1, SecretValue = 2, Version = 3 };

// The largest number of data rows the versions table shows.
inline constexpr std::size_t displayVersions = 10;

// A table of one kind, printed to standard output with the screen's colours.
class ResultTable {
 public:
  ResultTable(TableType type, const Screen& screen);

  // One value per column: texts as they are, timestamps in RFC 3339 with milliseconds.
  template <class... Values>
  void AddRow(const Values&... values) {
    (cell(values), ...);
  }
  // Writes the header and the rows added to standard output.
  void Print() const;

  // Writes the header and a row for each item to standard output as it goes, keeping no cells:
  // rowOf(item, add) calls add with the item's values as AddRow takes them, for every item
  // twice, first to fit the columns to it, then to write its row. For a table no rows were
  // added to.
  template <class Items, class RowOf>
  void PrintRows(const Items& items, RowOf&& rowOf) const {
    platform::term::TableLayout layout = table_.Layout();
    for (const auto& item : items) rowOf(item, [&layout](const auto&... values) { fitRow(layout, values...); });
    platform::term::TableWriter writer(layout, screen_.ui.OutputWriter());
    for (const auto& item : items) {
      rowOf(item, [&writer, &layout](const auto&... values) {
        writeRow(writer, layout, std::index_sequence_for<decltype(values)...>{}, values...);
      });
    }
    writer.Finish();
  }

 private:
  // Where a value that is not a text already has its text written.
  struct Room {
    char text[platform::openapi::kDateTimeTextMax];
  };

  static void fit(platform::term::TableLayout& layout, std::size_t column, std::string_view text) {
    layout.Fit(column, platform::term::MeasureCell(text));
  }
  static void fit(platform::term::TableLayout& layout, std::size_t column, const platform::openapi::DateTime& time) {
    layout.FitAscii(column, platform::openapi::DateTimeTextSize(time));
  }
  template <class... Values>
  static void fitRow(platform::term::TableLayout& layout, const Values&... values) {
    std::size_t column = 0;
    (fit(layout, column++, values), ...);
  }

  // A text in a column of ASCII lines alone is not measured again.
  static platform::term::TableCell cellOf(std::string_view text, bool ascii, Room&) {
    return ascii ? platform::term::TableCell{.text = text, .width = text.size()} : platform::term::MeasureCell(text);
  }
  static platform::term::TableCell cellOf(const platform::openapi::DateTime& time, bool ascii, Room& room);
  template <std::size_t... Columns, class... Values>
  static void writeRow(platform::term::TableWriter& writer, const platform::term::TableLayout& layout,
                       std::index_sequence<Columns...>, const Values&... values) {
    Room rooms[sizeof...(Values)];
    const platform::term::TableCell cells[] = {cellOf(values, layout.AllAscii(Columns), rooms[Columns])...};
    writer.Row(cells);
  }

  void cell(std::string_view text) { table_.AddCell(text); }
  void cell(const platform::openapi::DateTime& time);

  const Screen& screen_;
  platform::term::Table table_;
};

ResultTable newTable(TableType tableType, const Screen& screen);

}  // namespace qel::command
