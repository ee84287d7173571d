// Format selection of displayOutput and the splitting of secret arguments.
#include <gtest/gtest.h>

#include <sstream>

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
