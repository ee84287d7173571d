// The shared command pattern, seen through the commands of the table.
#include <gtest/gtest.h>

#include <sstream>

#include "build_info.h"
#include "internal/command/commands.h"
#include "support/fake_yrt_config.h"

namespace qel::command {
namespace {

// Declaration order matters here: ui is built over out and in, so both streams must come before
// it. The command table is given raw pointers to ui, settings, yrt, err and env, so a Harness has
// to stay where it was built for as long as its table is used.
struct Harness {
  std::ostringstream out, err;
  std::istringstream in;
  platform::term::Ui ui{out, in};
  Config settings;
  qel::testing::FakeYRTConfig yrt;
  platform::os::MapEnvironment env;
  platform::cli::CommandTable table;

  // The default IDs are non-empty, which keeps the YRT profile from filling them while the
  // commands are made. A test that changes yrt.profile afterwards therefore changes only what the
  // commands see later.
  explicit Harness(Config start = {"p0", "o0", "a0", "", "", "table"}) : settings(std::move(start)) {
    Shared shared{.ui = &ui, .config = &settings, .yrt = &yrt, .flagOutput = &err, .env = &env};
    table = *MakeCommands(shared);
  }
  // An unknown name makes at() throw, which fails the test. The factory is called again for each
  // run, while settings, yrt and the streams carry over from one run to the next, so tests that
  // compare whole output use a new Harness per case.
  int run(const std::string& name, std::vector<std::string> args) { return table.at(name)()->Run(args); }
  std::string help(const std::string& name) { return table.at(name)()->Help(); }
};

TEST(MakeCommands, TableHoldsSeventeenCommandsWithTheirSynopses) {
  Harness h;
  const std::map<std::string, std::string> want = {
      {"login", "Login to the Tamber Secrets web services"},
      {"logout", "Log out of the Tamber Secrets web services"},
      {"config init", "Interactive tool for configuring system level values"},
      {"config", "Lists or updates the current config"},
      {"run", "Run a process while injecting secrets as ENV vars"},
      {"apps", "Lists the apps in the project"},
      {"apps get", "Returns an app in the project"},
      {"apps create", "Creates a new app in the project"},
      {"apps delete", "Deletes an app in the project"},
      {"apps update", "Updates an app description in the project"},
      {"secrets", "Lists the secrets in an app"},
      {"secrets get", "Retrieves a secret in an app"},
      {"secrets create", "Creates a secret in an app"},
      {"secrets update", "Updates a secret in an app"},
      {"secrets delete", "Deletes a secret in the app"},
      {"secrets versions", "Gets version information about a secret"},
      {"version", "Prints the CLI version and the version of the toolchain it was built with"},
  };
  std::map<std::string, std::string> got;
  // Collecting the synopses into a map and comparing it whole catches a missing, an added and a
  // reworded command alike.
  for (const auto& [name, factory] : h.table) got[name] = factory()->Synopsis();
  EXPECT_EQ(got, want);
}

TEST(MakeCommands, ProfileFillsEmptyIDs) {
  std::ostringstream out, err;
  std::istringstream in;
  platform::term::Ui ui(out, in);
  Config settings;
  settings.ProjectID = "mine";
  qel::testing::FakeYRTConfig yrt;
  // The profile lists the organization first and the project second, the reverse of Config, where
  // the project comes first.
  yrt.profile = {"po", "pp"};
  platform::os::MapEnvironment env;
  // No command is run: the empty organization ID is filled by MakeCommands itself, through the
  // settings pointer, while "mine" stays because it was already set.
  ASSERT_TRUE(MakeCommands({.ui = &ui, .config = &settings, .yrt = &yrt, .flagOutput = &err, .env = &env}));
  EXPECT_EQ(settings.OrganizationID, "po");
  EXPECT_EQ(settings.ProjectID, "mine");
}

TEST(Pattern, ParseErrorIsEchoedOnlyByEchoingCommands) {
  // Only the first element is spelled std::pair, because the list's element type is deduced from
  // it; the remaining braces convert to that type.
  for (auto [name, echoes] : {std::pair{"apps", true},
                              {"apps get", false},
                              {"secrets get", true},
                              {"secrets versions", false},
                              {"config init", false},
                              {"run", true}}) {
    Harness h;
    EXPECT_EQ(h.run(name, {"-zz"}), 1) << name;
    EXPECT_EQ(h.err.str(), "flag provided but not defined: -zz\n") << name;
    // The parse error reaches flagOutput once for all of these commands. An echoing one prints it
    // again on out, so for "apps" out holds the help, a newline and then the message, while for
    // "apps get" it ends after the help.
    std::string want = h.help(name) + "\n" + (echoes ? "flag provided but not defined: -zz\n" : "");
    EXPECT_EQ(h.out.str(), want) << name;
  }
}

TEST(Pattern, PositionalCountMismatchPrintsUsage) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
  };
  // Too few and too many arguments get the same treatment. A misspelled subcommand such as "lsit"
  // reaches "secrets" as a positional argument and is refused rather than ignored.
  const Case cases[] = {
      {"apps", {"extra"}},
      {"apps get", {}},
      {"apps get", {"web", "-o", "x"}},  // a flag after a positional is positional
      {"apps create", {}},
      {"secrets create", {}},
      {"secrets", {"lsit"}},
      {"run", {"node", "app.js"}},
      {"run", {"-c", "node", "app.js"}},
  };
  for (const Case& c : cases) {
    Harness h;
    EXPECT_EQ(h.run(c.name, c.args), 1) << c.name;
    EXPECT_EQ(h.out.str(), h.help(c.name) + "\n") << c.name;
    // The flags themselves parsed, so nothing may appear on the flag output; the complaint is the
    // usage text on out alone.
    EXPECT_EQ(h.err.str(), "") << c.name;
  }
}

// A value with spaces that was not quoted arrives split into several arguments, so three
// positionals get a hint about quoting instead of the usage text.
TEST(Pattern, TooManySecretArgumentsHaveTheirOwnMessage) {
  Harness create;
  EXPECT_EQ(create.run("secrets create", {"-o", "new", "a", "b", "c"}), 1);
  EXPECT_EQ(create.out.str(), "You will need to put your provided value in quotes.\n");
  EXPECT_EQ(create.settings.OrganizationID, "o0") << "nothing is merged before the count check";
  Harness update;
  EXPECT_EQ(update.run("secrets update", {"a", "b", "c"}), 1);
  EXPECT_EQ(update.out.str(), "Provided secret value must be in quotes.\n");
}

TEST(Pattern, FlagsAreMergedIntoSettingsAndProfile) {
  Harness h;
  // The exit code is left unchecked, since only the merged state matters here. The flags mix the
  // separate form "-o o1" with the joined form "--project=p1".
  h.run("secrets", {"-o", "o1", "--project=p1", "-a", "web", "-f", "json"});
  EXPECT_EQ(h.settings, (Config{"p1", "o1", "web", "", "", "json"}));
  EXPECT_EQ(h.yrt.profile.OrganizationID, "o1");
  EXPECT_EQ(h.yrt.profile.ProjectID, "p1");

  Harness dash;
  dash.run("apps", {"-o", "-", "-f", ""});
  EXPECT_EQ(dash.settings.OrganizationID, "o0") << "-o - keeps the configured value";
  EXPECT_EQ(dash.settings.OutputFormat, "table") << "-f \"\" keeps the format";

  // An explicitly empty organization does replace the configured one, unlike an empty format.
  Harness empty;
  empty.run("apps", {"-o", ""});
  EXPECT_EQ(empty.settings.OrganizationID, "");
}

// These two commands have no "not given" marker for the format: "-" and the empty text are stored
// as they are, and only leaving out -f keeps "table".
TEST(Pattern, FormatBoundToTheRecordTakesAnyValue) {
  for (const char* name : {"secrets update", "secrets versions"}) {
    Harness h;
    h.run(name, {"-f", "-", "s=v"});
    EXPECT_EQ(h.settings.OutputFormat, "-") << name;
    Harness e;
    e.run(name, {"-f", "", "s=v"});
    EXPECT_EQ(e.settings.OutputFormat, "") << name;
    Harness untouched;
    untouched.run(name, {"s=v"});
    EXPECT_EQ(untouched.settings.OutputFormat, "table") << name;
  }
}

// The new organization goes into the settings, but the profile must still hold "po", in contrast
// to the merge done by commands such as "secrets". Extra positional arguments do not stop it.
TEST(Pattern, ConfigInitDoesNotTouchTheProfile) {
  Harness h;
  h.yrt.profile = {"po", "pp"};
  h.run("config init", {"-non-interactive", "-o", "o9", "ignored", "args"});
  EXPECT_EQ(h.settings.OrganizationID, "o9");
  EXPECT_EQ(h.yrt.profile.OrganizationID, "po");
}

TEST(Version, PrintsOneLineWhateverFollows) {
  Harness h;
  // An undefined flag makes other commands return 1; here it must have no effect.
  EXPECT_EQ(h.run("version", {"extra", "-x"}), 0);
  std::string out = h.out.str();
  // Only the start is compared, because the commit and toolchain parts depend on the build.
  EXPECT_TRUE(out.starts_with(std::string(qel::build::kVersion) + ", git sha (")) << out;
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1);
  EXPECT_EQ(h.help("version"),
            "Usage: qel version\n\n  Prints the version of this CLI, the commit it was built from and the toolchain "
            "version.");
}

}  // namespace
}  // namespace qel::command
