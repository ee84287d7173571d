// `qel run` against qel-devserver: the child's environment, its arguments, its status, and
// every way the command refuses to start it.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "run_support.h"

namespace qel::testing {
namespace {

// Both members are built anew for each test, so neither scripts nor requests recorded by the
// server carry over from one test to the next.
class Run : public ::testing::Test {
 protected:
  LoggedInSandbox s{SeedOptions(kRunSeed)};
  TempDir scripts;

  // Splits at newlines. getline drops the last newline, so "A=1\nB=2\n" gives two entries and no
  // empty third; a value that held a newline itself would be torn into two entries.
  std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }
};

TEST_F(Run, InjectsTheSecretsUpperCasedOverTheInheritedEnvironment) {
  // printenv prints the values in the order of its arguments, one a line. HOME shows a secret
  // replacing an inherited variable. API_KEY shows which of two secrets wins when their names
  // differ only in case: the one listed later, "lower".
  auto r = s.Run({"run", "-a", "web", "-c", "printenv DB_PASSWORD URL HOME API_KEY"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out, "s3\npostgres://u:p@h/db?sslmode=require&x=1\n/secret/home\nlower\n");
  EXPECT_EQ(r.err, "");
}

TEST_F(Run, EveryNameReachesTheChildOnce) {
  auto r = s.Run({"run", "-a", "web", "-c", "env"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  std::vector<std::string> env = lines(r.out);
  for (const std::string name : {"API_KEY=", "HOME=", "DB_PASSWORD="}) {
    // Counts whole entries in the output of env, because printenv would show one value even if a
    // name were there twice. The "=" keeps a longer name with the same start from being counted.
    EXPECT_EQ(std::count_if(env.begin(), env.end(), [&](const std::string& e) { return e.starts_with(name); }), 1)
        << name << " in\n"
        << r.out;
  }
  EXPECT_NE(std::find(env.begin(), env.end(), "API_KEY=lower"), env.end());
}

TEST_F(Run, AnAppWithoutSecretsGivesTheInheritedEnvironmentAlone) {
  auto r = s.Run({"run", "-a", "empty", "-c", "env"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  // The order of the variables does not matter, so both lists are sorted. Comparing whole lists
  // also catches a variable that qel adds or drops. env is run directly, since a shell in between
  // could add variables of its own.
  std::vector<std::string> got = lines(r.out), want = s.box().env();
  std::sort(got.begin(), got.end());
  std::sort(want.begin(), want.end());
  EXPECT_EQ(got, want);
}

TEST_F(Run, SplitsTheCommandLineAtEverySpace) {
  struct Case {
    std::string line, out;
  };
  // printf repeats its format for each argument, so every bracket pair is one argument as the
  // child got it. Two spaces enclose an empty argument, a trailing space adds one at the end, and
  // quotes are ordinary characters: 'a b' arrives as the two words 'a and b'.
  for (const Case& k : {Case{"printf [%s]\\n a b", "[a]\n[b]\n"}, Case{"printf [%s]\\n a  b", "[a]\n[]\n[b]\n"},
                        Case{"printf [%s]\\n 'a b'", "['a]\n[b']\n"}, Case{"printf [%s]\\n a ", "[a]\n[]\n"},
                        Case{"printf [%s]\\n a=b \"c\"", "[a=b]\n[\"c\"]\n"}}) {
    auto r = s.Run({"run", "-a", "web", "-c", k.line});
    EXPECT_EQ(r.status, 0) << k.line << r.err;
    EXPECT_EQ(r.out, k.out) << k.line;
  }
}

TEST_F(Run, PassesTheChildsStatusOn) {
  // The number follows the script's path after a space, so the splitting hands it to the script as
  // $1.
  const std::string exitWith = Script(scripts, "exit.sh", "exit \"$1\"\n");
  for (int status : {0, 3, 42}) {
    auto r = s.Run({"run", "-a", "web", "-c", exitWith + " " + std::to_string(status)});
    EXPECT_EQ(r.status, status) << r.out << r.err;
    EXPECT_EQ(r.out, "");
  }
  // The script ends itself with SIGTERM and so has no exit code of its own; qel reports 128 plus
  // the signal number, here 143.
  auto r = s.Run({"run", "-a", "web", "-c", Script(scripts, "self.sh", "kill -TERM $$\n")});
  EXPECT_EQ(r.status, 128 + 15) << "a child that a signal ended";
}

TEST_F(Run, RefusesWithItsMessages) {
  // Written without the chmod that Script does, so the file is there but cannot be executed.
  const std::string notExecutable = scripts.Write("plain.txt", "echo hi\n");
  struct Case {
    std::vector<std::string> args;
    std::string out;
  };
  // An empty -c counts as no command, while " true" splits into an empty first word and "true" and
  // so fails later, as a missing command. A name without a slash is looked up in $PATH; one with a
  // slash is taken as a path, hence the different messages.
  const std::vector<Case> cases = {
      {{"-o", "", "-a", "web", "-c", "true"},
       "Error: organization ID must be set via `qel config init` or passed in\n"},
      {{"-p", "", "-a", "web", "-c", "true"}, "Error: project ID must be set via `qel config init` or passed in\n"},
      {{"-c", "true"}, "Error: no application name was provided for an operation on a secret\n"},
      {{"-a", "-", "-c", "true"}, "Error: no application name was provided for an operation on a secret\n"},
      {{"-a", "web"}, "Error: no child command provided for run command\n"},
      {{"-a", "web", "-c", ""}, "Error: no child command provided for run command\n"},
      {{"-a", "web", "-c", " true"}, "Error: missing command\n"},
      {{"-a", "web", "-c", "qel-no-such-program x"},
       "Error: \"qel-no-such-program\": executable file not found in $PATH\n"},
      {{"-a", "web", "-c", notExecutable}, "Error: \"" + notExecutable + "\": permission denied\n"},
      {{"-a", "web", "-c", "/nonexistent/prog"}, "Error: \"/nonexistent/prog\": no such file or directory\n"},
      {{"-a", "nope", "-c", "true"}, "Error: app nope not found\n"},
  };
  for (const Case& k : cases) {
    std::vector<std::string> args = {"run"};
    args.insert(args.end(), k.args.begin(), k.args.end());
    auto r = s.Run(args);
    EXPECT_EQ(r.status, 1) << k.out;
    // The messages are expected on standard output, with standard error left empty.
    EXPECT_EQ(r.out, k.out);
    EXPECT_EQ(r.err, "");
  }
}

TEST_F(Run, ValidationFailuresSendNoRequest) {
  // Empties the record first, so that whatever is found at the end came from the two runs below.
  s.server().ClearRequests();
  for (std::vector<std::string> args : {std::vector<std::string>{"run", "-a", "web"}, {"run", "-c", "true"}}) {
    EXPECT_EQ(s.Run(args).status, 1);
  }
  EXPECT_TRUE(s.server().Requests().empty());
}

TEST_F(Run, PositionalArgumentsGiveTheUsage) {
  const std::string help =
      "Usage: qel run [options] --command=\"child process invocation\"\n\n  Runs the provided command as a child "
      "process while injecting\n";
  // In the second case -c takes "node" alone as its value and "app.js" is left over, as happens
  // when the quotes around a command are forgotten.
  for (std::vector<std::string> args : {std::vector<std::string>{"run", "node", "app.js"},
                                        {"run", "-c", "node", "app.js"},
                                        {"run", "-a", "web", "x"}}) {
    auto r = s.Run(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.out.starts_with(help)) << r.out;
    EXPECT_TRUE(r.out.ends_with("  --app-name string, -a string         The app that we pull all secrets from\n"));
  }
}

TEST_F(Run, SecretValuesAppearInNoArgumentList) {
  // qel starts the script directly, so $PPID is qel and $$ the script itself. The arguments in
  // cmdline are separated by NUL bytes, which tr turns into spaces.
  const std::string args = Script(scripts, "args.sh", "cat /proc/$PPID/cmdline /proc/$$/cmdline | tr '\\0' ' '\n");
  auto r = s.Run({"run", "-a", "web", "-c", args});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.find("s3"), std::string::npos) << r.out;
  // Shows that the argument lists were really printed; with empty output the check above would
  // pass for nothing.
  EXPECT_NE(r.out.find("args.sh"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace qel::testing

namespace qel::testing {
namespace {

class RunArgumentList : public ::testing::Test {
 protected:
  LoggedInSandbox s{SeedOptions(kRunSeed)};
};

TEST_F(RunArgumentList, TheArgumentsAfterTheTerminatorReachTheChildExactly) {
  // Words after "--" are not split again: the spaces inside an argument stay, the empty argument
  // stays, and "--flag" is not read as an option of qel.
  auto r = s.Run({"run", "-a", "web", "--", "printf", "[%s]\\n", "arg with space", "", "--flag", "a  b"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "[arg with space]\n[]\n[--flag]\n[a  b]\n");
  r = s.Run({"run", "-a", "web", "--", "printenv", "DB_PASSWORD"});
  EXPECT_EQ(r.out, "s3\n");
}

TEST_F(RunArgumentList, OtherwiseAsWithoutIt) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string outStart;
  };
  const std::string usage = "Usage: qel run [options]";
  // "--" does not combine with -c, and nothing after it counts as no command, while an empty first
  // word is a missing one. In the last case -c belongs to sh. Its empty outStart matches any
  // output, so only the status 7 is checked there.
  for (const Case& k : {Case{{"run", "-a", "web", "printf", "x"}, 1, usage},
                        Case{{"run", "-a", "web", "-c", "true", "--", "printf", "x"}, 1, usage},
                        Case{{"run", "-a", "web", "--"}, 1, "Error: no child command provided for run command\n"},
                        Case{{"run", "-a", "web", "--", "", "x"}, 1, "Error: missing command\n"},
                        Case{{"run", "-a", "web", "--", "sh", "-c", "exit 7"}, 7, ""}}) {
    auto r = s.Run(k.args);
    EXPECT_EQ(r.status, k.status) << k.args.back();
    EXPECT_TRUE(r.out.starts_with(k.outStart)) << r.out;
  }
}

}  // namespace
}  // namespace qel::testing
