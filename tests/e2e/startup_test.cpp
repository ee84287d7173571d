// The built qel as a user runs it, before any login exists.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "build_info.h"
#include "support/process.h"

namespace qel::testing {
namespace {

// The expected listing, compared byte for byte by OneRunEach, so the blank line at its end counts.
// It is expected on standard error whether it was asked for with -h or came from a call without
// arguments.
const std::string kListing =
    "Usage: qel [--version] [--help] <command> [<args>]\n\n"
    "Available commands are:\n"
    "    apps       Lists the apps in the project\n"
    "    config     Lists or updates the current config\n"
    "    login      Login to the Tamber Secrets web services\n"
    "    logout     Log out of the Tamber Secrets web services\n"
    "    run        Run a process while injecting secrets as ENV vars\n"
    "    secrets    Lists the secrets in an app\n"
    "    version    Prints the CLI version and the version of the toolchain it was built with\n"
    "\n";

const std::string kNotLoggedIn =
    "You are not currently logged in. Please try using the qel login command to get started\n";

// Ends without a newline, so each comparison adds its own "\n". The space after "also can" at the
// end of its line is part of the expected text.
const std::string kLoginHelp =
    "Usage: qel login\n\n"
    "  Log in to the Tamber Secrets web services. The default functionality\n"
    "  is to open a web portal to manage authentication. However you can also \n"
    "  provide a clientID/clientSecret pair to login headless via environment variables.\n"
    "  i.e.\n\n"
    "  YRT_CLIENT_ID=\"...\" YRT_CLIENT_SECRET=\"...\" qel ...";

TEST(Startup, VersionFlagsBehaveAsTheVersionCommand) {
  QelSandbox box;
  // The inner replace escapes the dots of the version, so that 1.2 would become 1\.2 and match a
  // literal dot instead of any character. After it come a 40-digit lower-case hexadecimal hash and
  // at least two words of toolchain text. regex_match has to cover the whole output, final newline
  // included.
  const std::regex line(std::regex_replace(std::string(build::kVersion), std::regex(R"(\.)"), R"(\.)") +
                        R"(, git sha \([0-9a-f]{40}\), \S.* \S+\n)");
  for (const char* arg : {"version", "-v", "--version", "-version"}) {
    auto r = box.Run({arg});
    EXPECT_EQ(r.status, 0) << arg;
    EXPECT_TRUE(std::regex_match(r.out, line)) << arg << ": " << r.out;
    EXPECT_EQ(r.err, "") << arg;
  }
}

// Without a usable login only login, help and version pass the gate.
TEST(Startup, LoginGate) {
  // One sandbox serves all the cases, so each must leave it without a login for the next one to
  // mean anything.
  QelSandbox box;
  struct Case {
    std::vector<std::string> args;
    bool gated;
  };
  // The gate looks at the whole command line, not just its first word: "version" passes but
  // "version extra" is gated, and "-h" passes while "-help", "help" and "apps -h" do not. "login"
  // passes even with a surplus argument.
  const Case cases[] = {
      {{"apps"}, true},
      {{"logout"}, true},
      {{"config"}, true},
      {{"-help"}, true},
      {{"help"}, true},
      {{"version", "extra"}, true},
      {{"apps", "-h"}, true},
      {{"-v", "extra"}, true},
      {{"secrets", "get", "x"}, true},
      {{"login", "extra"}, false},
      {{"-h"}, false},
      {{"version"}, false},
  };
  for (const Case& c : cases) {
    auto r = box.Run(c.args);
    // The label holds at most two arguments, so the case "secrets get x" is reported as "secrets
    // get".
    std::string name = c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : "");
    if (c.gated) {
      EXPECT_EQ(r.status, 1) << name;
      EXPECT_EQ(r.out, kNotLoggedIn) << name;
      EXPECT_EQ(r.err, "") << name;
    } else {
      // Cases that pass the gate end differently ("login extra" with 1, "version" with 0), so the
      // check is just that the gate's text is absent. OneRunEach pins down the exact results of
      // "login extra" and "-h".
      EXPECT_NE(r.out, kNotLoggedIn) << name;
    }
  }
}

// A configuration file that cannot be loaded stops every invocation before anything else.
TEST(Startup, ConfigurationLoadErrorsStopEveryCommand) {
  struct Case {
    const char* name;
    const char* contents;  // nullptr: a directory named .qel.json
    // With nullptr the wording after the prefix is left open, and just the prefix and the closing
    // blank line are checked.
    const char* message;
  };
  const Case cases[] = {
      {"invalid JSON", "{\"project_id\":", nullptr},
      {"array", "[1,2]", "cannot decode array into the configuration record"},
      {"number for a text", "{\"project_id\": 5}", "cannot decode number into the text field \"project_id\""},
      {"empty file", "", "unexpected end of JSON input"},
      {"directory", nullptr, "read .qel.json: is a directory"},
  };
  for (const Case& c : cases) {
    // The first three would pass the login gate and "apps" would not; the same error from all four
    // shows that the configuration is loaded before the gate is consulted.
    for (const char* command : {"version", "login", "-h", "apps"}) {
      // A fresh sandbox for each run, because .qel.json is a file in some cases and a directory in
      // another, and both use the same path.
      QelSandbox box;
      if (c.contents) {
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before qel starts. For the empty contents it still creates a file of zero
        // bytes.
        std::ofstream(box.work() + "/.qel.json") << c.contents;
      } else {
        std::filesystem::create_directory(box.work() + "/.qel.json");
      }
      auto r = box.Run({command});
      EXPECT_EQ(r.status, 1) << c.name << " / " << command;
      EXPECT_TRUE(r.out.starts_with("Error loading configuration: ")) << c.name << " / " << command << ": " << r.out;
      EXPECT_TRUE(r.out.ends_with("\n\n")) << c.name;
      if (c.message) {
        EXPECT_EQ(r.out, "Error loading configuration: " + std::string(c.message) + "\n\n") << c.name;
      }
      EXPECT_EQ(r.err, "") << c.name;
    }
  }
}

// A tilde followed by a user name cannot be expanded, and that is a load error even for "version",
// which needs no login. The message quotes the path as it was given.
TEST(Startup, UnexpandableConfigPath) {
  QelSandbox box;
  auto r = box.Run({"version"}, {"QEL_CONFIG_PATH=~someone/.qel.json"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out,
            "Error loading configuration: error expanding config path \"~someone/.qel.json\": cannot expand "
            "user-specific home dir\n\n");
}

// Neither the file nor its directory "absent" exists here. A path that leads nowhere is accepted,
// unlike a path that cannot be expanded or a file that cannot be decoded.
TEST(Startup, MissingConfigFileIsNoError) {
  QelSandbox box;
  auto r = box.Run({"version"}, {"QEL_CONFIG_PATH=" + box.home() + "/absent/.qel.json"});
  EXPECT_EQ(r.status, 0);
}

// Client credentials in the environment pass the gate without any request.
const std::vector<std::string> kClientCredentials = {"YRT_CLIENT_ID=ci", "YRT_CLIENT_SECRET=s3cr3t"};

// Unlike kLoginHelp this text ends with its own newline, so comparisons use it as it stands.
const std::string kAppsHelp =
    "Usage: qel apps <subcommand> [options]\n\n"
    "  Lists all active apps within the organization,\n"
    "  if no subcommand is specified.\n\n"
    "Options:\n\n"
    "  --organization string, -o string  YRT Organization that the app is in\n"
    "  --project string, -p string       YRT Project that the app is in\n"
    "  --format string, -f string        The output format you would like (json)\n\n"
    "Subcommands:\n"
    "    create    Creates a new app in the project\n"
    "    delete    Deletes an app in the project\n"
    "    get       Returns an app in the project\n"
    "    update    Updates an app description in the project\n";

// One run each: the exit status and both streams, exactly.
TEST(Startup, OneRunEach) {
  // The fields after the name are the arguments, the variables added to the sandbox's environment,
  // the exit status, and then standard output before standard error. Mixing up the last two would
  // still compile.
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::string> env;
    int status;
    std::string out;
    std::string err;
  };
  // Expected twice in the "login -x" case: alone on standard error, and again on standard output
  // after the usage text.
  const std::string undefined = "flag provided but not defined: -x\n";
  // Help that was asked for goes to standard error with status 0, while usage printed because of a
  // mistake in "login" goes to standard output with status 1. The "apps" cases need the client
  // credentials, since without them the gate would answer first.
  const Case cases[] = {
      {"no arguments: the listing with 127", {}, {}, 127, "", kListing},
      {"-h: the listing on standard error", {"-h"}, {}, 0, "", kListing},
      {"--help: the listing on standard error", {"--help"}, {}, 0, "", kListing},
      {"login with an argument prints its usage", {"login", "extra"}, {}, 1, kLoginHelp + "\n", ""},
      {"an undefined flag is reported, then usage, then echoed",
       {"login", "-x"},
       {},
       1,
       kLoginHelp + "\n" + undefined,
       undefined},
      {"a help flag after -- is an argument", {"login", "--", "-h"}, {}, 1, kLoginHelp + "\n", ""},
      {"a help flag after the command shows its help", {"login", "-h"}, {}, 0, "", kLoginHelp + "\n"},
      {"invalid flags before the subcommand",
       {"-x", "apps"},
       kClientCredentials,
       1,
       "",
       "Invalid flags before the subcommand. If these flags are for\n"
       "the subcommand, please put them after the subcommand.\n\n" +
           kAppsHelp},
      {"command help lists the subcommands", {"apps", "-h"}, kClientCredentials, 0, "", kAppsHelp},
  };
  for (const Case& c : cases) {
    QelSandbox box;
    auto r = box.Run(c.args, c.env);
    EXPECT_EQ(r.status, c.status) << c.name;
    EXPECT_EQ(r.out, c.out) << c.name;
    EXPECT_EQ(r.err, c.err) << c.name;
  }
}

// Each half of the pair is tried without the other. In the second run the ID is set but empty,
// which counts the same as leaving it out.
TEST(StartupWithClientCredentials, OnlyOneOfThePairIsNotALogin) {
  QelSandbox box;
  auto r = box.Run({"apps"}, {"YRT_CLIENT_ID=ci"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, kNotLoggedIn);
  r = box.Run({"apps"}, {"YRT_CLIENT_ID=", "YRT_CLIENT_SECRET=s3cr3t"});
  EXPECT_EQ(r.status, 1) << "an empty ID makes the configuration invalid";
  EXPECT_EQ(r.out, kNotLoggedIn);
}

// What qel prints goes where the shell sent it; when it cannot be written there, qel says so
// on standard error and fails, whatever the command's own status was.
TEST(Startup, OutputThatCannotBeWrittenIsAFailure) {
  QelSandbox box;
  struct Case {
    std::string redirect;
    int status;
    std::string err;
  };
  // Writes to /dev/full fail with "no space left on device", so the second case turns a version
  // command that would end with 0 into a failure.
  const Case cases[] = {
      {">/dev/null", 0, ""},
      {">/dev/full", 1, "Error: failed to write to standard output\n"},
  };
  for (const Case& c : cases) {
    ProcessOptions options;
    // The shell takes the argument after the script as $0, so the path of qel needs no quoting
    // inside the script text. exec replaces the shell with qel, which makes the status seen here
    // qel's own.
    options.args = {"-c", "exec \"$0\" version " + c.redirect, QEL_BINARY};
    options.env = box.env();
    const ProcessResult r = RunProcess("/bin/sh", options);
    EXPECT_EQ(r.status, c.status) << c.redirect;
    EXPECT_EQ(r.err, c.err) << c.redirect;
  }
}

}  // namespace
}  // namespace qel::testing
