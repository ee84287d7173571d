/*
 * Turns command results and errors into terminal text. displayOutput picks the form by name and
 * calls back into the Displayer. For tables, ResultTable either collects cells through AddRow
 * until Print, or streams rows through PrintRows, where cellOf supplies the text of each
 * timestamp.
 */
#include "internal/command/fmt.h"

#include <fmt/format.h>

#include "platform/strings.h"

namespace qel::command {

namespace {

platform::term::Table tableOf(TableType type, platform::term::Colours colours) {
  using platform::term::Table;
  const platform::term::TableStyle style =
      colours == platform::term::Colours::On
          ? platform::term::TableStyle{platform::term::sgr::kGreenUnderlined, platform::term::sgr::kYellow}
          : platform::term::TableStyle{};
  switch (type) {
    case TableType::App:
      return Table({"Name", "Description", "Created At"}, style);
    case TableType::Secret:
      return Table({"Name", "Latest Version", "Created At"}, style);
    case TableType::SecretValue:
      return Table({"Name", "Value", "Latest Version", "Created At"}, style);
    // Leaves the switch so that the return below also covers a value outside the enumerators.
    case TableType::Version:
      break;
  }
  return Table({"Version", "Created At", "Created By"}, style);
}

}  // namespace

std::string fmtErr(const platform::Error& err) {
  if (const payloader* answer = clients::secret_service::StatusError(err)) {
    // The payload can be null; the text is then "Error: " with nothing after it.
    const auto& status = answer->GetPayload();
    return "Error: " + (status ? status->Message : std::string());
  }
  return "Error: " + err.Text();
}

int displayOutput(std::string_view output, const Displayer& d) {
  const std::string format = platform::ToLower(output);
  if (format.empty() || format == "table") {
    d.Print();
    return 0;
  }
  if (format == "json") {
    // The JSON is collected here first, so a failed encoding sends no partial text to the output
    // channel.
    platform::json::Writer w;
    if (platform::Error err = d.Payload(w)) {
      d.Ui().Error(fmt::format("Error marshaling to JSON: {}", err.Text()));
      return 1;
    }
    d.Ui().Output(w.str());
    return 0;
  }
  // "DotEnv" reaches PrintAs as "dotenv", while the warning shows it as typed.
  if (d.PrintAs(format)) return 0;
  d.Ui().Warn(fmt::format("The output format {} is not supported", output));
  d.Print();
  return 0;
}

// Only a reference to screen is kept, so it must outlive the table.
ResultTable::ResultTable(TableType type, const Screen& screen)
    : screen_(screen), table_(tableOf(type, screen.colours)) {}

void ResultTable::cell(const platform::openapi::DateTime& time) {
  table_.AddCellWith([&time](std::string& out) { platform::openapi::AppendDateTime(out, time); });
}

// The returned cell points into room, which must stay alive until the row is written; writeRow
// holds one Room per column for that.
platform::term::TableCell ResultTable::cellOf(const platform::openapi::DateTime& time, bool, Room& room) {
  // The text is ASCII on one line: its width is its length.
  const std::string_view text(room.text, platform::openapi::WriteDateTime(room.text, time));
  return {.text = text, .width = text.size()};
}

void ResultTable::Print() const { table_.Write(screen_.ui.OutputWriter()); }

ResultTable newTable(TableType tableType, const Screen& screen) { return ResultTable(tableType, screen); }

}  // namespace qel::command
