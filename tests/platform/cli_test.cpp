/*
 * Runs the command dispatcher over a small table of fake commands and checks which one is chosen,
 * with which arguments, and what goes to the help stream. Table keys are whole command paths such
 * as "apps get deep", so nesting exists only in the names. Each fake records its call and returns
 * a status the dispatcher does not use in these tests, which separates a command's own result from
 * the dispatcher's 0, 1 and 127.
 */
#include "platform/cli/cli.h"

#include <gtest/gtest.h>

#include <sstream>

namespace platform::cli {
namespace {

// A command that records how it was run.
struct Recorder {
  std::vector<std::string> ran;  // "name: args..."
};

// Keeps a reference to the recorder, because the dispatcher creates the command through a factory
// and the test never holds it; the recorder has to outlive it.
class FakeCommand final : public Command {
 public:
  FakeCommand(std::string name, Recorder& rec, int status) : name_(std::move(name)), rec_(rec), status_(status) {}
  std::string Help() const override { return "Usage: " + name_; }
  int Run(const std::vector<std::string>& args) override {
    std::string line = name_ + ":";
    for (const auto& a : args) line += " " + a;
    rec_.ran.push_back(line);
    return status_;
  }
  std::string Synopsis() const override { return "does " + name_; }

 private:
  std::string name_;
  Recorder& rec_;
  int status_;
};

struct Fixture {
  Recorder rec;
  CommandTable table;
  std::ostringstream help;
  Fixture() {
    for (const char* name : {"apps", "apps create", "apps get", "apps get deep", "secrets", "version"}) {
      // The factory captures this, so a Fixture must stay where it was constructed. The name is a
      // pointer to a string literal and remains valid after the loop.
      table.emplace(name, [this, name] { return std::make_unique<FakeCommand>(name, rec, 3); });
    }
  }
  RunResult run(std::vector<std::string> args) { return Run(args, table, BasicHelpFunc("qel"), help); }
};

// Only top-level commands appear. Names are padded to the longest one, seven characters, plus four
// spaces.
const char* const kListing =
    "Usage: qel [--version] [--help] <command> [<args>]\n\n"
    "Available commands are:\n"
    "    apps       does apps\n"
    "    secrets    does secrets\n"
    "    version    does version\n\n";

TEST(Cli, LongestMatchOfLeadingWords) {
  struct Case {
    std::vector<std::string> args;
    std::string ran;
  };
  // Matching goes by whole words and stops at the first flag: "creat" does not select "apps
  // create", and in "apps -o x create" the last word stays an argument. The leading -v is dropped
  // and does not reach the command.
  const Case cases[] = {
      {{"apps"}, "apps:"},
      {{"apps", "create", "web"}, "apps create: web"},
      {{"apps", "get", "deep", "x"}, "apps get deep: x"},
      {{"apps", "creat"}, "apps: creat"},
      {{"apps", "-o", "x", "create"}, "apps: -o x create"},
      {{"secrets", "get"}, "secrets: get"},
      {{"-v", "apps"}, "apps:"},
  };
  for (const Case& c : cases) {
    Fixture f;
    RunResult r = f.run(c.args);
    EXPECT_EQ(r.status, 3) << c.ran;
    ASSERT_EQ(f.rec.ran.size(), 1u) << c.ran;
    EXPECT_EQ(f.rec.ran[0], c.ran);
    EXPECT_EQ(f.help.str(), "");
  }
}

TEST(Cli, NoOrUnknownCommandPrintsTheListingWith127) {
  // An unknown word wins over a help flag, so "nosuch -h" still ends with 127 and not 0.
  for (std::vector<std::string> args : {std::vector<std::string>{}, {"nosuch"}, {"-x"}, {"nosuch", "-h"}}) {
    Fixture f;
    RunResult r = f.run(args);
    EXPECT_EQ(r.status, 127);
    EXPECT_EQ(f.help.str(), kListing);
    EXPECT_TRUE(f.rec.ran.empty());
  }
}

TEST(Cli, HelpFlagsAnywhereBeforeDoubleDash) {
  for (const char* flag : {"-h", "-help", "--help"}) {
    Fixture f;
    RunResult r = f.run({flag});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(f.help.str(), kListing);

    Fixture g;
    // The word web matches no subcommand, so help is shown for the longest match, "apps get".
    r = g.run({"apps", "get", "web", flag});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(g.help.str(), "Usage: apps get\n\nSubcommands:\n    deep    does apps get deep\n");
    EXPECT_TRUE(g.rec.ran.empty());
  }
  Fixture f;
  // After the double dash -h is plain data, and the command receives the dash pair too.
  RunResult r = f.run({"apps", "--", "-h"});
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(f.rec.ran.at(0), "apps: -- -h");
}

TEST(Cli, CommandHelpListsDirectSubcommandsAligned) {
  Fixture f;
  f.run({"apps", "-h"});
  // The deeper "apps get deep" is left out here, since only names one word below the command are
  // listed.
  EXPECT_EQ(f.help.str(), "Usage: apps\n\nSubcommands:\n    create    does apps create\n    get       does apps get\n");
  Fixture g;
  g.run({"secrets", "--help"});
  EXPECT_EQ(g.help.str(), "Usage: secrets\n");
}

TEST(Cli, FlagBeforeTheCommandWord) {
  Fixture f;
  // The command is still resolved past the stray flag, which is how its own usage text can follow
  // the message.
  RunResult r = f.run({"-x", "apps", "create"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(f.help.str(),
            "Invalid flags before the subcommand. If these flags are for\n"
            "the subcommand, please put them after the subcommand.\n\n"
            "Usage: apps create\n");
  EXPECT_TRUE(f.rec.ran.empty());
}

}  // namespace
}  // namespace platform::cli
