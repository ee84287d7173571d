/*
 * Feeds argument lists to a flag parser and compares the variables it fills, the remaining
 * positionals, the text it writes and the number of usage calls. A helper defines the same flags
 * for nearly all cases and gathers the outcome in one struct. Parsing stops at the first
 * positional or after a double dash, and a failure is both returned and written out before usage
 * is called.
 */
#include "platform/cli/flags.h"

#include <gtest/gtest.h>

#include <sstream>

namespace platform::cli {
namespace {

struct Parsed {
  // The question mark differs from the flags' default "-", so a result of "-" shows that defining
  // the flag stored its default.
  std::string org = "?", project = "?";
  bool plain = false;
  std::vector<std::string> positional;
  std::string error;  // returned error text
  std::string stderrText;
  int usageCalls = 0;
};

// The set writes through pointers into p, so p is declared first and read only after parsing.
Parsed parse(const std::vector<std::string>& args) {
  Parsed p;
  std::ostringstream out;
  FlagSet set("test", out);
  set.SetUsage([&] { ++p.usageCalls; });
  set.String(&p.org, "organization", "-");
  // Two names bound to one variable act as aliases, and the one given last on the command line
  // wins.
  set.String(&p.org, "o", "-");
  set.String(&p.project, "project", "-");
  set.String(&p.project, "p", "-");
  set.Bool(&p.plain, "plaintext", false);
  if (auto err = set.Parse(args)) p.error = err.Text();
  // Read even after a failed parse; the error tests do not look at it.
  p.positional = set.Args();
  p.stderrText = out.str();
  return p;
}

TEST(FlagSet, AcceptedSyntax) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string org, project;
    bool plain;
    std::vector<std::string> positional;
  };
  // A string flag takes the next argument whatever it looks like, so "-o -p" stores "-p". A switch
  // never does: it is changed only by an equals sign. Once a positional is met, later flags are
  // left in the list unparsed.
  const Case cases[] = {
      {"defaults", {}, "-", "-", false, {}},
      {"one dash, next argument", {"-o", "x"}, "x", "-", false, {}},
      {"two dashes, equals", {"--organization=x"}, "x", "-", false, {}},
      {"short and long share a variable", {"-o", "a", "--organization", "b"}, "b", "-", false, {}},
      {"empty value", {"-o", ""}, "", "-", false, {}},
      {"equals with empty value", {"-o="}, "", "-", false, {}},
      {"value may start with a dash", {"-o", "-p"}, "-p", "-", false, {}},
      {"value keeps later equals signs", {"-o=a=b"}, "a=b", "-", false, {}},
      {"switch alone", {"-plaintext"}, "-", "-", true, {}},
      {"switch with false", {"--plaintext=false"}, "-", "-", false, {}},
      {"switch with T", {"-plaintext=T"}, "-", "-", true, {}},
      {"stops at first positional", {"name", "-o", "x"}, "-", "-", false, {"name", "-o", "x"}},
      {"double dash ends flags", {"-p", "q", "--", "-o", "x"}, "-", "q", false, {"-o", "x"}},
      {"lone dash is positional", {"-", "-o"}, "-", "-", false, {"-", "-o"}},
  };
  for (const Case& c : cases) {
    Parsed p = parse(c.args);
    EXPECT_EQ(p.error, "") << c.name;
    EXPECT_EQ(p.org, c.org) << c.name;
    EXPECT_EQ(p.project, c.project) << c.name;
    EXPECT_EQ(p.plain, c.plain) << c.name;
    EXPECT_EQ(p.positional, c.positional) << c.name;
    EXPECT_EQ(p.usageCalls, 0) << c.name;
  }
}

TEST(FlagSet, ErrorsAreWrittenThenUsageIsCalled) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // Messages name a flag with a single dash however it was typed, so --project is reported as
  // -project. Only the syntax errors repeat the argument as given.
  const Case cases[] = {
      {{"-x"}, "flag provided but not defined: -x"},
      {{"--nope=1"}, "flag provided but not defined: -nope"},
      {{"-o"}, "flag needs an argument: -o"},
      {{"--project"}, "flag needs an argument: -project"},
      {{"-plaintext=yes"}, "invalid boolean value \"yes\" for -plaintext: parse error"},
      {{"---o"}, "bad flag syntax: ---o"},
      {{"-=x"}, "bad flag syntax: -=x"},
  };
  for (const Case& c : cases) {
    Parsed p = parse(c.args);
    EXPECT_EQ(p.error, c.message);
    // The text is written once, with a newline, and matches the returned error.
    EXPECT_EQ(p.stderrText, c.message + "\n");
    EXPECT_EQ(p.usageCalls, 1) << c.message;
  }
}

TEST(FlagSet, UndefinedHelpFlagCallsUsageOnly) {
  Parsed p = parse({"-help"});
  // A help request is returned as an error so that the caller stops, but no message is written
  // because the usage text is the answer.
  EXPECT_EQ(p.error, ErrHelp.Text());
  EXPECT_EQ(p.stderrText, "");
  EXPECT_EQ(p.usageCalls, 1);
}

TEST(FlagSet, ValueThatDoesNotParse) {
  // A custom flag type reports its own reason, which the parser places after the flag's name.
  struct Number final : FlagValue {
    Error Set(std::string_view text) override { return text == "1" ? Error() : NewError("not a number"); }
  };
  std::ostringstream out;
  FlagSet set("n", out);
  set.Var(std::make_shared<Number>(), "n");
  auto err = set.Parse({"-n", "x\ty"});
  // The value is quoted with escapes, so the tab shows up as a backslash and a t and the message
  // stays on one line.
  EXPECT_EQ(err.Text(), "invalid value \"x\\ty\" for flag -n: not a number");
}

}  // namespace
}  // namespace platform::cli
