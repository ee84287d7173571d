// Format selection of displayOutput and the splitting of secret arguments.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "internal/command/fmt.h"
#include "internal/command/service_command.h"

namespace qel::command {
namespace {

// A result whose JSON form is {"k":"v"} (or fails) and whose human form is "human".
class FakeResult final : public Displayer {
 public:
  FakeResult(const platform::term::Ui& ui, platform::Error fail = {}) : ui_(ui), fail_(std::move(fail)) {}
  platform::Error Payload(platform::json::Writer& w) const override {
    if (fail_) return fail_;
    w.BeginObject().Key("k").String("v").EndObject();
    return {};
  }
  void Print() const override { ui_.Output("human"); }
  const platform::term::Ui& Ui() const override { return ui_; }

 private:
  const platform::term::Ui& ui_;
  platform::Error fail_;
};

TEST(DisplayOutput, FormatNamesMatchWithoutRegardToCase) {
  struct Case {
    std::string_view format;
    std::string_view want;
  };
  const Case cases[] = {
      {"json", "{\"k\":\"v\"}\n"},
      {"JSON", "{\"k\":\"v\"}\n"},
      {"Json", "{\"k\":\"v\"}\n"},
      {"table", "human\n"},
      {"TABLE", "human\n"},
      {"", "human\n"},
      {"yaml", "The output format yaml is not supported\nhuman\n"},
      {"YAML", "The output format YAML is not supported\nhuman\n"},
      {"-", "The output format - is not supported\nhuman\n"},
  };
  for (const Case& c : cases) {
    std::ostringstream out;
    std::istringstream in;
    platform::term::Ui ui(out, in);
    EXPECT_EQ(displayOutput(c.format, FakeResult(ui)), 0) << c.format;
    EXPECT_EQ(out.str(), c.want) << c.format;
  }
}

TEST(DisplayOutput, EncodingFailureIsReportedWithStatusOne) {
  std::ostringstream out;
  std::istringstream in;
  platform::term::Ui ui(out, in);
  EXPECT_EQ(displayOutput("json", FakeResult(ui, platform::NewError("bad value"))), 1);
  EXPECT_EQ(out.str(), "Error marshaling to JSON: bad value\n");
}

// A list printed row by row, its columns fitted to the records first, is the table the same
// rows make when kept: a column measured once while it holds ASCII lines alone, and measured
// cell by cell once a later value is not (wider in bytes than in code points, several lines).
TEST(ResultTable, RowsPrintedAsTheyComeAreTheKeptTable) {
  struct Row {
    std::string name;
    std::string description;
    platform::openapi::DateTime created;
  };
  using platform::openapi::DateTime;
  const std::vector<std::vector<Row>> lists = {
      {},
      {{"web", "plain", DateTime::FromUnix(1682936430, 123'000'000)}},
      {{"web", "plain", DateTime::FromUnix(1682936430)},
       {"api", "two\nlines, the second wider", DateTime{}},
       {"日本", "désc", DateTime::FromUnix(1682936430, 0, 2 * 3600)},
       {"", "", DateTime::FromUnix(253402300800)}},
  };
  for (const auto colours : {platform::term::Colours::Off, platform::term::Colours::On}) {
    for (const auto& rows : lists) {
      std::istringstream in;
      std::ostringstream kept;
      platform::term::Ui keptUi(kept, in);
      const Screen keptScreen{keptUi, colours};
      ResultTable table = newTable(TableType::App, keptScreen);
      for (const Row& r : rows) table.AddRow(r.name, r.description, r.created);
      table.Print();
      std::ostringstream streamed;
      platform::term::Ui streamedUi(streamed, in);
      const Screen streamedScreen{streamedUi, colours};
      newTable(TableType::App, streamedScreen).PrintRows(rows, [](const Row& r, auto&& add) {
        add(r.name, r.description, r.created);
      });
      EXPECT_EQ(streamed.str(), kept.str()) << rows.size() << " rows";
    }
  }
}

TEST(SplitNameVal, NameBeforeTheFirstEqualsSign) {
  struct Case {
    std::string_view arg;
    std::string name;
    std::string value;
  };
  const Case cases[] = {
      {"DB_URL=a=b", "DB_URL", "a=b"}, {"TOKEN", "TOKEN", ""}, {"K=", "K", ""}, {"=v", "", "v"}, {"", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(splitNameVal(c.arg), std::pair(c.name, c.value)) << c.arg;
  }
}

}  // namespace
}  // namespace qel::command
