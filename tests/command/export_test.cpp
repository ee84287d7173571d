// The export forms' names and quoting, and the secret value read from an input stream.
#include <gtest/gtest.h>

#include <sstream>

#include "internal/command/export.h"
#include "internal/command/service_command.h"

namespace qel::command {
namespace {

TEST(Export, VariableNames) {
  for (const char* ok : {"A", "_", "API_KEY", "_1", "a1"}) EXPECT_TRUE(validVariableName(ok)) << ok;
  // Digits are refused only in first place, and letters outside ASCII everywhere. The last literal
  // is split because the E would otherwise be read as part of the hex escape before it.
  for (const char* bad : {"", "1A", "DB.URL", "MY-KEY", "A B", "A=B",
                          "GR\xc3\x9c\xc3\x9f"
                          "E"}) {
    EXPECT_FALSE(validVariableName(bad)) << bad;
  }
}

TEST(Export, Quoting) {
  struct Case {
    std::string value, shell;
    std::optional<std::string> dotenv;
  };
  // In the shell form a single quote closes the string, adds \' and opens it again. The dotenv
  // form uses single quotes until the value holds a quote or a backslash, then double quotes with
  // escapes; a value ending in a backslash has no dotenv form.
  const Case cases[] = {
      {"", "''", "''"},
      {"a b $X", "'a b $X'", "'a b $X'"},
      {"it's", R"('it'\''s')", R"("it's")"},
      {"a\\b\"c", R"('a\b"c')", R"("a\\b\"c")"},
      {"x\r\ny'", "'x\r\ny'\\'''", R"("x\r\ny'")"},
      {"a\nb", "'a\nb'", "'a\nb'"},
      {"tab\t'", "'tab\t'\\'''", "\"tab\t'\""},
      {"end\\", R"('end\')", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shellQuoted(c.value), c.shell) << c.value;
    EXPECT_EQ(dotenvQuoted(c.value), c.dotenv) << c.value;
  }
  EXPECT_EQ(exportFormNamed("dotenv"), ExportForm::Dotenv);
  EXPECT_EQ(exportFormNamed("shell"), ExportForm::Shell);
  EXPECT_EQ(exportFormNamed("env"), std::nullopt);
}

TEST(InputValue, OneFinalLineEndIsDropped) {
  struct Case {
    std::string input, value;
  };
  // One LF or CRLF goes, so "v\r\n\r\n" keeps its first line end. A CR that is not followed by a
  // final LF belongs to the value.
  const Case cases[] = {{"", ""},         {"\n", ""},      {"\r\n", ""},
                        {"v\n\n", "v\n"}, {"v\r", "v\r"},  {"v\r\n\r\n", "v\r\n"},
                        {"a\nb", "a\nb"}, {"\n\r", "\n\r"}};
  for (const Case& c : cases) {
    std::istringstream in(c.input);
    auto got = readInputValue(in);
    ASSERT_TRUE(got) << c.input;
    EXPECT_EQ(*got, c.value);
  }
}

}  // namespace
}  // namespace qel::command
