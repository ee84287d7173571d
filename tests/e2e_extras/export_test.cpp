// `secrets -f dotenv` and `secrets -f shell`, read back by bash and by a dotenv loader.
#include <gtest/gtest.h>

#include "extras_support.h"
#include "platform/strings.h"

namespace qel::testing {

namespace {

ProcessResult runTool(const std::string& binary, std::vector<std::string> args) {
  ProcessOptions options;
  options.args = std::move(args);
  options.env = {"PATH=/usr/bin:/bin", "HOME=/nonexistent"};
  return RunProcess(binary, options);
}

ProcessResult bash(std::vector<std::string> args) { return runTool("/bin/bash", std::move(args)); }

const std::string kWarnings =
    "The secret DB.URL is left out: it is not a valid variable name\n"
    "The secret MY-KEY is left out: it is not a valid variable name\n";

class Export : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const HardValue& v : HardValues()) {
      ASSERT_EQ(s.Run({"secrets", "create", "-a", "web", v.name}, {}, v.input).status, 0) << v.name;
    }
  }

  // The variable names, and their values each followed by a NUL byte, in the same order.
  static std::vector<std::string> names() {
    std::vector<std::string> out{"API_KEY"};
    for (const HardValue& v : HardValues()) out.push_back(platform::ToUpper(v.name));
    return out;
  }
  static std::string expected() {
    std::string out = std::string("lower") + '\0';
    for (const HardValue& v : HardValues()) out += v.stored + '\0';
    return out;
  }

  // The export in the given format, written to a file.
  std::string exported(const std::string& format) {
    auto r = s.Run({"secrets", "-a", "web", "-f", format});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, kWarnings);
    return dir.Write(format + ".out", r.out);
  }

  LoggedInSandbox s{SeedOptions(kExtrasSeed)};
  TempDir dir;
};

// Prints the named variables' values, each followed by a NUL byte.
const std::string kPrintVars = R"(for n in "$@"; do printf '%s\0' "${!n}"; done)";

TEST_F(Export, ShellFormReadsBackThroughSourceAndEval) {
  const std::string file = exported("shell");
  std::vector<std::string> args{"-c", "set -eu; source \"$0\"; " + kPrintVars, file};
  for (const std::string& n : names()) args.push_back(n);
  auto sourced = bash(args);
  EXPECT_EQ(sourced.status, 0) << sourced.err;
  EXPECT_EQ(sourced.out, expected());

  args[1] = "set -eu; eval \"$(cat \"$0\")\"; " + kPrintVars;
  auto evaluated = bash(args);
  EXPECT_EQ(evaluated.status, 0) << evaluated.err;
  EXPECT_EQ(evaluated.out, expected());

  // The variables are exported: a child process sees them too.
  auto child = bash({"-c", "source \"$0\"; printenv PEM", file});
  EXPECT_EQ(child.out, HardValues()[3].stored + "\n");
}

TEST_F(Export, DotenvFormReadsBackThroughADotenvLoader) {
  const std::string file = exported("DotEnv");
  const std::string script =
      "import sys, dotenv\n"
      "values = dotenv.dotenv_values(sys.argv[1])\n"
      "assert sorted(values) == sorted(sys.argv[2:]), list(values)\n"
      "sys.stdout.buffer.write(b''.join(values[n].encode() + b'\\0' for n in sys.argv[2:]))\n";
  std::vector<std::string> args{"-c", script, file};
  for (const std::string& n : names()) args.push_back(n);
  auto r = runTool("/usr/bin/python3", args);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, expected());
}

TEST_F(Export, LinesAreQuotedLiterally) {
  auto r = s.Run({"secrets", "-a", "web", "-f", "SHELL"});
  EXPECT_EQ(r.status, 0);
  // In the service's order (sorted by name), API_KEY at the place of the later api_key.
  EXPECT_TRUE(r.out.starts_with("export API_KEY='lower'\nexport BACKSLASH=")) << r.out;
  for (const std::string line :
       {R"(export EQUALS='k=v==w=')", R"(export QUOTES='it'\''s "double" and '\''single'\'' '\'''\''')"}) {
    EXPECT_NE(r.out.find("\n" + line + "\n"), std::string::npos) << line << " in\n" << r.out;
  }
  r = s.Run({"secrets", "-a", "web", "-f", "dotenv"});
  for (const std::string line :
       {R"(API_KEY='lower')", R"(SPACES='  a value  with spaces ')", R"(DOLLAR='$HOME $(id) `id` $1 $$ $')",
        R"(CRLF="one\r\ntwo\r\n")", R"(QUOTES="it's \"double\" and 'single' ''")"}) {
    EXPECT_NE(("\n" + r.out).find("\n" + line + "\n"), std::string::npos) << line << " in\n" << r.out;
  }
}

TEST_F(Export, OneRequestAndTheOtherFormatsAsBefore) {
  s.server().ClearRequests();
  auto empty = s.Run({"secrets", "-a", "empty", "-f", "shell"});
  EXPECT_EQ(empty.status, 0);
  EXPECT_EQ(empty.out, "");
  EXPECT_EQ(empty.err, "");
  ASSERT_EQ(s.server().Requests().size(), 1u);
  EXPECT_NE(s.server().Requests()[0].path.find("/apps/empty/open"), std::string::npos);

  // Only the list knows the export names; elsewhere they are unsupported formats.
  auto get = s.Run({"secrets", "get", "-a", "web", "-f", "dotenv", "api_key"});
  EXPECT_EQ(get.status, 0);
  EXPECT_TRUE(get.out.starts_with("The output format dotenv is not supported\nName ")) << get.out;
  EXPECT_EQ(get.out.find("lower"), std::string::npos);
  auto other = s.Run({"secrets", "-a", "web", "-f", "env"});
  EXPECT_TRUE(other.out.starts_with("The output format env is not supported\nName ")) << other.out;
}

TEST_F(Export, AValueEndingInABackslashIsLeftOutOfTheDotenvForm) {
  ASSERT_EQ(s.Run({"secrets", "create", "-a", "empty", "trailing"}, {}, "it's a \\\n").status, 0);
  auto dotenv = s.Run({"secrets", "-a", "empty", "-f", "dotenv"});
  EXPECT_EQ(dotenv.status, 0);
  EXPECT_EQ(dotenv.out, "");
  EXPECT_EQ(dotenv.err, "The secret TRAILING is left out: its value cannot be written in this format\n");
  auto shell = s.Run({"secrets", "-a", "empty", "-f", "shell"});
  EXPECT_EQ(shell.out, "export TRAILING='it'\\''s a \\'\n");
  EXPECT_EQ(shell.err, "");
}

}  // namespace
}  // namespace qel::testing
